// A station's waiting room for entries its shared archive could not take: an SQLite file of its
// own, oldest first. An entry leaves it only after the server has it, so a process that dies in
// between sends it again, and the server's Uid check keeps it once. Several processes of the
// station (the window, batch runs, the journal) may make and use the one file at once: each
// waits for the others' lock rather than giving up.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/archive/archive.h"
#include "platform/archive/sql_connection.h"

class ArchiveSpool {
 public:
  // Opens the file, making it when missing. Every reason names the file.
  static std::unique_ptr<ArchiveSpool> Open(const std::string& path, std::string& error);

  bool Push(const ArchiveEntry& entry, std::string& error);
  // Entries waiting; -1 when the spool cannot be read.
  int Waiting(std::string& error);
  // Sends the waiting entries, oldest first, each through `send`, and forgets each one `send`
  // took. Stops at the first one it did not take (SendFailed, its reason in error) or when the
  // spool itself fails (SpoolFailed). One process of the station sends at a time.
  enum class Drained { All, SendFailed, SpoolFailed };
  Drained Drain(const std::function<bool(ArchiveEntry&, std::string&)>& send, std::string& error);
  const std::string& Where() const { return connection_->Where(); }

 private:
  explicit ArchiveSpool(std::unique_ptr<ArchiveConnection> connection) : connection_(std::move(connection)) {}
  bool Failed(const std::string& what, std::string& error);
  std::unique_ptr<ArchiveConnection> connection_;
};
