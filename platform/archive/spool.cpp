#include "platform/archive/spool.h"

#include "platform/archive/entry_codec.h"

std::unique_ptr<ArchiveSpool> ArchiveSpool::Open(const std::string& path, std::string& error) {
  auto connection = ArchiveConnection::OpenSqlite(path, 10000, error);
  if (!connection) {
    error = "Очередь архива на этой станции: " + error;
    return nullptr;
  }
  std::vector<ArchiveRow> rows;
  if (!connection->Query("PRAGMA journal_mode = WAL", {}, rows, error) ||
      !connection->Exec("PRAGMA synchronous = FULL", {}, error) ||
      !connection->Exec("CREATE TABLE IF NOT EXISTS archive_spool (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "uid TEXT NOT NULL UNIQUE, entry TEXT NOT NULL)", {}, error)) {
    error = "Очередь архива " + path + " не открывается: " + error;
    return nullptr;
  }
  return std::unique_ptr<ArchiveSpool>(new ArchiveSpool(std::move(connection)));
}

bool ArchiveSpool::Push(const ArchiveEntry& entry, std::string& error) {
  // The same entry offered twice waits once.
  return connection_->Exec("INSERT INTO archive_spool (uid, entry) VALUES (?, ?) ON CONFLICT (uid) DO NOTHING",
                           {entry.Uid, ArchiveEntryEncoded(entry)}, error);
}

int ArchiveSpool::Waiting(std::string& error) {
  std::vector<ArchiveRow> rows;
  if (!connection_->Query("SELECT COUNT(*) FROM archive_spool", {}, rows, error) || rows.empty()) return -1;
  return static_cast<int>(ArchiveNumber(rows[0][0]));
}

bool ArchiveSpool::Drain(const std::function<bool(ArchiveEntry&, std::string&)>& send, std::string& error) {
  for (;;) {
    // The write lock for the whole round: another process of this station waits, rather than
    // sending the same entry at the same moment.
    if (!connection_->Begin(error)) return false;
    std::vector<ArchiveRow> rows;
    if (!connection_->Query("SELECT seq, entry FROM archive_spool ORDER BY seq LIMIT 1", {}, rows, error)) {
      connection_->Rollback();
      return false;
    }
    if (rows.empty()) {
      connection_->Rollback();
      return true;
    }
    ArchiveEntry entry;
    const int64_t seq = ArchiveNumber(rows[0][0]);
    if (!ArchiveEntryDecoded(rows[0][1], entry)) {
      // Only damage to the file makes one; it cannot be sent and must not hold up the rest, so
      // it is set aside where a person can look at it.
      if (!connection_->Exec("CREATE TABLE IF NOT EXISTS archive_spool_unreadable (seq INTEGER, entry TEXT)", {},
                             error) ||
          !connection_->Exec("INSERT INTO archive_spool_unreadable SELECT seq, entry FROM archive_spool WHERE seq = ?",
                             {seq}, error)) {
        connection_->Rollback();
        return false;
      }
    } else if (!send(entry, error)) {
      connection_->Rollback();
      return false;
    }
    if (!connection_->Exec("DELETE FROM archive_spool WHERE seq = ?", {seq}, error) ||
        !connection_->Commit(error)) {
      connection_->Rollback();
      return false;
    }
  }
}
