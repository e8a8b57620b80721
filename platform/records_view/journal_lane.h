// A thread of the journal window with a reader of its own: the window's questions (a page, the
// count, the figures) are answered there, one at a time in the order asked, so the window's own
// thread never waits on the archive. Asking for a newer filter drops what still waits for an
// older one. The answers go back to the window's thread by the caller's own means.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "records/journal.h"

class TJournalLane {
 public:
  // Runs on the lane's thread with its reader, or none and the reason it could not be made (it
  // is made again for the next question: a server may answer again).
  using Question = std::function<void(TJournalReader* reader, const std::string& reader_error)>;

  explicit TJournalLane(std::shared_ptr<TJournalSource> source);
  // Waits for the question being answered (the archive's statement bound ends a stalled one);
  // the ones still waiting are dropped.
  ~TJournalLane();
  TJournalLane(const TJournalLane&) = delete;
  TJournalLane& operator=(const TJournalLane&) = delete;

  // generation: the filter's; every question of an older generation still waiting is dropped.
  void Ask(uint64_t generation, Question question);

 private:
  void Serve();

  std::shared_ptr<TJournalSource> source_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<uint64_t, Question>> waiting_;
  bool ending_ = false;
  std::thread thread_;  // last: starts when everything it uses is there
};
