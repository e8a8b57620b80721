// A line's server that goes away: entries wait in the station's spool and reach the server in
// order and exactly once when it is back.
#include <chrono>
#include <fstream>
#include <set>

#include "archive_backends.h"
#include "platform/archive/server_archive.h"
#include "platform/archive/spool.h"
#include "processes_at_once.h"
#include "tests/support/pg_test_server.h"

namespace {

class ArchiveSpoolTest : public ArchiveTest {
 protected:
  void TearDown() override {
    SetArchiveServerWait(std::chrono::seconds(10));
    std::string error;
    // A failed case must not leave the shared server stopped for the rest.
    PgTestServer::Shared().Start(error);
    ArchiveTest::TearDown();
  }
  void StopServer() {
    std::string error;
    ASSERT_TRUE(PgTestServer::Shared().Stop(error)) << error;
  }
  void StartServer() {
    std::string error;
    ASSERT_TRUE(PgTestServer::Shared().Start(error)) << error;
  }
  int Waiting() {
    std::string error;
    auto spool = ArchiveSpool::Open(spool_, error);
    EXPECT_TRUE(spool) << error;
    return spool ? spool->Waiting(error) : -1;
  }
  // The message the entry was spooled with.
  std::string ExpectSpooled(Archive& archive, ArchiveEntry& entry) {
    std::string error;
    EXPECT_EQ(archive.Add(entry, error), ArchiveWrite::Spooled) << error;
    EXPECT_EQ(error.rfind(kArchiveSpooledMessage, 0), 0u) << error;
    EXPECT_NE(error.find(spool_), std::string::npos) << "the message names the spool: " << error;
    EXPECT_EQ(entry.Id, 0);
    return error;
  }
  // A connection of another program to the test's server.
  std::unique_ptr<ArchiveConnection> Raw() {
    std::string error;
    ArchiveServerAddress address;
    EXPECT_TRUE(ParseServerArchiveUrl(url_, address, error)) << error;
    auto connection = ArchiveConnection::OpenServer(address, error);
    EXPECT_TRUE(connection) << error;
    return connection;
  }
  // The server's entries, oldest number first.
  std::vector<ArchiveEntry> OnServer(Archive& archive) {
    std::string error;
    std::vector<ArchiveEntry> page = archive.Page({}, 0, 1000, error);
    EXPECT_EQ(error, "");
    std::sort(page.begin(), page.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.Id < b.Id; });
    return page;
  }
  std::vector<std::string> Serials(const std::vector<ArchiveEntry>& entries) {
    std::vector<std::string> serials;
    for (const ArchiveEntry& e : entries) serials.push_back(e.Serial);
    return serials;
  }
};

ArchiveEntry Numbered(int n) {
  return SampleEntry("S-" + std::to_string(n), "ГОДЕН",
                     "2026-08-01T10:00:" + std::to_string(10 + n) + "+03:00");
}

TEST_P(ArchiveSpoolTest, EntriesWaitWhileTheServerIsAwayAndArriveInOrderOnce) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  ArchiveEntry e1 = Numbered(1), e2 = Numbered(2), e3 = Numbered(3), e4 = Numbered(4), e5 = Numbered(5);
  e4.RunKey = e3.RunKey;  // a reprint of e3, made while both wait
  ASSERT_EQ(archive->Add(e1, error), ArchiveWrite::Stored) << error;

  StopServer();
  ExpectSpooled(*archive, e2);
  ExpectSpooled(*archive, e3);
  ExpectSpooled(*archive, e4);
  EXPECT_EQ(Waiting(), 3);
  // The journal's questions say why, and nothing breaks.
  ArchiveEntry got;
  EXPECT_FALSE(archive->Get(e1.Id, got, error));
  EXPECT_NE(error, "");
  EXPECT_TRUE(archive->Page({}, 0, 10, error).empty());
  EXPECT_NE(error, "");

  StartServer();
  ASSERT_EQ(archive->Add(e5, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(Waiting(), 0);
  std::vector<ArchiveEntry> stored = OnServer(*archive);
  EXPECT_EQ(Serials(stored), (std::vector<std::string>{"S-1", "S-2", "S-3", "S-4", "S-5"}));
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored[3].RefersTo, stored[2].Id);  // the reprint found its run's first entry on the server
  const std::vector<ArchiveEntry> made_in_order = {e1, e2, e3, e4, e5};
  for (size_t i = 0; i < stored.size(); ++i) {
    ASSERT_TRUE(archive->Get(stored[i].Id, got, error)) << error;
    const ArchiveEntry& made = made_in_order[i];
    EXPECT_EQ(got.Uid, made.Uid);
    ExpectSameDocument(made.Document, got.Document);
    ExpectSameDocument(made.Identity, got.Identity);  // the spool keeps the identity too
  }
}

TEST_P(ArchiveSpoolTest, WaitingEntriesAreSentWhenTheArchiveIsNextOpened) {
  std::string error;
  ArchiveEntry e1 = Numbered(1), e2 = Numbered(2);
  {
    auto archive = Open();
    ASSERT_TRUE(archive);
    StopServer();
    ExpectSpooled(*archive, e1);
    // A server away is no answer: an entry asked for is never said to be missing.
    ArchiveEntry got;
    EXPECT_EQ(archive->Find(1, got, error), ArchiveLookup::Failed);
    EXPECT_NE(error, "");
  }
  {
    // Opened while the server is still away: no error, the entry keeps waiting.
    auto archive = OpenOrError(error);
    ASSERT_TRUE(archive) << error;
    ExpectSpooled(*archive, e2);
  }
  EXPECT_EQ(Waiting(), 2);
  StartServer();
  auto archive = Open();
  ASSERT_TRUE(archive);
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(Serials(OnServer(*archive)), (std::vector<std::string>{"S-1", "S-2"}));
}

TEST_P(ArchiveSpoolTest, AnEntrySentBeforeTheSenderDiedIsNotStoredTwice) {
  std::string error;
  ArchiveEntry e1 = Numbered(1), e2 = Numbered(2);
  auto archive = Open();
  ASSERT_TRUE(archive);
  StopServer();
  ExpectSpooled(*archive, e1);
  StartServer();
  // As if a process had sent e1 and died before taking it out of the spool: the server has it.
  auto other = OpenArchive(url_, folder_ + "/other-spool.sqlite3", error);
  ASSERT_TRUE(other) << error;
  ArchiveEntry sent = e1;
  ASSERT_EQ(other->Add(sent, error), ArchiveWrite::Stored) << error;

  ASSERT_EQ(archive->Add(e2, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(Waiting(), 0);
  std::vector<ArchiveEntry> stored = OnServer(*archive);
  EXPECT_EQ(Serials(stored), (std::vector<std::string>{"S-1", "S-2"}));
  EXPECT_EQ(stored[0].Id, sent.Id);
}

TEST_P(ArchiveSpoolTest, AnEntryBehindALockedTableWaitsInTheSpoolWithinTheBoundAndLaterGoesInOrder) {
  SetArchiveServerWait(std::chrono::seconds(1));
  std::string error;
  ArchiveEntry e1 = Numbered(1), e2 = Numbered(2), e3 = Numbered(3), e4 = Numbered(4), e5 = Numbered(5);
  auto archive = Open();
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->Add(e1, error), ArchiveWrite::Stored) << error;
  StopServer();
  ExpectSpooled(*archive, e2);
  StartServer();

  // Another program holds the entries' table; the server ends its session after a few idle
  // seconds, so a station that waits without a bound gets through, late.
  auto locker = Raw();
  ASSERT_TRUE(locker);
  ASSERT_TRUE(locker->Exec("SET idle_in_transaction_session_timeout = '8s'", {}, error)) << error;
  ASSERT_TRUE(locker->Begin(error)) << error;
  ASSERT_TRUE(locker->Exec("LOCK TABLE archive_entries IN ACCESS EXCLUSIVE MODE", {}, error)) << error;
  const auto started = std::chrono::steady_clock::now();
  // The waiting e2 is sent first and not taken in time: it stays first, and e3 waits behind it.
  const std::string why = ExpectSpooled(*archive, e3);
  EXPECT_NE(why.find(" 1 с ("), std::string::npos) << "the reason names the bound: " << why;
  {
    // A station that opens the archive now is not held up either.
    auto other = OpenOrError(error);
    ASSERT_TRUE(other) << error;
    ExpectSpooled(*other, e4);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(Waiting(), 3);
  locker->Rollback();

  ASSERT_EQ(archive->Add(e5, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(Serials(OnServer(*archive)), (std::vector<std::string>{"S-1", "S-2", "S-3", "S-4", "S-5"}));
}

TEST_P(ArchiveSpoolTest, AnEntryGoesStraightToTheServerWhenTheSpoolCannotBeOpened) {
  std::ofstream(folder_ + "/plain-file") << "not a folder";
  std::ofstream(folder_ + "/damaged.sqlite3") << std::string(4096, 'x');
  for (const std::string& spool : {folder_ + "/damaged.sqlite3", folder_ + "/plain-file/spool.sqlite3"}) {
    SCOPED_TRACE(spool);
    std::string error;
    auto archive = OpenArchive(url_, spool, error);
    ASSERT_TRUE(archive) << error;
    ArchiveEntry entry = Numbered(1);
    EXPECT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
    EXPECT_GT(entry.Id, 0);
    StopServer();
    ArchiveEntry away = Numbered(2);
    EXPECT_EQ(archive->Add(away, error), ArchiveWrite::Failed);
    EXPECT_NE(error.find(spool), std::string::npos) << "the message names the spool: " << error;
    StartServer();
  }
}

// Runs that end at once while the server is away make the station's spool together.
TEST_P(ArchiveSpoolTest, EightProcessesSpoolingAtOnceIntoANewSpoolLoseNothing) {
  constexpr int kProcesses = 8, kEach = 3;
  ASSERT_TRUE(Open());
  StopServer();
  vProcesses_At_Once(kProcesses, [&](int who) {
    for (int i = 0; i < kEach; ++i) {
      std::string why;
      auto archive = OpenOrError(why);
      if (!archive) {
        std::fprintf(stderr, "process %d, entry %d: not opened: %s\n", who, i, why.c_str());
        return 10;
      }
      ArchiveEntry entry = SampleEntry("S-" + std::to_string(who) + "-" + std::to_string(i), "ГОДЕН",
                                       "2026-08-01T10:00:00+03:00");
      if (archive->Add(entry, why) != ArchiveWrite::Spooled) {
        std::fprintf(stderr, "process %d, entry %d: %s\n", who, i, why.c_str());
        return 11;
      }
    }
    return 0;
  });
  EXPECT_EQ(Waiting(), kProcesses * kEach);
  StartServer();
  auto archive = Open();
  ASSERT_TRUE(archive);
  EXPECT_EQ(Waiting(), 0);
  const std::vector<std::string> serials = Serials(OnServer(*archive));
  EXPECT_EQ(std::set<std::string>(serials.begin(), serials.end()).size(),
            static_cast<size_t>(kProcesses * kEach));
  EXPECT_EQ(serials.size(), static_cast<size_t>(kProcesses * kEach));
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveSpoolTest, testing::Values(Backend::Postgresql), BackendName);

}  // namespace
