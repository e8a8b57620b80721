#include "platform/archive/spool.h"

#include "platform/archive/entry_codec.h"

namespace {

// Longer than a server statement may take: the process that holds the lock may be sending one
// entry to the server meanwhile.
constexpr int kSpoolBusyMs = 30000;

bool HasSpoolTable(ArchiveConnection& connection, bool& has, std::string& error) {
  std::vector<ArchiveRow> rows;
  if (!connection.Query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'archive_spool'",
                        {}, rows, error))
    return false;
  has = !rows.empty() && ArchiveNumber(rows[0][0]) > 0;
  return true;
}

}  // namespace

std::unique_ptr<ArchiveSpool> ArchiveSpool::Open(const std::string& path, std::string& error) {
  auto connection = ArchiveConnection::OpenSqlite(path, kSpoolBusyMs, error);
  if (!connection) {
    error = "Очередь архива на этой станции: " + error;
    return nullptr;
  }
  bool has = false;
  bool ok = connection->Exec("PRAGMA synchronous = FULL", {}, error) && connection->UseWalWhenFree(error) &&
            HasSpoolTable(*connection, has, error);
  // Made under the write lock, looked for again once it is held: another process may have made
  // it in the meantime.
  if (ok && !has) {
    ok = connection->Begin(error) &&
         connection->Exec(
             "CREATE TABLE IF NOT EXISTS archive_spool (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
             "uid TEXT NOT NULL UNIQUE, entry TEXT NOT NULL)",
             {}, error) &&
         connection->Commit(error);
    if (!ok) connection->Rollback();
  }
  if (!ok) {
    error = "Очередь архива " + path + " не открывается: " + error;
    return nullptr;
  }
  return std::unique_ptr<ArchiveSpool>(new ArchiveSpool(std::move(connection)));
}

bool ArchiveSpool::Failed(const std::string& what, std::string& error) {
  connection_->Rollback();
  error = "Очередь архива " + Where() + " " + what + ": " + error;
  return false;
}

bool ArchiveSpool::Push(const ArchiveEntry& entry, std::string& error) {
  // Under the write lock from the start: a writer that first read would be turned away, not made
  // to wait, when another wrote meanwhile. The same entry offered twice waits once.
  if (!connection_->Begin(error) ||
      !connection_->Exec("INSERT INTO archive_spool (uid, entry) VALUES (?, ?) ON CONFLICT (uid) DO NOTHING",
                         {entry.Uid, ArchiveEntryEncoded(entry)}, error) ||
      !connection_->Commit(error))
    return Failed("не приняла запись", error);
  return true;
}

int ArchiveSpool::Waiting(std::string& error) {
  std::vector<ArchiveRow> rows;
  if (!connection_->Query("SELECT COUNT(*) FROM archive_spool", {}, rows, error) || rows.empty()) {
    Failed("не читается", error);
    return -1;
  }
  return static_cast<int>(ArchiveNumber(rows[0][0]));
}

ArchiveSpool::Drained ArchiveSpool::Drain(const std::function<bool(ArchiveEntry&, std::string&)>& send,
                                          std::string& error) {
  auto spool_failed = [&](const char* what) {
    Failed(what, error);
    return Drained::SpoolFailed;
  };
  for (;;) {
    // The write lock for the whole round: another process of this station waits, rather than
    // sending the same entry at the same moment.
    if (!connection_->Begin(error)) return spool_failed("не читается");
    std::vector<ArchiveRow> rows;
    if (!connection_->Query("SELECT seq, entry FROM archive_spool ORDER BY seq LIMIT 1", {}, rows, error))
      return spool_failed("не читается");
    if (rows.empty()) {
      connection_->Rollback();
      return Drained::All;
    }
    ArchiveEntry entry;
    const int64_t seq = ArchiveNumber(rows[0][0]);
    if (!ArchiveEntryDecoded(rows[0][1], entry)) {
      // Only damage to the file makes one; it cannot be sent and must not hold up the rest, so
      // it is set aside where a person can look at it.
      if (!connection_->Exec("CREATE TABLE IF NOT EXISTS archive_spool_unreadable (seq INTEGER, entry TEXT)",
                             {}, error) ||
          !connection_->Exec(
              "INSERT INTO archive_spool_unreadable SELECT seq, entry FROM archive_spool WHERE seq = ?",
              {seq}, error))
        return spool_failed("не записывается");
    } else if (!send(entry, error)) {
      // The entry stays where it was, first in line.
      connection_->Rollback();
      return Drained::SendFailed;
    }
    if (!connection_->Exec("DELETE FROM archive_spool WHERE seq = ?", {seq}, error) ||
        !connection_->Commit(error))
      return spool_failed("не записывается");
  }
}
