#include "line_view/live_feed.h"

#include <memory>

#include "line_view/line_data.h"

LiveFeed::LiveFeed(ArchiveWorkers& workers, std::chrono::milliseconds period, std::chrono::milliseconds wait)
    : workers_(workers), period_(period), wait_(wait), thread_([this] { Watch(); }) {}

LiveFeed::~LiveFeed() {
  {
    std::lock_guard lock(mutex_);
    state_.Stopping = true;
  }
  changed_.notify_all();
  thread_.join();
}

LiveState LiveFeed::WaitChange(uint64_t seen_generation, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return state_.Stopping || state_.Generation != seen_generation; });
  return state_;
}

LiveState LiveFeed::Now() {
  std::lock_guard lock(mutex_);
  return state_;
}

void LiveFeed::Watch() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (changed_.wait_for(lock, period_, [&] { return state_.Stopping; })) return;
    }
    // The answer lands in a holder the job owns, so a late answer after a stall touches nothing freed.
    auto answer = std::make_shared<std::pair<ArchiveKey, std::string>>();
    std::string error;
    const bool answered =
        workers_.Run([answer](Archive& archive) { bNewest_Key_Read(archive, answer->first, answer->second); },
                     wait_, error);
    const bool ok = answered && answer->second.empty();
    std::lock_guard lock(mutex_);
    bool change = false;
    if (ok) {
      const ArchiveKey& key = answer->first;
      if (!known_ || key.Id != newest_.Id || key.Time != newest_.Time) {
        change = known_;  // the first answer is the page's own starting point
        if (known_) ++state_.Entries;
        newest_ = key;
        known_ = true;
        state_.NewestId = key.Id;
      }
    }
    if (state_.Stalled != !ok) change = true;
    state_.Stalled = !ok;
    if (change) {
      ++state_.Generation;
      changed_.notify_all();
    }
  }
}
