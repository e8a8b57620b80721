#include "line_view/live_feed.h"

#include <utility>

LiveFeed::LiveFeed(ArchiveWorkers& workers, std::chrono::milliseconds period, std::chrono::milliseconds wait)
    : LiveFeed(workers, nullptr, period, period, wait) {}

LiveFeed::LiveFeed(ArchiveWorkers& workers, std::unique_ptr<ArchiveListener> listener,
                   std::chrono::milliseconds period, std::chrono::milliseconds check,
                   std::chrono::milliseconds wait)
    : workers_(workers),
      listener_(std::move(listener)),
      period_(period),
      check_(check),
      wait_(wait),
      thread_([this] { Watch(); }) {}

LiveFeed::~LiveFeed() {
  {
    std::lock_guard lock(mutex_);
    state_.Stopping = true;
  }
  changed_.notify_all();
  if (listener_) listener_->Stop();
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

bool LiveFeed::Pause(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return !changed_.wait_for(lock, time, [&] { return state_.Stopping; });
}

bool LiveFeed::Next(bool& listening, std::chrono::steady_clock::time_point& listen_again, bool& noticed) {
  noticed = false;
  if (!listener_ || (!listening && std::chrono::steady_clock::now() < listen_again)) return Pause(period_);
  std::string error;
  const ArchiveNotice notice = listener_->Wait(check_, error);
  if (notice == ArchiveNotice::Stopped) return false;
  listening = notice != ArchiveNotice::Lost;
  noticed = notice == ArchiveNotice::Filed;
  {
    std::lock_guard lock(mutex_);
    state_.Listening = listening;
  }
  if (listening) return true;
  // Asked as a file is until the listener is tried again; a server that stays away is not called
  // at every question.
  listen_again = std::chrono::steady_clock::now() + check_;
  return Pause(period_);
}

void LiveFeed::Watch() {
  bool listening = false;
  auto listen_again = std::chrono::steady_clock::now();
  bool noticed = false;
  while (Next(listening, listen_again, noticed)) Ask(noticed);
}

void LiveFeed::Ask(bool noticed) {
  // The answer lands in a holder the job owns, so a late answer after a stall touches nothing freed.
  auto answer = std::make_shared<std::pair<int64_t, std::string>>();
  std::string error;
  const bool answered = workers_.Run(
      [answer](Archive& archive) { answer->first = archive.LastFiled(answer->second); }, wait_, error);
  const bool ok = answered && answer->second.empty();
  std::lock_guard lock(mutex_);
  bool change = false;
  // A notice is a change even when the last id is not new: two stations' entries may commit in
  // the other order than their ids were given. The first answer is the pages' starting point.
  if (ok && (!known_ || answer->first != state_.NewestId || noticed)) {
    change = known_;
    if (known_) ++state_.Entries;
    known_ = true;
    state_.NewestId = answer->first;
  }
  if (state_.Stalled != !ok) change = true;
  state_.Stalled = !ok;
  if (change) {
    ++state_.Generation;
    changed_.notify_all();
  }
}
