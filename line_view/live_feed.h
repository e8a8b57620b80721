// What the live pages wait on: one watcher learns of the archive's newest entry and wakes every
// open page's event stream when it changes or when the archive stops answering. On a server it
// wakes at the server's notice of each entry filed and asks besides every few seconds (so a
// stalled archive is still seen); on a file, or while the notices do not come, it asks twice a
// second. Either way the question is an index's first row, whatever the number of readers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "line_view/archive_workers.h"
#include "platform/archive/archive_listener.h"

struct LiveState {
  uint64_t Generation = 0;  // grows at every change a page should see
  uint64_t Entries = 0;     // grows at every new newest entry alone
  int64_t NewestId = 0;
  bool Stalled = false;    // the last question was not answered
  bool Listening = false;  // the server's notices of new entries are heard
  bool Stopping = false;
};

class LiveFeed {
 public:
  // Asks every period; each question waits for its answer up to wait.
  LiveFeed(ArchiveWorkers& workers, std::chrono::milliseconds period, std::chrono::milliseconds wait);
  // With a server's listener (null: as above): asks at each notice and every check, and every
  // period while not listening, trying to listen again every check.
  LiveFeed(ArchiveWorkers& workers, std::unique_ptr<ArchiveListener> listener,
           std::chrono::milliseconds period, std::chrono::milliseconds check, std::chrono::milliseconds wait);
  ~LiveFeed();
  // The state once it differs from seen.Generation (or Stopping), or as it is after timeout.
  LiveState WaitChange(uint64_t seen_generation, std::chrono::milliseconds timeout);
  LiveState Now();

 private:
  void Watch();
  // Waits for the next time to ask; false when stopping.
  bool Next(bool& listening, std::chrono::steady_clock::time_point& listen_again);
  bool Pause(std::chrono::milliseconds time);
  void Ask();

  ArchiveWorkers& workers_;
  std::unique_ptr<ArchiveListener> listener_;
  std::chrono::milliseconds period_, check_, wait_;
  std::mutex mutex_;
  std::condition_variable changed_;
  LiveState state_;
  ArchiveKey newest_;
  bool known_ = false;
  std::thread thread_;
};
