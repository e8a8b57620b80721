/*
 * Passes entries and questions to a PostgreSQL archive over one connection held in server_, opened
 * when first needed and replaced when it fails. Writing and reading part ways on failure: Add
 * falls back on the spool, and its result tells whether the entry was stored, spooled or neither,
 * while questions go through Asked and only report the reason. Both make at most one new
 * connection per call, and neither tries again after a wait that ran out. A refusal, a stall and
 * the last failed connection are remembered in members, so one call affects how the next behaves.
 */
#include "platform/archive/server_archive.h"

#include <sys/stat.h>

#include "platform/archive/entry_codec.h"
#include "platform/archive/migrations.h"

const char kArchiveSpooledMessage[] =
    "Архив недоступен: запись сохранена на этой станции и будет передана позже.";

ServerArchive::ServerArchive(ArchiveServerAddress address, std::string where, std::string spool_path)
    : address_(std::move(address)), where_(std::move(where)), spool_path_(std::move(spool_path)) {}

bool ServerArchive::Connect(std::string& error) {
  // The old connection goes first, so any failure below leaves server_ null and the next call that
  // needs the server knows it must connect.
  server_.reset();
  stalled_ = false;
  auto connection = ArchiveConnection::OpenServer(address_, error);
  if (!connection) {
    failed_at_ = std::chrono::steady_clock::now();
    failed_why_ = error;
    return false;
  }
  // The quiet time after a failure covers only a server that could not be reached. Once a
  // connection opens, a schema that cannot be read or upgraded does not start it.
  failed_why_.clear();
  const int version = ArchiveSchemaVersion(*connection, error);
  // Only the flag is set here; ArchiveMigrate below looks at the version again, writes nothing and
  // puts the text of the refusal into error.
  if (version > ArchiveNewestSchema(ArchiveDialect::Postgresql)) refused_ = true;
  if (version < 0 || !ArchiveMigrate(*connection, error)) {
    // The connection is dropped on return, so whether it stalled is noted here for Add and Asked
    // to read afterwards.
    stalled_ = connection->Stalled();
    return false;
  }
  server_ = std::make_unique<SqlArchive>(std::move(connection));
  return true;
}

bool ServerArchive::Connected(std::string& error) {
  return server_ || Connect(error);
}

ArchiveSpool* ServerArchive::OpenedSpool(bool make, std::string& error) {
  error.clear();
  if (spool_ || spool_path_.empty()) return spool_.get();
  struct stat info;
  // lstat looks at the link itself, so a symbolic link whose target is gone counts as present and
  // goes on to Open.
  if (!make && lstat(spool_path_.c_str(), &info) != 0) return nullptr;
  spool_ = ArchiveSpool::Open(spool_path_, error);
  return spool_.get();
}

bool ServerArchive::Start(std::string& error) {
  std::string why;
  // A failure to connect or send is passed on only when it is a refusal. With the server merely
  // away, Start succeeds and leaves error as the caller gave it.
  if (Connected(why)) SendWaiting(why);
  if (refused_) {
    error = why;
    return false;
  }
  return true;
}

bool ServerArchive::SendWaiting(std::string& error) {
  std::string why;
  ArchiveSpool* spool = OpenedSpool(false, why);
  if (!spool) return true;
  // The callback uses server_, so a connection must exist before this is called; callers keep to
  // that by testing Connected or Connect first in the same condition.
  const ArchiveSpool::Drained drained = spool->Drain(
      [&](ArchiveEntry& entry, std::string& reason) {
        const bool sent = server_->Store(entry, reason);
        stalled_ = !sent && server_->Connection().Stalled();
        return sent;
      },
      why);
  if (drained == ArchiveSpool::Drained::SendFailed) {
    error = why;
    return false;
  }
  // A spool that failed after the server took its entry keeps that entry and sends it again
  // later; the server keeps one copy.
  return true;
}

ArchiveWrite ServerArchive::Spool(const ArchiveEntry& entry, const std::string& why, std::string& error) {
  std::string spool_why;
  ArchiveSpool* spool = OpenedSpool(true, spool_why);
  if (spool && spool->Push(entry, spool_why)) {
    // The message is set although the entry is kept, so a caller must go by the returned value and
    // not by whether error is empty.
    error = std::string(kArchiveSpooledMessage) + " (" + where_ + ": " + why + "; очередь " + spool->Where() +
            ")";
    return ArchiveWrite::Spooled;
  }
  // A spool that failed once is opened afresh next time: the file may be writable by then.
  spool_.reset();
  error = "Запись в архив " + where_ + " не удалась: " + why + (spool_path_.empty() ? "" : "; " + spool_why);
  return ArchiveWrite::Failed;
}

ArchiveWrite ServerArchive::Add(ArchiveEntry& entry, std::string& error) {
  // Checked before the server or the spool is touched, so a faulty entry is never queued.
  if (std::string fault = ArchiveEntryFault(entry); !fault.empty()) {
    error = fault;
    return ArchiveWrite::Failed;
  }
  std::string why;
  stalled_ = false;
  // A connection that broke since the last entry is only found out by using it: then once more,
  // on a fresh one. A connection made just now is not tried twice, so an away server costs one
  // connection timeout, nor is a server that did not answer within its bound.
  bool fresh = !server_;
  // Older entries go first: while any of them still waits, this one waits behind it.
  bool ready = Connected(why) && SendWaiting(why);
  if (!ready && !fresh && !refused_ && !Stalled()) {
    // Marks the one reconnection as used: if Store then fails, the entry goes to the spool and no
    // further connection is made.
    fresh = true;
    ready = Connect(why) && SendWaiting(why);
  }
  if (!ready) return Spool(entry, why, error);
  if (server_->Store(entry, why)) return ArchiveWrite::Stored;
  stalled_ = server_->Connection().Stalled();
  // Connect drops the old connection before opening another, so server_ may be null after this
  // condition; that is why it is tested before the reset below.
  if (!fresh && !Stalled() && Connect(why) && SendWaiting(why) && server_->Store(entry, why))
    return ArchiveWrite::Stored;
  // A server that only ran out of time keeps its connection, which is sound; any other failure
  // is found out afresh next time.
  if (server_ && !server_->Connection().Stalled()) server_.reset();
  return Spool(entry, why, error);
}

template <typename Ask>
bool ServerArchive::Asked(Ask ask, std::string& error) {
  const bool fresh = !server_;
  // After a failed connection at second 0, a question at second 3 gets the same reason at once,
  // and one at second 10 tries the server again. The steady clock keeps this unaffected by changes
  // of the system time.
  if (fresh && !failed_why_.empty() && std::chrono::steady_clock::now() - failed_at_ < kQuietAfterFailure) {
    error = failed_why_;
    return false;
  }
  if (Connected(error) && ask(*server_, error)) {
    error.clear();
    return true;
  }
  // When connecting failed there is no server_ to ask, so the stall noted by Connect is used
  // instead.
  const bool stalled = server_ ? server_->Connection().Stalled() : Stalled();
  if (fresh || refused_ || stalled || !Connect(error)) return false;
  if (ask(*server_, error)) {
    error.clear();
    return true;
  }
  error = "Архив " + where_ + " не ответил: " + error;
  return false;
}

std::vector<ArchiveEntry> ServerArchive::Page(const ArchiveFilter& filter, int offset, int limit,
                                              std::string& error) {
  std::vector<ArchiveEntry> page;
  Asked(
      [&](SqlArchive& server, std::string& why) {
        // On the second try why still holds the first failure's text, and without clearing it a
        // good answer would be taken for a failure. The caller tells an empty page from a failed
        // one by error alone.
        why.clear();
        page = server.Page(filter, offset, limit, why);
        return why.empty();
      },
      error);
  return page;
}

std::vector<ArchiveEntry> ServerArchive::PageAt(const ArchiveFilter& filter, const ArchiveKey& key,
                                                ArchiveSide side, int limit, std::string& error) {
  std::vector<ArchiveEntry> page;
  Asked(
      [&](SqlArchive& server, std::string& why) {
        why.clear();
        page = server.PageAt(filter, key, side, limit, why);
        return why.empty();
      },
      error);
  return page;
}

int ServerArchive::Count(const ArchiveFilter& filter, std::string& error) {
  int count = 0;
  Asked(
      [&](SqlArchive& server, std::string& why) {
        why.clear();
        count = server.Count(filter, why);
        return why.empty();
      },
      error);
  return count;
}

int64_t ServerArchive::LastFiled(std::string& error) {
  int64_t id = 0;
  Asked(
      [&](SqlArchive& server, std::string& why) {
        id = server.LastFiled(why);
        return why.empty();
      },
      error);
  return id;
}

ArchiveFigures ServerArchive::Figures(const ArchiveFilter& filter, const ArchiveCounted& counted,
                                      std::string& error) {
  ArchiveFigures figures;
  Asked(
      [&](SqlArchive& server, std::string& why) {
        why.clear();
        figures = server.Figures(filter, counted, why);
        return why.empty();
      },
      error);
  return figures;
}

bool ServerArchive::ChannelSums(const ArchiveFilter& filter, ArchiveChannelSums& sums, std::string& error) {
  // Success is the returned bool here, so text left in why by a first try does not turn a good
  // second answer into a failure.
  return Asked([&](SqlArchive& server, std::string& why) { return server.ChannelSums(filter, sums, why); },
               error);
}

bool ServerArchive::GroupFigures(const ArchiveFilter& filter, const ArchiveCounted& counted,
                                 ArchiveGroups& groups, std::string& error) {
  return Asked(
      [&](SqlArchive& server, std::string& why) { return server.GroupFigures(filter, counted, groups, why); },
      error);
}

std::vector<std::string> ServerArchive::Names(const ArchiveFilter& filter, bool station, std::string& error) {
  std::vector<std::string> names;
  Asked(
      [&](SqlArchive& server, std::string& why) {
        why.clear();
        names = server.Names(filter, station, why);
        return why.empty();
      },
      error);
  return names;
}

std::vector<ArchiveEntry> ServerArchive::Latest(const std::string& station, std::string& error) {
  std::vector<ArchiveEntry> entries;
  Asked(
      [&](SqlArchive& server, std::string& why) {
        why.clear();
        entries = server.Latest(station, why);
        return why.empty();
      },
      error);
  return entries;
}

ArchiveLookup ServerArchive::Find(int64_t id, ArchiveEntry& entry, std::string& error) {
  // An entry the server does not hold is its answer, not a failure to retry on a fresh connection.
  ArchiveLookup found = ArchiveLookup::Failed;
  // Asked clears error once it has an answer, so the reason for an absent entry is kept aside and
  // put back afterwards. For a found entry it stays empty, and so does error.
  std::string absent;
  const bool answered = Asked(
      [&](SqlArchive& server, std::string& why) {
        found = server.Find(id, entry, why);
        if (found == ArchiveLookup::Absent) absent = why;
        return found != ArchiveLookup::Failed;
      },
      error);
  if (!answered) return ArchiveLookup::Failed;
  error = absent;
  return found;
}
