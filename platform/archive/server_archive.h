// A line's shared archive on a PostgreSQL server, with this station's spool for the times the
// server cannot be reached or does not answer in time. Entries wait in the spool in order; each
// Add and each open first sends what waits, so the server gets a station's entries in the order
// they were made. The spool is opened only when something is to wait or may be waiting, and a
// spool that cannot be used never keeps an entry from a server that takes it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive_url.h"
#include "platform/archive/spool.h"
#include "platform/archive/sql_archive.h"

class ServerArchive : public Archive {
 public:
  // spool_path may be empty: then an entry the server cannot take is lost to the archive (Failed).
  ServerArchive(ArchiveServerAddress address, std::string where, std::string spool_path);

  // Connects, brings the schema up to date and sends what the spool holds. False only for a
  // reason that waiting will not cure (a server of a newer program version); an unreachable
  // server is not one.
  bool Start(std::string& error);

  ArchiveWrite Add(ArchiveEntry& entry, std::string& error) override;
  std::vector<ArchiveEntry> Page(const ArchiveFilter& filter, int offset, int limit,
                                 std::string& error) override;
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter& filter, const ArchiveKey& key, ArchiveSide side,
                                   int limit, std::string& error) override;
  int Count(const ArchiveFilter& filter, std::string& error) override;
  int64_t LastFiled(std::string& error) override;
  ArchiveFigures Figures(const ArchiveFilter& filter, const ArchiveCounted& counted,
                         std::string& error) override;
  bool ChannelSums(const ArchiveFilter& filter, ArchiveChannelSums& sums, std::string& error) override;
  bool GroupFigures(const ArchiveFilter& filter, const ArchiveCounted& counted, ArchiveGroups& groups,
                    std::string& error) override;
  std::vector<std::string> Names(const ArchiveFilter& filter, bool station, std::string& error) override;
  std::vector<ArchiveEntry> Latest(const std::string& station, std::string& error) override;
  ArchiveLookup Find(int64_t id, ArchiveEntry& entry, std::string& error) override;
  std::string Where() const override { return where_; }

 private:
  // A fresh connection with the schema checked; false (reason in error) when there is none.
  bool Connect(std::string& error);
  bool Connected(std::string& error);
  // The spool, opened on first need; null (reason in error, naming the file) when there is none
  // or it cannot be opened. Without `make`, a spool file that is not there yet is not made: then
  // nothing waits, and error is empty.
  ArchiveSpool* OpenedSpool(bool make, std::string& error);
  // Sends what waits; false when the server did not take something that waits. A spool that
  // cannot be read holds nothing up: true.
  bool SendWaiting(std::string& error);
  // The last try on the server failed for its wait bound: the server is there but busy, so it is
  // not tried again at once.
  bool Stalled() const { return stalled_; }
  ArchiveWrite Spool(const ArchiveEntry& entry, const std::string& why, std::string& error);
  // Runs a question, once more on a fresh connection when the first try fails.
  template <typename Ask>
  bool Asked(Ask ask, std::string& error);

  ArchiveServerAddress address_;
  std::string where_;
  std::string spool_path_;
  std::unique_ptr<ArchiveSpool> spool_;
  std::unique_ptr<SqlArchive> server_;
  bool refused_ = false;  // the server's schema is newer than this program's
  bool stalled_ = false;
  // The journal asks several questions at once; a server that just could not be reached is not
  // tried again for each of them (each try may wait for the connection timeout).
  static constexpr std::chrono::seconds kQuietAfterFailure{10};
  std::chrono::steady_clock::time_point failed_at_{};
  std::string failed_why_;
};
