// What a page read of the archive, kept for a few seconds while no new entry is filed: fifty
// engineers opening Линия over the same month cost the archive one reading, not fifty. Those who
// ask while it is being read again get the kept one if no entry came since, else wait for that
// one reading instead of starting their own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

template <typename T>
class AnswerCache {
 public:
  explicit AnswerCache(std::chrono::milliseconds max_age) : max_age_(max_age) {}

  // The value kept for key at generation, younger than the age; else read() (true with the
  // value) runs here, or, while another caller runs it for the same key, this one waits up to
  // wait for that value. Null when no value came.
  // A value read after its asker stopped waiting (an archive slower than the bound): kept for
  // the next asker, so a slow archive still answers the page once in a while instead of never.
  void Put(const std::string& key, uint64_t generation, std::shared_ptr<const T> value) {
    std::lock_guard lock(mutex_);
    Kept& slot = kept_[key];
    slot.value = std::move(value);
    slot.generation = generation;
    slot.at = std::chrono::steady_clock::now();
    changed_.notify_all();
  }

  template <typename Read>
  std::shared_ptr<const T> Get(const std::string& key, uint64_t generation, std::chrono::milliseconds wait,
                               Read read) {
    std::unique_lock lock(mutex_);
    const auto fresh = [&] {
      const auto it = kept_.find(key);
      return it != kept_.end() && it->second.value && it->second.generation == generation &&
             std::chrono::steady_clock::now() - it->second.at < max_age_;
    };
    // Old but of the same entries, while another caller reads it again: the old one will do
    // (only "how long ago" has moved on).
    const auto same_entries = [&] {
      const auto it = kept_.find(key);
      return it != kept_.end() && it->second.value && it->second.generation == generation;
    };
    if (!fresh() && kept_[key].reading && same_entries()) return kept_[key].value;
    if (!fresh() && kept_[key].reading) {
      changed_.wait_for(lock, wait, [&] { return fresh() || !kept_[key].reading; });
      // Still being read after the wait: the archive is not answering, and a second reading
      // would only wait as long again.
      if (!fresh() && kept_[key].reading) return nullptr;
    }
    if (fresh()) return kept_[key].value;
    kept_[key].reading = true;
    lock.unlock();
    auto value = std::make_shared<T>();
    const bool ok = read(*value);
    lock.lock();
    Kept& slot = kept_[key];
    slot.reading = false;
    if (ok) {
      slot.value = std::move(value);
      slot.generation = generation;
      slot.at = std::chrono::steady_clock::now();
    }
    // A handful of spans at most are asked at once; older ones go.
    if (kept_.size() > kLimit) {
      for (auto it = kept_.begin(); it != kept_.end();)
        it = (!it->second.reading && it->first != key) ? kept_.erase(it) : std::next(it);
    }
    changed_.notify_all();
    return ok ? slot.value : nullptr;
  }

 private:
  static constexpr size_t kLimit = 32;
  struct Kept {
    std::shared_ptr<const T> value;
    uint64_t generation = 0;
    std::chrono::steady_clock::time_point at;
    bool reading = false;
  };
  std::chrono::milliseconds max_age_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Kept> kept_;
};
