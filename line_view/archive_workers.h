// The view's archive connections: one per worker thread, each opened and used only by its own
// thread (an archive connection is not shared between threads). A request hands its question to
// the next free worker and waits a bounded time; a stalled archive leaves the request answered
// "архив не отвечает" while the worker finishes, or is cut by the server's statement bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/archive/archive.h"

extern const char kArchiveStalledText[];  // "архив не отвечает"

using ArchiveOpener = std::function<std::unique_ptr<Archive>(std::string& error)>;
using ArchiveJob = std::function<void(Archive& archive)>;

class ArchiveWorkers {
 public:
  // Each worker opens its own archive with opener, again after a failed open, when asked.
  ArchiveWorkers(ArchiveOpener opener, int workers, size_t queue_limit);
  ~ArchiveWorkers();
  ArchiveWorkers(const ArchiveWorkers&) = delete;
  ArchiveWorkers& operator=(const ArchiveWorkers&) = delete;

  // Runs job on a worker's archive and waits up to wait for it to end. False with the reason in
  // error when it did not end in time (the job may still run later: it must own what it
  // touches), when too many wait already, or when the archive cannot be opened.
  bool Run(ArchiveJob job, std::chrono::milliseconds wait, std::string& error);

 private:
  struct Task;
  void Work();

  ArchiveOpener opener_;
  size_t queue_limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Task>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
