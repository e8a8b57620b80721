// What the live pages wait on: one watcher learns of each entry filed and wakes every open page's
// event stream then, or when the archive stops answering. On a server a notice of an entry filed
// is a change itself, and it asks besides every few seconds (so a stalled archive is still seen);
// on a file, or while the notices do not come, it asks twice a second. The question is the id of
// the entry filed last, an index's last row whatever the number of readers: the journal's newest
// would hide every entry filed after one whose station's clock ran ahead.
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
  uint64_t Entries = 0;     // grows at every entry filed alone
  int64_t NewestId = 0;     // the entry filed last
  bool Stalled = false;     // the last question was not answered
  bool Listening = false;   // the server's notices of new entries are heard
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
  // noticed: the server told of an entry filed.
  bool Next(bool& listening, std::chrono::steady_clock::time_point& listen_again, bool& noticed);
  bool Pause(std::chrono::milliseconds time);
  void Ask(bool noticed);

  ArchiveWorkers& workers_;
  std::unique_ptr<ArchiveListener> listener_;
  std::chrono::milliseconds period_, check_, wait_;
  std::mutex mutex_;
  std::condition_variable changed_;
  LiveState state_;
  bool known_ = false;
  std::thread thread_;
};
