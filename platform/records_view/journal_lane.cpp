#include "platform/records_view/journal_lane.h"

TJournalLane::TJournalLane(std::shared_ptr<TJournalSource> source)
    : source_(std::move(source)), thread_([this] { Serve(); }) {}

TJournalLane::~TJournalLane() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void TJournalLane::Ask(uint64_t generation, Question question) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!waiting_.empty() && waiting_.front().first < generation) waiting_.pop_front();
    waiting_.emplace_back(generation, std::move(question));
  }
  wake_.notify_all();
}

void TJournalLane::Serve() {
  // The reader is made, used and destroyed on this thread alone (its connection is bound to it).
  std::unique_ptr<TJournalReader> reader;
  for (;;) {
    Question question;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
      if (ending_) break;
      question = std::move(waiting_.front().second);
      waiting_.pop_front();
    }
    std::string reader_error;
    if (!reader) reader = source_->NewReader(reader_error);
    if (!reader && reader_error.empty()) reader_error = "журнал не открыт";
    question(reader.get(), reader_error);
  }
}
