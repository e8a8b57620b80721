/*
 * Stores entries on a shared PostgreSQL server and answers questions from it, keeping entries in a
 * local spool when the server cannot take them. Add sends what waits, then stores the new entry;
 * if that fails on an existing connection it reconnects once, and after that falls back to Spool.
 * The reading methods pass a lambda to Asked, which also retries at most once. They share server_,
 * which is null until Connect succeeds, and refused_, which stays true once set.
 */
#include "platform/archive/server_archive.h"

#include "platform/archive/entry_codec.h"
#include "platform/archive/migrations.h"

const char kArchiveSpooledMessage[] =
    "Архив недоступен: запись сохранена на этой станции и будет передана позже.";

ServerArchive::ServerArchive(ArchiveServerAddress address, std::string where, std::unique_ptr<ArchiveSpool> spool)
    : address_(std::move(address)), where_(std::move(where)), spool_(std::move(spool)) {}

bool ServerArchive::Connect(std::string& error) {
  server_.reset();
  auto connection = ArchiveConnection::OpenServer(address_, error);
  if (!connection) {
    // Only a failed opening starts the quiet time that Asked keeps; a schema failure further down
    // leaves failed_why_ empty.
    failed_at_ = std::chrono::steady_clock::now();
    failed_why_ = error;
    return false;
  }
  failed_why_.clear();
  const int version = ArchiveSchemaVersion(*connection, error);
  if (version < 0) return false;
  if (version > ArchiveNewestSchema(ArchiveDialect::Postgresql)) refused_ = true;
  if (!ArchiveMigrate(*connection, error)) return false;
  // Set last, so a server_ that is not null has passed the schema check.
  server_ = std::make_unique<SqlArchive>(std::move(connection));
  return true;
}

bool ServerArchive::Connected(std::string& error) { return server_ || Connect(error); }

bool ServerArchive::Start(std::string& error) {
  std::string why;
  if (Connected(why)) SendWaiting(why);
  if (refused_) {
    error = why;
    return false;
  }
  return true;
}

bool ServerArchive::SendWaiting(std::string& error) {
  if (!spool_) return true;
  // The callback uses server_ without a null test, so this may be called only after Connected or
  // Connect has returned true.
  return spool_->Drain([this](ArchiveEntry& entry, std::string& why) { return server_->Store(entry, why); },
                       error);
}

ArchiveWrite ServerArchive::Spool(const ArchiveEntry& entry, const std::string& why, std::string& error) {
  if (spool_ && spool_->Push(entry, error)) {
    // error is filled even though the entry is kept, so callers must go by the returned value and
    // not by an empty error.
    error = std::string(kArchiveSpooledMessage) + " (" + where_ + ": " + why + ")";
    return ArchiveWrite::Spooled;
  }
  error = "Запись в архив " + where_ + " не удалась: " + why + (spool_ ? "; очередь станции: " + error : "");
  return ArchiveWrite::Failed;
}

ArchiveWrite ServerArchive::Add(ArchiveEntry& entry, std::string& error) {
  if (std::string fault = ArchiveEntryFault(entry); !fault.empty()) {
    error = fault;
    return ArchiveWrite::Failed;
  }
  std::string why;
  // A connection that broke since the last entry is only found out by using it: then once more,
  // on a fresh one. A connection made just now is not tried twice, so an away server costs one
  // connection timeout.
  bool fresh = !server_;
  // Older entries go first: while any of them still waits, this one waits behind it.
  bool ready = Connected(why) && SendWaiting(why);
  if (!ready && !fresh && !refused_) {
    fresh = true;
    ready = Connect(why) && SendWaiting(why);
  }
  if (!ready) return Spool(entry, why, error);
  if (server_->Store(entry, why)) return ArchiveWrite::Stored;
  // fresh is true by now if the block above reconnected, so one Add never opens a second
  // replacement connection.
  if (!fresh && Connect(why) && SendWaiting(why) && server_->Store(entry, why)) return ArchiveWrite::Stored;
  server_.reset();
  return Spool(entry, why, error);
}

template <typename Ask>
bool ServerArchive::Asked(Ask ask, std::string& error) {
  const bool fresh = !server_;
  // Within ten seconds of a failed opening, a question gets the remembered reason at once instead
  // of waiting for another timeout. Add does not look at this and still tries the server.
  if (fresh && !failed_why_.empty() && std::chrono::steady_clock::now() - failed_at_ < kQuietAfterFailure) {
    error = failed_why_;
    return false;
  }
  if (Connected(error) && ask(*server_, error)) {
    error.clear();
    return true;
  }
  if (fresh || refused_ || !Connect(error)) return false;
  if (ask(*server_, error)) {
    error.clear();
    return true;
  }
  error = "Архив " + where_ + " не ответил: " + error;
  return false;
}

std::vector<ArchiveEntry> ServerArchive::Page(const ArchiveFilter& filter, int offset, int limit, std::string& error) {
  std::vector<ArchiveEntry> page;
  Asked([&](SqlArchive& server, std::string& why) {
    // Failure is read from why alone, so text left by a failed first try must go, or a good second
    // try would count as failed.
    why.clear();
    page = server.Page(filter, offset, limit, why);
    return why.empty();
  }, error);
  return page;
}

int ServerArchive::Count(const ArchiveFilter& filter, std::string& error) {
  // A result of 0 means no matching entries only when error is empty: a question turned away in
  // the quiet time returns 0 too.
  int count = 0;
  Asked([&](SqlArchive& server, std::string& why) {
    why.clear();
    count = server.Count(filter, why);
    return why.empty();
  }, error);
  return count;
}

ArchiveFigures ServerArchive::Figures(const ArchiveFilter& filter, std::string& error) {
  ArchiveFigures figures;
  Asked([&](SqlArchive& server, std::string& why) {
    why.clear();
    figures = server.Figures(filter, why);
    return why.empty();
  }, error);
  return figures;
}

bool ServerArchive::Get(int64_t id, ArchiveEntry& entry, std::string& error) {
  return Asked([&](SqlArchive& server, std::string& why) { return server.Get(id, entry, why); }, error);
}
