// A thread of the journal window with a reader of its own: the window's questions (a page, the
// count, the figures) are answered there, one at a time in the order asked, so the window's own
// thread never waits on the archive. Asking for a newer filter drops what still waits for an
// older one. Each answer is handed back to the window's thread by the deliverer the window gives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "records/journal.h"

class TJournalLane {
 public:
  // Runs on the window's thread.
  using Answer = std::function<void()>;
  // Runs on the lane's thread with its reader, or none and the reason it could not be made (it
  // is made again for the next question: a server may answer again); gives the answer.
  using Question = std::function<Answer(TJournalReader* reader, const std::string& reader_error)>;
  // Hands an answer to the window's thread; called on the lane's thread.
  using Deliverer = std::function<void(Answer answer)>;

  TJournalLane(std::shared_ptr<TJournalSource> source, Deliverer deliver);
  // Never waits: the questions still waiting are dropped, and one being answered (a server that
  // stalls until its statement bound) is finished on the lane's thread, its answer never delivered.
  ~TJournalLane();
  TJournalLane(const TJournalLane&) = delete;
  TJournalLane& operator=(const TJournalLane&) = delete;

  // generation: the filter's; every question of an older generation still waiting is dropped.
  void Ask(uint64_t generation, Question question);

 private:
  struct State;
  static void Serve(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

// Waits for the lanes let go while they were still answering: at the program's end, before the
// archive's connections and Qt go.
void JournalLanesFinish();
