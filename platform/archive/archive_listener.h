// A server archive's notice of each entry filed, for a reader that would otherwise keep asking:
// every writer's transaction that files an entry notifies the channel kArchiveFiledChannel at
// its commit, and a listener, on a server connection of its own, waits for that notice.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/archive/archive_url.h"

struct pg_conn;

// The channel the trigger of migrations/postgresql/0009_entry_filed_notice.sql notifies.
inline constexpr const char* kArchiveFiledChannel = "kivmar_archive_entries";

enum class ArchiveNotice {
  Filed,    // an entry was filed, or listening has just begun (what was filed before is unknown)
  Quiet,    // the timeout passed without a notice
  Lost,     // not listening: the server could not be reached or the connection was lost
  Stopped,  // Stop was called
};

class ArchiveListener {
 public:
  explicit ArchiveListener(ArchiveServerAddress address);
  ~ArchiveListener();
  ArchiveListener(const ArchiveListener&) = delete;
  ArchiveListener& operator=(const ArchiveListener&) = delete;

  // Waits up to timeout for a notice (one thread at a time). Without a connection it first makes
  // one and listens, within the connection's own connect_timeout; Lost says why not in error, and
  // a later wait tries again.
  ArchiveNotice Wait(std::chrono::milliseconds timeout, std::string& error);
  // From any thread: the wait under way, and every later one, returns Stopped at once.
  void Stop();

 private:
  bool Connect(std::string& error);
  void Drop();
  ArchiveNotice Lost(std::string& error);  // says why, and lets the connection go
  // Until fd is ready for events, stop, or deadline: 1 ready, 0 the deadline, -1 stopped.
  int Ready(int fd, short events, std::chrono::steady_clock::time_point deadline);

  ArchiveServerAddress address_;
  pg_conn* connection_ = nullptr;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<bool> stopped_{false};
};

// The listener of a server archive's URL; null for an SQLite file, or a URL that names no server.
std::unique_ptr<ArchiveListener> ArchiveListenerFor(const std::string& url);
