/*
 * Passes jobs from request threads to a fixed set of threads, each keeping its own archive
 * connection. Run queues a shared Task and sleeps on it; Work takes the oldest, runs it with no
 * lock held and signals the end. mutex_ guards the queue and the stop flag, while each Task has
 * its own mutex for done, abandoned and error. Shared ownership keeps a Task alive when Run gives
 * up first.
 */
#include "line_view/archive_workers.h"

const char kArchiveStalledText[] = "архив не отвечает";

struct ArchiveWorkers::Task {
  ArchiveJob job;
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false, abandoned = false;
  std::string error;
};

ArchiveWorkers::ArchiveWorkers(ArchiveOpener opener, int workers, size_t queue_limit)
    : opener_(std::move(opener)), queue_limit_(queue_limit) {
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

// Workers test stopping_ before the queue, so jobs still queued are dropped, while one already
// running is waited for.
ArchiveWorkers::~ArchiveWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool ArchiveWorkers::Run(ArchiveJob job, std::chrono::milliseconds wait, std::string& error) {
  auto task = std::make_shared<Task>();
  task->job = std::move(job);
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= queue_limit_) {
      error = std::string(kArchiveStalledText) + ": очередь запросов к архиву полна";
      return false;
    }
    queue_.push_back(task);
  }
  wake_.notify_one();
  std::unique_lock lock(task->mutex);
  if (!task->done_signal.wait_for(lock, wait, [&] { return task->done; })) {
    task->abandoned = true;
    // Rounded up to whole seconds: 1500 ms gives 2499 / 1000 = 2.
    error = std::string(kArchiveStalledText) + " (нет ответа за " +
            std::to_string((wait.count() + 999) / 1000) + " с)";
    return false;
  }
  if (!task->error.empty()) {
    error = task->error;
    return false;
  }
  return true;
}

void ArchiveWorkers::Work() {
  std::unique_ptr<Archive> archive;
  for (;;) {
    std::shared_ptr<Task> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = queue_.front();
      queue_.pop_front();
    }
    {
      std::lock_guard lock(task->mutex);
      if (task->abandoned) continue;  // its request has been answered already
    }
    std::string error;
    // A failed open leaves archive null, so the next task tries again.
    if (!archive) archive = opener_(error);
    if (archive) task->job(*archive);
    std::lock_guard lock(task->mutex);
    task->error = archive ? "" : "архив не открывается: " + error;
    task->done = true;
    task->done_signal.notify_all();
  }
}
