// What the live pages wait on: one watcher asks the archive for its newest entry's place twice a
// second (an index's first row on either back end, whatever the number of readers) and wakes
// every open page's event stream when it changes or when the archive stops answering.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "line_view/archive_workers.h"

struct LiveState {
  uint64_t Generation = 0;  // grows at every change a page should see
  uint64_t Entries = 0;     // grows at every new newest entry alone
  int64_t NewestId = 0;
  bool Stalled = false;  // the last question was not answered
  bool Stopping = false;
};

class LiveFeed {
 public:
  LiveFeed(ArchiveWorkers& workers, std::chrono::milliseconds period, std::chrono::milliseconds wait);
  ~LiveFeed();
  // The state once it differs from seen.Generation (or Stopping), or as it is after timeout.
  LiveState WaitChange(uint64_t seen_generation, std::chrono::milliseconds timeout);
  LiveState Now();

 private:
  void Watch();

  ArchiveWorkers& workers_;
  std::chrono::milliseconds period_, wait_;
  std::mutex mutex_;
  std::condition_variable changed_;
  LiveState state_;
  ArchiveKey newest_;
  bool known_ = false;
  std::thread thread_;
};
