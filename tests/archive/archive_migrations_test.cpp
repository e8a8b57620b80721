// The schema: a fresh archive gets the newest, an older one is brought up to it with its
// entries kept, and one from a newer program is refused and left exactly as it was.
#include <fstream>
#include <sstream>

#include "archive_backends.h"
#include "tests/support/pg_test_server.h"
#include "platform/archive/migrations.h"
#include "platform/archive/sql_archive.h"

namespace {

class ArchiveMigrationsTest : public ArchiveTest {
 protected:
  // A connection of our own to the test's database, under the archive's code.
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
    EXPECT_TRUE(connection) << error;
    return connection;
  }
  ArchiveDialect Dialect() const { return Server() ? ArchiveDialect::Postgresql : ArchiveDialect::Sqlite; }
  bool HasIndex(ArchiveConnection& c, const std::string& name) {
    std::vector<ArchiveRow> rows;
    std::string error;
    const char* sql = Server() ? "SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?"
                               : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?";
    EXPECT_TRUE(c.Query(sql, {name}, rows, error)) << error;
    return !rows.empty() && rows[0][0] == "1";
  }
  std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_P(ArchiveMigrationsTest, EveryMigrationIsEmbeddedForBothDatabases) {
  EXPECT_GE(ArchiveNewestSchema(ArchiveDialect::Sqlite), 2);
  EXPECT_EQ(ArchiveNewestSchema(ArchiveDialect::Sqlite), ArchiveNewestSchema(ArchiveDialect::Postgresql));
  for (const ArchiveMigration& m : ArchiveMigrationsEmbedded()) {
    SCOPED_TRACE(std::string(m.Dialect) + "/" + m.Name);
    EXPECT_FALSE(ArchiveStatements(m.Sql).empty());
  }
}

TEST_P(ArchiveMigrationsTest, AFreshArchiveGetsTheNewestSchema) {
  ASSERT_TRUE(Open());
  auto raw = Raw();
  ASSERT_TRUE(raw);
  std::string error;
  EXPECT_EQ(ArchiveSchemaVersion(*raw, error), ArchiveNewestSchema(Dialect())) << error;
  EXPECT_TRUE(HasIndex(*raw, "archive_entries_newest"));
  // Opening again applies nothing twice.
  ASSERT_TRUE(Open());
  std::vector<ArchiveRow> rows;
  ASSERT_TRUE(raw->Query("SELECT COUNT(*) FROM archive_schema_migrations", {}, rows, error)) << error;
  EXPECT_EQ(ArchiveNumber(rows[0][0]), ArchiveNewestSchema(Dialect()));
}

TEST_P(ArchiveMigrationsTest, AnOlderArchiveIsUpgradedWithItsEntries) {
  ArchiveEntry entry = SampleEntry("SN-OLD", "НЕ ГОДЕН", "2025-01-02T03:04:05+03:00");
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 1)) << error;
    ASSERT_EQ(ArchiveSchemaVersion(*raw, error), 1);
    ASSERT_FALSE(HasIndex(*raw, "archive_entries_newest"));
    SqlArchive at_version_1(std::move(raw));
    ASSERT_TRUE(at_version_1.Store(entry, error)) << error;
  }
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  ArchiveEntry got;
  ASSERT_TRUE(archive->Get(entry.Id, got, error)) << error;
  ExpectSameEntry(entry, got, true);
  auto raw = Raw();
  EXPECT_EQ(ArchiveSchemaVersion(*raw, error), ArchiveNewestSchema(Dialect()));
  EXPECT_TRUE(HasIndex(*raw, "archive_entries_newest"));
}

TEST_P(ArchiveMigrationsTest, ANewerArchiveIsRefusedAndLeftUntouched) {
  ArchiveEntry entry = SampleEntry("SN-NEW", "ГОДЕН", "2027-01-02T03:04:05+03:00");
  const int newer = ArchiveNewestSchema(Dialect()) + 1;
  {
    auto archive = Open();
    ASSERT_TRUE(archive);
    std::string error;
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
    auto raw = Raw();
    // What a later program would leave: a version this one does not know, and a table of its own.
    ASSERT_TRUE(raw->Exec("INSERT INTO archive_schema_migrations (version, name) VALUES (?, ?)",
                          {int64_t{newer}, std::string("9999_later.sql")}, error)) << error;
    ASSERT_TRUE(raw->Exec("CREATE TABLE archive_later (x INTEGER)", {}, error)) << error;
  }
  const std::string before = Server() ? std::string() : FileBytes(url_);
  std::string error;
  EXPECT_FALSE(OpenOrError(error));
  EXPECT_NE(error.find("более новой версией программы"), std::string::npos) << error;
  EXPECT_NE(error.find("схема " + std::to_string(newer)), std::string::npos) << error;
  if (!Server()) {
    EXPECT_EQ(FileBytes(url_), before);
  }
  auto raw = Raw();
  std::vector<ArchiveRow> rows;
  ASSERT_TRUE(raw->Query("SELECT version FROM archive_schema_migrations ORDER BY version", {}, rows, error)) << error;
  ASSERT_EQ(rows.size(), static_cast<size_t>(newer));
  EXPECT_EQ(rows.back()[0], std::to_string(newer));
  ASSERT_TRUE(raw->Query("SELECT uid FROM archive_entries", {}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], entry.Uid);
}
// Two stations whose first run ends at once on an archive nobody opened before: the second waits
// for the first's upgrade and then finds the schema there.
TEST_P(ArchiveMigrationsTest, TwoProcessesMigratingAFreshArchiveAtOnceBothSucceed) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string error;
    url_ = Server() ? PgTestServer::Shared().NewDatabase(error) : folder_ + "/fresh-" + std::to_string(round) + ".sqlite3";
    ASSERT_FALSE(url_.empty()) << error;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pids[2];
    for (pid_t& pid : pids) {
      pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(start[1]);
        char byte;
        if (read(start[0], &byte, 1) != 0) _exit(9);
        std::string why;
        if (!OpenOrError(why)) {
          std::fprintf(stderr, "not opened: %s\n", why.c_str());
          _exit(10);
        }
        _exit(0);
      }
    }
    close(start[0]);
    close(start[1]);
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::vector<ArchiveRow> rows;
    ASSERT_TRUE(raw->Query("SELECT COUNT(*) FROM archive_schema_migrations", {}, rows, error)) << error;
    EXPECT_EQ(ArchiveNumber(rows[0][0]), ArchiveNewestSchema(Dialect()));
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveMigrationsTest, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);

}  // namespace
