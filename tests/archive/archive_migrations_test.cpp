// The schema: a fresh archive gets the newest, an older one is brought up to it with its
// entries kept, and one from a newer program is refused and left exactly as it was.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "archive_backends.h"
#include "platform/archive/archive_conditions.h"
#include "platform/archive/entry_codec.h"
#include "platform/archive/migrations.h"
#include "platform/archive/sql_archive.h"
#include "processes_at_once.h"
#include "tests/support/pg_test_server.h"

namespace {

// How many migrations of the dialect the program carries: each is recorded once when applied
// (their numbers may leave a gap, as the next after a number taken on another line of work).
int64_t MigrationsCarried(ArchiveDialect dialect) {
  const char* folder = dialect == ArchiveDialect::Sqlite ? "sqlite" : "postgresql";
  int64_t carried = 0;
  for (const ArchiveMigration& m : ArchiveMigrationsEmbedded()) carried += std::string(m.Dialect) == folder;
  return carried;
}

// Stores the entry as the program of schema 2 did: no judgement column, and linked to the first
// entry of its run key, whatever run that was.
bool StoredAtSchema2(ArchiveConnection& c, ArchiveEntry& entry, std::string& error) {
  int64_t time_utc = 0;
  ArchiveTimeSeconds(entry.Time, time_utc);
  std::vector<ArchiveRow> rows;
  if (!c.Query("SELECT COALESCE(MIN(id), 0) FROM archive_entries WHERE run_key = ?", {entry.RunKey}, rows,
               error))
    return false;
  entry.RefersTo = ArchiveNumber(rows[0][0]);
  if (!c.Query("INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, "
               "verdict, reasons, failed_channels, failed_tolerances, run_key, refers_to, files) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
               {entry.Uid, entry.Time, time_utc, entry.Time.substr(0, 10), entry.Serial, entry.Operator,
                entry.Station, entry.Board, entry.Verdict, ArchiveTextsEncoded(entry.Reasons),
                ArchiveNumbersEncoded(entry.FailedChannels), ArchiveTextsEncoded(entry.FailedTolerances),
                entry.RunKey, entry.RefersTo, ArchiveTextsEncoded(entry.Files)},
               rows, error) ||
      rows.empty())
    return false;
  entry.Id = ArchiveNumber(rows[0][0]);
  return c.Exec("INSERT INTO archive_documents (entry_id, document) VALUES (?, ?)",
                {entry.Id, entry.Document}, error);
}

// A run's document as the program writes it (kivmar-run/1, two spaces of indent), with what
// tells two runs apart and what a reprint may change.
struct OldRun {
  std::string Serial, Operator, Key, Start, Verdict, Judgement;
  double AchievedHz = 0;
  std::vector<std::string> Findings;  // a self-test after the run; none: it did not run
  std::vector<std::string> Files;
};

std::string OldDocument(const OldRun& run) {
  using json = nlohmann::ordered_json;
  json self_test = nullptr;
  if (!run.Findings.empty()) {
    json findings = json::array();
    for (const std::string& f : run.Findings) findings.push_back({{"text", f}, {"error", false}});
    self_test = {{"findings", findings}};
  }
  const json document = {
      {"format", "kivmar-run/1"},
      {"identity",
       {{"board", "PCI-1713 BoardID=1"},
        {"station", "st-04"},
        {"start", run.Start},
        {"end", "2026-12-16T11:53:49+03:00"}}},
      {"serial", run.Serial},
      {"operator", run.Operator},
      {"run_key", run.Key},
      {"rates", {{"requested_hz", 100000}, {"achieved_hz", run.AchievedHz}}},
      {"verdict", run.Verdict},
      {"judgement", run.Judgement},
      {"reasons", json::array()},
      {"channels", json::array({{{"index", 0}, {"average", run.AchievedHz / 1e5}}})},
      {"self_test", self_test},
      {"files", run.Files},
  };
  return document.dump(2, ' ', false) + "\n";
}

class ArchiveMigrationsTest : public ArchiveTest {
 protected:
  std::unique_ptr<ArchiveConnection> Raw() { return ArchiveTest::Raw(1000); }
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
  EXPECT_EQ(ArchiveNumber(rows[0][0]), MigrationsCarried(Dialect()));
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
    ASSERT_TRUE(StoredAtSchema2(*raw, entry, error)) << error;
  }
  entry.Judgement = "";     // its document holds none
  entry.Identity = "null";  // nor any identity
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
                          {int64_t{newer}, std::string("9999_later.sql")}, error))
        << error;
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
  ASSERT_TRUE(raw->Query("SELECT version FROM archive_schema_migrations ORDER BY version", {}, rows, error))
      << error;
  ASSERT_EQ(rows.size(), static_cast<size_t>(MigrationsCarried(Dialect()) + 1));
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
    url_ = Server() ? PgTestServer::Shared().NewDatabase(error)
                    : folder_ + "/fresh-" + std::to_string(round) + ".sqlite3";
    ASSERT_FALSE(url_.empty()) << error;
    vProcesses_At_Once(2, [&](int) {
      std::string why;
      if (OpenOrError(why)) return 0;
      std::fprintf(stderr, "not opened: %s\n", why.c_str());
      return 10;
    });
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::vector<ArchiveRow> rows;
    ASSERT_TRUE(raw->Query("SELECT COUNT(*) FROM archive_schema_migrations", {}, rows, error)) << error;
    EXPECT_EQ(ArchiveNumber(rows[0][0]), MigrationsCarried(Dialect()));
  }
}

// Older run keys were the station, the end second and a counter each process started at 1: two
// boards' runs ending in one second shared a key, and the later was filed as a reprint. The
// upgrade links again only the entries whose documents are their run's; every entry stays.
TEST_P(ArchiveMigrationsTest, AnUpgradeUnlinksRunsThatOnlySharedASecondAndKeepsTrueReprints) {
  const std::string key = "st-04/2026-12-16T11:53:49+03:00/1";
  const std::string start = "2026-12-16T11:53:44+03:00";
  const std::string time = "2026-12-16T11:53:49+03:00";
  const OldRun board_a{"SN-A", "Иванова", key, start, "НЕ ГОДЕН", "НЕ ГОДЕН", 10419.3, {}, {"/out/a.pdf"}};
  const OldRun board_b{"SN-B", "Петров", key, start, "ГОДЕН", "ГОДЕН", 10417.8, {}, {"/out/b.pdf"}};
  OldRun a_again = board_a;  // printed again later, its serial corrected, after a self-test
  a_again.Serial = "SN-A1";
  a_again.Operator = "Сидоров";
  a_again.Findings = {"Предупреждение: канал 3"};
  a_again.Files = {"/out/a-2.pdf"};
  OldRun b_again = board_b;
  b_again.Files = {"/out/b-2.pdf"};
  OldRun other_second = board_b;
  other_second.Serial = "SN-C";
  other_second.Key = "st-04/2026-12-16T11:54:10+03:00/1";
  struct Stored {
    const char* Name;
    std::string Document;
    std::string Verdict;
    std::string Serial;
    int RefersToBefore;  // the place of the entry it was linked to, -1: none
    int RefersToAfter;
    std::string Judgement;
  };
  std::vector<Stored> stored = {
      {"board A", OldDocument(board_a), "НЕ ГОДЕН", "SN-A", -1, -1, "НЕ ГОДЕН"},
      {"board B, same second", OldDocument(board_b), "ГОДЕН", "SN-B", 0, -1, "ГОДЕН"},
      {"A printed again", OldDocument(a_again), "НЕ ГОДЕН", "SN-A1", 0, 0, "НЕ ГОДЕН"},
      {"B printed again", OldDocument(b_again), "ГОДЕН", "SN-B", 0, 1, "ГОДЕН"},
      {"another second", OldDocument(other_second), "ГОДЕН", "SN-C", -1, -1, "ГОДЕН"},
  };
  std::vector<ArchiveEntry> entries;
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 2)) << error;
    for (const Stored& s : stored) {
      ArchiveEntry entry = SampleEntry(s.Serial, s.Verdict, time);
      entry.RunKey = s.Document.find(key) != std::string::npos ? key : other_second.Key;
      entry.Document = s.Document;
      ASSERT_TRUE(StoredAtSchema2(*raw, entry, error)) << error;
      entries.push_back(entry);
    }
    for (size_t i = 0; i < stored.size(); ++i) {
      const int before = stored[i].RefersToBefore;
      ASSERT_EQ(entries[i].RefersTo, before < 0 ? 0 : entries[static_cast<size_t>(before)].Id)
          << stored[i].Name << ": as the older program filed it";
    }
  }
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  for (size_t i = 0; i < stored.size(); ++i) {
    ArchiveEntry got;
    ASSERT_TRUE(archive->Get(entries[i].Id, got, error)) << error;
    const int after = stored[i].RefersToAfter;
    EXPECT_EQ(got.RefersTo, after < 0 ? 0 : entries[static_cast<size_t>(after)].Id) << stored[i].Name;
    EXPECT_EQ(got.Judgement, stored[i].Judgement) << stored[i].Name;
    SCOPED_TRACE(stored[i].Name + std::string(": the same document"));
    ExpectSameDocument(stored[i].Document, got.Document);
  }
  EXPECT_EQ(archive->Count({}, error), static_cast<int>(stored.size()));
  const ArchiveFigures figures = archive->Figures({}, kCountedVerdicts, error);
  EXPECT_EQ(figures.Boards, 3) << "boards A, B and C, each counted once";
  EXPECT_EQ(figures.Good, 2);
  // A new entry of an older key still finds its run's first.
  ArchiveEntry reprint = SampleEntry("SN-B", "ГОДЕН", time);
  reprint.RunKey = key;
  ASSERT_EQ(archive->Add(reprint, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(reprint.RefersTo, entries[0].Id);
}

// Entries whose documents are not a run's, sharing a key, cannot be shown to be one run: none is
// a reprint after the upgrade.
TEST_P(ArchiveMigrationsTest, AnUpgradeLinksNoEntriesWhoseDocumentsAreNotARunsOwn) {
  std::vector<ArchiveEntry> entries;
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 2)) << error;
    for (const char* document : {"{\"x\": 1}", "{\"x\": 1}", ""}) {
      ArchiveEntry entry = SampleEntry("SN-D", "ИМИТАЦИЯ", "2026-12-16T11:53:49+03:00");
      entry.RunKey = "st-04/2026-12-16T11:53:49+03:00/1";
      entry.Document = document;
      ASSERT_TRUE(StoredAtSchema2(*raw, entry, error)) << error;
      entries.push_back(entry);
    }
    ASSERT_EQ(entries[2].RefersTo, entries[0].Id);
  }
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  for (const ArchiveEntry& e : entries) {
    ArchiveEntry got;
    ASSERT_TRUE(archive->Get(e.Id, got, error)) << error;
    EXPECT_EQ(got.RefersTo, 0);
    EXPECT_EQ(got.Judgement, "");
  }
}

// A board looked up by its whole serial must go to the serial's own index: a trigram index over
// the bare column answers equality too, and the planner takes it, reading for each board the long
// lists of the trigrams every serial of the line shares.
TEST_P(ArchiveMigrationsTest, OnlyTheSerialsOwnIndexAnswersAWholeSerial) {
  if (!Server()) GTEST_SKIP() << "a server's trigram index";
  ASSERT_TRUE(Open());
  auto raw = Raw();
  ASSERT_TRUE(raw);
  std::vector<ArchiveRow> rows;
  std::string error;
  ASSERT_TRUE(
      raw->Query("SELECT a.amname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                 "JOIN pg_am a ON a.oid = c.relam JOIN pg_attribute t ON t.attrelid = i.indrelid "
                 "AND t.attnum = ANY (CAST(i.indkey AS int2[])) "
                 "WHERE i.indrelid = CAST('archive_entries' AS regclass) AND t.attname = 'serial'",
                 {}, rows, error))
      << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "btree");
}

// The line's figures read each entry of the boards a span cuts by its serial, and only these
// columns of it: the serial's index answers them alone, never the entries' own pages.
TEST_P(ArchiveMigrationsTest, TheSerialsIndexCarriesWhatTheCutBoardsRead) {
  ASSERT_TRUE(Open());
  auto raw = Raw();
  ASSERT_TRUE(raw);
  std::string error;
  if (Server()) {
    ASSERT_TRUE(raw->Exec("SET enable_seqscan = off", {}, error)) << error;
    ASSERT_TRUE(raw->Exec("SET enable_bitmapscan = off", {}, error)) << error;
  }
  std::vector<ArchiveRow> rows;
  ASSERT_TRUE(
      raw->Query(std::string(Server() ? "EXPLAIN" : "EXPLAIN QUERY PLAN") +
                     " SELECT serial, day, station, operator, verdict, time_utc, id FROM archive_entries "
                     "WHERE serial = 'SN-1' AND refers_to = 0 AND verdict IN ('ГОДЕН', 'НЕ ГОДЕН')",
                 {}, rows, error))
      << error;
  std::string plan;
  for (const ArchiveRow& row : rows) plan += row.back() + "\n";
  EXPECT_NE(plan.find(Server() ? "Index Only Scan using archive_entries_serial "
                               : "USING COVERING INDEX archive_entries_serial "),
            std::string::npos)
      << plan;
}

// A part of a serial still reaches the trigram index: with every other way of reading the entries
// priced out, the plan is the index's.
TEST_P(ArchiveMigrationsTest, APartOfASerialIsFoundThroughTheTrigramIndex) {
  if (!Server()) GTEST_SKIP() << "a server's trigram index";
  ASSERT_TRUE(Open());
  auto raw = Raw();
  ASSERT_TRUE(raw);
  std::string error;
  ASSERT_TRUE(raw->Exec("SET enable_seqscan = off", {}, error)) << error;
  ASSERT_TRUE(raw->Exec("SET enable_indexscan = off", {}, error)) << error;
  ASSERT_TRUE(raw->Exec("SET enable_indexonlyscan = off", {}, error)) << error;
  ArchiveFilter filter;
  filter.SerialPart = "Kb-0412";
  std::vector<ArchiveValue> params;
  const std::string where = ArchiveEntryCondition(filter, ArchiveDialect::Postgresql, {}, "", params);
  // EXPLAIN takes no parameters: the test's own values written in (no quote among them).
  std::string sql = "EXPLAIN SELECT id FROM archive_entries WHERE ";
  size_t next = 0;
  for (char c : where) {
    if (c != '?') {
      sql += c;
      continue;
    }
    ASSERT_LT(next, params.size());
    ASSERT_EQ(params[next].Text.find('\''), std::string::npos);
    sql += "'" + params[next++].Text + "'";
  }
  std::vector<ArchiveRow> rows;
  ASSERT_TRUE(raw->Query(sql, {}, rows, error)) << error;
  std::string plan;
  for (const ArchiveRow& row : rows) plan += row[0] + "\n";
  EXPECT_NE(plan.find("archive_entries_serial_part"), std::string::npos) << plan;
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveMigrationsTest,
                         testing::Values(Backend::Sqlite, Backend::Postgresql), BackendName);

}  // namespace
