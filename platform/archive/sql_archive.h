// The archive over one database connection: each entry stored in one transaction, and the
// journal's questions answered by the database. An SQLite archive is this alone; a server
// archive uses it for the server and adds the spool around it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/archive/sql_connection.h"

class SqlArchive : public Archive {
 public:
  explicit SqlArchive(std::unique_ptr<ArchiveConnection> connection);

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
  std::string Where() const override { return connection_->Where(); }

  // Stores the entry, or finds it stored already under its Uid; false with the database's reason.
  bool Store(ArchiveEntry& entry, std::string& error);
  ArchiveConnection& Connection() { return *connection_; }

 private:
  std::unique_ptr<ArchiveConnection> connection_;
};

// Inside the transaction that stores the entry under id: adds its channel figures to the kept sums
// of its day and station (nothing for an entry that refers to an earlier one, a reprint), and
// keeps it as its station's latest when it is.
bool StoreLineFigures(ArchiveConnection& c, int64_t id, const ArchiveEntry& entry, int64_t refers_to,
                      std::string& error);
