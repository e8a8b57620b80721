// The line's tests run over both back ends as one table: an SQLite file in a temporary folder,
// and a fresh database on the test's own PostgreSQL server.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/entry_codec.h"
#include "platform/archive/sql_connection.h"
#include "tests/support/pg_test_server.h"

// Gives each test its own temporary folder and archive location, set up before the test body runs.
// The parameter decides whether url_ is a file path or a server URL. Raw opens that location as a
// bare connection and Open as a full archive, so a test can migrate to schema 3, file entries with
// StoredAtSchema3, and then open the same url_ upgraded.
enum class Backend { Sqlite, Postgresql };

// GoogleTest puts this in the test's name, so it must be unique per value and hold only letters,
// digits or underscores.
inline std::string BackendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
}

class LineArchiveTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/kivmar-line-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    folder_ = folder;
    if (!Server()) {
      url_ = folder_ + "/archive.sqlite3";
      return;
    }
    std::string error;
    url_ = PgTestServer::Shared().NewDatabase(error);
    ASSERT_FALSE(url_.empty()) << error;
  }
  void TearDown() override {
    // With an error code, remove_all doesn't throw, so a failed cleanup won't fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool Server() const { return GetParam() == Backend::Postgresql; }

  std::unique_ptr<ArchiveConnection> Raw() {
    std::string error;
    std::unique_ptr<ArchiveConnection> connection;
    if (Server()) {
      ArchiveServerAddress address;
      EXPECT_TRUE(ParseServerArchiveUrl(url_, address, error)) << error;
      connection = ArchiveConnection::OpenServer(address, error);
    } else {
      connection = ArchiveConnection::OpenSqlite(url_, 1000, error);
    }
    // ASSERT_TRUE can't be used in a function returning a value, so a null may come back and
    // callers check it.
    EXPECT_TRUE(connection) << error;
    return connection;
  }

  // Files the entry into the tables of schema 3, as a program before the line's kept figures did.
  static bool StoredAtSchema3(ArchiveConnection& c, ArchiveEntry& entry, std::string& error) {
    int64_t time_utc = 0;
    ArchiveTimeSeconds(entry.Time, time_utc);
    std::vector<ArchiveRow> rows;
    // Runs before the insert, so the entry can't find itself. A run key first filed as id 7 gives
    // its reprints 7; a new key gives 0.
    if (!c.Query("SELECT COALESCE(MIN(id), 0) FROM archive_entries WHERE run_key = ?", {entry.RunKey}, rows,
                 error))
      return false;
    entry.RefersTo = ArchiveNumber(rows[0][0]);
    // The day is cut from the local time text: "2026-11-30T09:00:00+03:00" gives "2026-11-30".
    if (!c.Query(
            "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, "
            "verdict, reasons, failed_channels, failed_tolerances, run_key, refers_to, files, judgement) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
            {entry.Uid, entry.Time, time_utc, entry.Time.substr(0, 10), entry.Serial, entry.Operator,
             entry.Station, entry.Board, entry.Verdict, ArchiveTextsEncoded(entry.Reasons),
             ArchiveNumbersEncoded(entry.FailedChannels), ArchiveTextsEncoded(entry.FailedTolerances),
             entry.RunKey, entry.RefersTo, ArchiveTextsEncoded(entry.Files), entry.Judgement},
            rows, error))
      return false;
    entry.Id = ArchiveNumber(rows[0][0]);
    return c.Exec("INSERT INTO archive_documents (entry_id, document) VALUES (?, ?)",
                  {entry.Id, entry.Document}, error);
  }

  std::unique_ptr<Archive> Open() {
    std::string error;
    // Only the server archive gets a spool path.
    auto archive = OpenArchive(url_, Server() ? folder_ + "/spool.sqlite3" : "", error);
    EXPECT_TRUE(archive) << error;
    return archive;
  }

  std::string folder_, url_;
};
