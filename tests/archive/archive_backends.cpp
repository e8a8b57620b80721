/*
 * Prepares a place for the archive under test, opens it through OpenArchive or a bare
 * ArchiveConnection, and builds and compares sample entries. SetUp has to settle url_ first:
 * OpenOrError and Raw read it, and Server() decides whether it is a file path or a server
 * database. ArchiveTest leaves opening to the test body, while ServerArchiveTest opens archive_ in
 * its SetUp. Open and Raw record a failure but still return the null pointer, so a test checks it
 * before use.
 */
#include "archive_backends.h"

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/support/pg_test_server.h"

// Googletest appends this to the test's name, so it must differ per backend and hold no spaces or
// dashes.
std::string BackendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
}

// mkdtemp writes the chosen name over the X's, hence a writable array. Failure gives an empty
// string, which callers must check.
std::string MakeTempFolder() {
  char folder[] = "/tmp/kivmar-archive-test-XXXXXX";
  return mkdtemp(folder) ? folder : "";
}

void EndListeningSessions(const std::string& url) {
  std::string error;
  ArchiveServerAddress address;
  ASSERT_TRUE(ParseServerArchiveUrl(url, address, error)) << error;
  auto raw = ArchiveConnection::OpenServer(address, error);
  ASSERT_TRUE(raw) << error;
  std::vector<ArchiveRow> rows;
  // current_database() spares the sessions of other databases on the shared server. The pattern is
  // anchored at the start, so this session, whose own text begins with SELECT, does not end
  // itself.
  ASSERT_TRUE(
      raw->Query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                 "WHERE datname = current_database() AND query LIKE ?",
                 {std::string("LISTEN %")}, rows, error))
      << error;
  ASSERT_EQ(rows.size(), 1u);
}

void ServerArchiveTest::SetUp() {
  std::string error;
  url_ = PgTestServer::Shared().NewDatabase(error);
  ASSERT_FALSE(url_.empty()) << error;
  archive_ = OpenArchive(url_, "", error);
  ASSERT_TRUE(archive_) << error;
}

int64_t ServerArchiveTest::File(const std::string& serial, const std::string& time) {
  ArchiveEntry entry = SampleEntry(serial, "ГОДЕН", time);
  std::string error;
  EXPECT_EQ(archive_->Add(entry, error), ArchiveWrite::Stored) << error;
  return entry.Id;
}

void ArchiveTest::SetUp() {
  folder_ = MakeTempFolder();
  ASSERT_FALSE(folder_.empty());
  spool_ = folder_ + "/spool.sqlite3";
  if (!Server()) {
    // Only the path is chosen here, so a test can build an older archive through Raw before Open
    // sees it.
    url_ = folder_ + "/archive.sqlite3";
    return;
  }
  std::string error;
  url_ = PgTestServer::Shared().NewDatabase(error);
  ASSERT_FALSE(url_.empty()) << error;
}

void ArchiveTest::TearDown() {
  std::error_code ec;
  // TearDown runs after a failed SetUp too, so folder_ may be empty; the error_code overload
  // reports a failed removal without throwing.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::unique_ptr<Archive> ArchiveTest::OpenOrError(std::string& error) {
  return OpenArchive(url_, Server() ? spool_ : std::string(), error);
}

std::unique_ptr<Archive> ArchiveTest::Open() {
  std::string error;
  auto archive = OpenOrError(error);
  EXPECT_TRUE(archive) << error;
  EXPECT_EQ(error, "");
  return archive;
}

ArchiveEntry SampleEntry(const std::string& serial, const std::string& verdict, const std::string& time) {
  ArchiveEntry entry;
  entry.Uid = NewArchiveUid();
  entry.Time = time;
  entry.Serial = serial;
  entry.Operator = "Иванова";
  entry.Station = "Участок 3";
  entry.Board = "PCI-1713 BoardID=0";
  entry.Verdict = verdict;
  entry.Judgement = verdict == "ИМИТАЦИЯ" ? "ГОДЕН" : verdict;
  // Only this verdict fills the failure lists, so a round trip meant to cover them needs it.
  if (verdict == "НЕ ГОДЕН") {
    entry.Reasons = {"канал 5: Uразбр. макс.", "канал 17: Uср. мин."};
    entry.FailedChannels = {5, 17};
    entry.FailedTolerances = {"Uразбр. макс.", "Uср. мин."};
  }
  // A fresh key per call makes two samples separate runs; a reprint has to copy the key.
  entry.RunKey = NewArchiveUid();
  entry.Files = {"/home/tech/Записи/" + serial + ".csv", "/home/tech/Записи/" + serial + ".pdf"};
  entry.Document = "{\"serial\": \"" + serial + "\", \"channels\": [1.25, 2.5]}";
  entry.Identity =
      R"({"board":"PCI-1713 BoardID=0","simulated":false,"station":"Участок 3","end_unix":1767225600})";
  return entry;
}

void ExpectSameEntry(const ArchiveEntry& expected, const ArchiveEntry& actual, bool with_document) {
  EXPECT_EQ(actual.Id, expected.Id);
  EXPECT_EQ(actual.Uid, expected.Uid);
  EXPECT_EQ(actual.Time, expected.Time);
  EXPECT_EQ(actual.Serial, expected.Serial);
  EXPECT_EQ(actual.Operator, expected.Operator);
  EXPECT_EQ(actual.Station, expected.Station);
  EXPECT_EQ(actual.Board, expected.Board);
  EXPECT_EQ(actual.Verdict, expected.Verdict);
  EXPECT_EQ(actual.Judgement, expected.Judgement);
  EXPECT_EQ(actual.Reasons, expected.Reasons);
  EXPECT_EQ(actual.FailedChannels, expected.FailedChannels);
  EXPECT_EQ(actual.FailedTolerances, expected.FailedTolerances);
  EXPECT_EQ(actual.RunKey, expected.RunKey);
  EXPECT_EQ(actual.RefersTo, expected.RefersTo);
  EXPECT_EQ(actual.Files, expected.Files);
  ExpectSameDocument(expected.Identity, actual.Identity);  // a server gives back its own JSON text
  if (with_document)
    ExpectSameDocument(expected.Document, actual.Document);
  else
    EXPECT_EQ(actual.Document, "");
}

void ExpectSameDocument(const std::string& expected, const std::string& actual) {
  // With exceptions off, text that is not JSON parses to a discarded value and must then match
  // byte for byte. Parsed objects compare without regard to key order: {"a":1,"b":2} equals
  // {"b":2,"a":1}.
  const nlohmann::json written = nlohmann::json::parse(expected, nullptr, false);
  if (written.is_discarded()) {
    EXPECT_EQ(actual, expected);
    return;
  }
  const nlohmann::json read = nlohmann::json::parse(actual, nullptr, false);
  EXPECT_FALSE(read.is_discarded()) << actual;
  EXPECT_EQ(read, written) << actual;
}

// Runs the TEST_P cases of ArchiveTest from the other test files as well; a fixture derived from
// it needs its own instantiation.
INSTANTIATE_TEST_SUITE_P(Archive, ArchiveTest, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);

std::unique_ptr<ArchiveConnection> ArchiveTest::Raw(int busy_ms) {
  std::string error;
  std::unique_ptr<ArchiveConnection> connection;
  if (Server()) {
    ArchiveServerAddress address;
    EXPECT_TRUE(ParseServerArchiveUrl(url_, address, error)) << error;
    connection = ArchiveConnection::OpenServer(address, error);
  } else {
    connection = ArchiveConnection::OpenSqlite(url_, busy_ms, error);
  }
  EXPECT_TRUE(connection) << error;
  return connection;
}
