// --journal --json takes each entry's run identity from what the archive keeps beside the entry,
// never opening its document, and lists exactly what the document's own identity gives; entries
// of an older archive get theirs from the upgrade where SQL can read the document, and the others
// still from their documents. Over SQLite and PostgreSQL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/batch/journal_print.h"
#include "app/journal_source.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/migrations.h"
#include "platform/archive/sql_connection.h"
#include "records/archive_record.h"
#include "tests/support/fake_archive.h"
#include "tests/support/pg_test_server.h"

namespace {

CommandLine JsonJournal() {
  const CommandLine line = ParseCommandLine({"--journal", "--json"});
  EXPECT_EQ(line.Error, "");
  return line;
}

// The archive as the listing asks it, counting the documents opened; when forgetful, the kept
// identities are withheld, so that every identity comes from its document.
class DocumentsCounted : public ForwardingArchive {
 public:
  DocumentsCounted(Archive& archive, bool forgetful) : ForwardingArchive(archive), forgetful_(forgetful) {}
  int Opened = 0;

  std::vector<ArchiveEntry> Page(const ArchiveFilter& filter, int offset, int limit,
                                 std::string& error) override {
    return Listed(ForwardingArchive::Page(filter, offset, limit, error));
  }
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter& filter, const ArchiveKey& key, ArchiveSide side,
                                   int limit, std::string& error) override {
    return Listed(ForwardingArchive::PageAt(filter, key, side, limit, error));
  }
  ArchiveLookup Find(int64_t id, ArchiveEntry& entry, std::string& error) override {
    ++Opened;
    return ForwardingArchive::Find(id, entry, error);
  }

 private:
  std::vector<ArchiveEntry> Listed(std::vector<ArchiveEntry> entries) const {
    if (forgetful_)
      for (ArchiveEntry& e : entries) e.Identity.clear();
    return entries;
  }
  bool forgetful_;
};

enum class Backend { Sqlite, Postgresql };

class JournalIdentity : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kivmar-journal-identity-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    url_ = folder_ + "/archive.sqlite3";
    if (GetParam() == Backend::Postgresql) {
      std::string error;
      url_ = PgTestServer::Shared().NewDatabase(error);
      ASSERT_FALSE(url_.empty()) << error;
    }
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<Archive> Open() {
    std::string error;
    std::unique_ptr<Archive> archive = OpenArchive(url_, folder_ + "/spool.sqlite3", error);
    EXPECT_TRUE(archive) << error;
    return archive;
  }
  std::unique_ptr<ArchiveConnection> Raw() {
    std::string error;
    std::unique_ptr<ArchiveConnection> connection;
    if (GetParam() == Backend::Postgresql) {
      ArchiveServerAddress address;
      EXPECT_TRUE(ParseServerArchiveUrl(url_, address, error)) << error;
      connection = ArchiveConnection::OpenServer(address, error);
    } else {
      connection = ArchiveConnection::OpenSqlite(url_, 10000, error);
    }
    EXPECT_TRUE(connection) << error;
    return connection;
  }
  // The listing as printed with the kept identities (forgetful false) or from the documents
  // alone, and how many documents it opened.
  std::string Listing(Archive& archive, bool forgetful, int& opened) {
    DocumentsCounted counted(archive, forgetful);
    std::ostringstream out, err;
    EXPECT_EQ(iJournal_Entries_Print(counted, JsonJournal(), out, err, 4), JOURNAL_PRINTED) << err.str();
    opened = counted.Opened;
    return out.str();
  }

  std::string folder_, url_;
};

// Runs of every kind of identity: text of other scripts and with a control character, text that
// is no UTF-8, no device file, simulated, a large end second.
std::vector<RunResult> Runs() {
  std::vector<RunResult> runs;
  for (int i = 0; i < 6; ++i) {
    RunResult r;
    r.Identity = {
        i % 2 ? "PCI-1713U BoardID=" + std::to_string(i) : "Плата \"№\" " + std::to_string(i),
        i,
        i == 3 ? "comedi\x01 \\ \xff\xfe" : "comedi: PCI-1713 через /dev/comedi" + std::to_string(i),
        i == 4,
        i == 2 ? "" : "/dev/comedi" + std::to_string(i),
        "1.4." + std::to_string(i),
        "st-0" + std::to_string(i),
        "2026-12-1" + std::to_string(i) + "T10:00:00+03:00",
        "2026-12-1" + std::to_string(i) + "T10:05:00+03:00",
        int64_t{4102444800} + i};
    r.Serial = "SN-" + std::to_string(i);
    r.Operator = "Петров";
    r.RunKey = NewArchiveUid();
    r.Verdict = r.Judgement = i == 4 ? "ИМИТАЦИЯ" : "ГОДЕН";
    runs.push_back(r);
  }
  return runs;
}

TEST_P(JournalIdentity, TheKeptIdentityListsAsTheDocumentsOwnWithoutOpeningIt) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  for (const RunResult& run : Runs()) {
    ArchiveEntry entry = Archive_Entry_Of(run);
    ASSERT_FALSE(entry.Identity.empty());
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  }
  int opened = 0;
  const std::string kept = Listing(*archive, false, opened);
  EXPECT_EQ(opened, 0) << "documents opened for their identities";
  const std::string read = Listing(*archive, true, opened);
  EXPECT_EQ(opened, 6);
  EXPECT_EQ(kept, read);
  EXPECT_NE(kept.find("\"device_file\": null"), std::string::npos) << kept;
}

// Documents as an older program filed them, before the archive kept identities: each one lists
// the identity its document gives, most without their documents opened.
TEST_P(JournalIdentity, TheUpgradeKeepsTheIdentitiesOfOlderEntries) {
  const bool server = GetParam() == Backend::Postgresql;
  ArchiveEntry real = Archive_Entry_Of(Runs()[1]);
  const std::vector<std::string> documents = {
      real.Document,
      R"({"format": "kivmar-run/1", "serial": "SN"})",
      R"({"rates": {"identity": {"board": "no"}}, "identity": {"board": "B", "list": [1, {"x": 2}], "n": 2}})",
      R"({"identity": "B"})",
      R"({"identity": {"board": "B", "device_num)",
      R"({"identit\u0079": {"board": "escaped"}})",
      R"([{"identity": {"board": "in an array"}}])",
      R"({"identity": {"board": "twice", "board": "again"}, "identity": {"board": "second"}})",
  };
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 5)) << error;
    for (size_t i = 0; i < documents.size(); ++i) {
      std::vector<ArchiveRow> rows;
      ASSERT_TRUE(
          raw->Query("INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, "
                     "board, verdict, reasons, failed_channels, failed_tolerances, run_key, refers_to, "
                     "files, judgement) VALUES (?, ?, ?, '2026-05-01', 'SN-OLD', 'И', 'st', 'b', "
                     "'ГОДЕН', '[]', '[]', '[]', ?, 0, '[]', 'ГОДЕН') RETURNING id",
                     {"old" + std::to_string(i), "2026-05-01T10:00:0" + std::to_string(i) + "+03:00",
                      int64_t{1777618800} + static_cast<int64_t>(i), "run" + std::to_string(i)},
                     rows, error))
          << error;
      const std::string insert = server ? "INSERT INTO archive_documents (entry_id, document) VALUES (?, "
                                          "archive_document_jsonb(?))"
                                        : "INSERT INTO archive_documents (entry_id, document) VALUES (?, ?)";
      ASSERT_TRUE(raw->Exec(insert, {ArchiveNumber(rows[0][0]), documents[i]}, error)) << error;
    }
  }
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  const std::vector<ArchiveEntry> entries = archive->Page({}, 0, 100, error);
  ASSERT_EQ(entries.size(), documents.size()) << error;
  // Newest first: the real document's entry is the oldest, the one without identity next.
  EXPECT_NE(entries.back().Identity.find("\"program_version\""), std::string::npos)
      << entries.back().Identity;
  EXPECT_EQ(entries[entries.size() - 2].Identity, "null");
  int opened = 0;
  const std::string kept = Listing(*archive, false, opened);
  EXPECT_LE(opened, 4) << "documents opened for their identities";
  int read_opened = 0;
  EXPECT_EQ(kept, Listing(*archive, true, read_opened));
  EXPECT_EQ(read_opened, static_cast<int>(documents.size()));
}

// An identity the archive keeps that reads as no object is no answer: the document tells.
TEST_P(JournalIdentity, AKeptIdentityThatIsNoObjectLeavesItToTheDocument) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  for (const char* kept : {"", "5", "[1]", "{\"board\": "}) {
    ArchiveEntry entry = Archive_Entry_Of(Runs()[1]);
    entry.Identity = kept;
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  }
  int opened = 0;
  const std::string kept = Listing(*archive, false, opened);
  EXPECT_EQ(opened, 4);
  EXPECT_EQ(kept, Listing(*archive, true, opened));
  EXPECT_NE(kept.find("\"board\": \"PCI-1713U BoardID=1\""), std::string::npos) << kept;
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, JournalIdentity, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const testing::TestParamInfo<Backend>& info) {
                           return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
                         });

}  // namespace
