/*
 * Runs questions on a worker thread that shares a State with its lane: Ask queues under the mutex,
 * Serve takes the front question, runs it unlocked and delivers the answer under the mutex again.
 * The thread holds its own reference to State, so a lane can be destroyed in mid-question; its
 * thread then moves to a process-wide list, which JournalLanesFinish joins.
 */
#include "platform/records_view/journal_lane.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct TJournalLane::State {
  std::shared_ptr<TJournalSource> source;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<uint64_t, Question>> waiting;
  Deliverer deliver;  // none once the lane is let go: no answer reaches a window that is gone
  bool ending = false;
  bool answering = false;
  std::thread thread;
};

namespace {

// Threads of lanes let go while answering, until they are waited for.
struct TRetiredLanes {
  std::mutex mutex;
  std::vector<std::thread> threads;
  void Finish() {
    std::vector<std::thread> ending;
    {
      std::lock_guard<std::mutex> lock(mutex);
      ending.swap(threads);
    }
    // Joined outside the lock, so a lane destroyed meanwhile can still hand over its thread.
    for (std::thread& thread : ending) thread.join();
  }
  ~TRetiredLanes() { Finish(); }
};

TRetiredLanes& Retired() {
  static TRetiredLanes retired;
  return retired;
}

}  // namespace

void TJournalLane::Serve(const std::shared_ptr<State>& state) {
  // The reader is made, used and destroyed on this thread alone (its connection is bound to it).
  std::unique_ptr<TJournalReader> reader;
  for (;;) {
    Question question;
    {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->answering = false;
      state->wake.wait(lock, [&] { return state->ending || !state->waiting.empty(); });
      if (state->ending) break;
      question = std::move(state->waiting.front().second);
      state->waiting.pop_front();
      state->answering = true;
    }
    std::string reader_error;
    if (!reader) reader = state->source->NewReader(reader_error);
    if (!reader && reader_error.empty()) reader_error = "журнал не открыт";
    Answer answer = question(reader.get(), reader_error);
    // Held through the delivery: the destructor clears the deliverer under this mutex, so no
    // delivery is running or can start once it returns. The deliverer must not call Ask or destroy
    // the lane itself, as either would lock the mutex again.
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->deliver && answer) state->deliver(std::move(answer));
  }
}

TJournalLane::TJournalLane(std::shared_ptr<TJournalSource> source, Deliverer deliver)
    : state_(std::make_shared<State>()) {
  state_->source = std::move(source);
  state_->deliver = std::move(deliver);
  state_->thread = std::thread([state = state_] { Serve(state); });
}

TJournalLane::~TJournalLane() {
  bool answering = false;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ending = true;
    state_->waiting.clear();
    state_->deliver = nullptr;
    answering = state_->answering;
  }
  state_->wake.notify_all();
  if (!answering) {
    state_->thread.join();  // it ends at once
    return;
  }
  TRetiredLanes& retired = Retired();
  std::lock_guard<std::mutex> lock(retired.mutex);
  retired.threads.push_back(std::move(state_->thread));
}

void TJournalLane::Ask(uint64_t generation, Question question) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Only the front is checked, so generations must not decrease between calls: with 3, 3, 4
    // waiting, asking for 4 drops both 3s and keeps the 4.
    while (!state_->waiting.empty() && state_->waiting.front().first < generation)
      state_->waiting.pop_front();
    state_->waiting.emplace_back(generation, std::move(question));
  }
  state_->wake.notify_all();
}

void JournalLanesFinish() {
  Retired().Finish();
}
