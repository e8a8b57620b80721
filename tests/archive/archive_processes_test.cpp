// Several processes on one archive, and a process killed while it writes.
#include <signal.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "archive_backends.h"
#include "processes_at_once.h"
#include "tests/support/pg_test_server.h"

namespace {

// An entry whose every part follows from its serial, so a reader can tell a whole one.
ArchiveEntry Derived(const std::string& serial, int n) {
  // The verdict goes by n modulo 3: 0, 3 and 6 are passes, and the numbers between them are
  // failures with channels and tolerances of their own.
  ArchiveEntry entry = SampleEntry(serial, n % 3 == 0 ? "ГОДЕН" : "НЕ ГОДЕН", "2026-07-01T12:00:00+03:00");
  entry.Time = "2026-07-01T12:" + std::string(n % 60 < 10 ? "0" : "") + std::to_string(n % 60) + ":00+03:00";
  if (entry.Verdict == "НЕ ГОДЕН") {
    // The offsets 0, 5 and 11 keep the three channels distinct and within 0 to 31, also where they
    // wrap: n = 30 gives 30, 3 and 9.
    entry.FailedChannels = {n % 32, (n + 5) % 32, (n + 11) % 32};
    entry.FailedTolerances = {"Uср. макс.", "Uразбр. макс."};
  }
  // The length varies with n, so a cut document or a neighbour's does not match: n = 10 gives
  // 20003 letters, n = 11 gives 20004.
  entry.Document =
      "{\"serial\": \"" + serial + "\", \"samples\": \"" + std::string(20000 + n % 7, 'x') + "\"}";
  return entry;
}

// Takes n back from the digits after the serial's last dash ("K-100007" gives 100007), builds the
// entry anew with Derived and compares. A serial without such a number makes stoi throw.
void ExpectWhole(const ArchiveEntry& got) {
  int n = std::stoi(got.Serial.substr(got.Serial.rfind('-') + 1));
  ArchiveEntry expected = Derived(got.Serial, n);
  EXPECT_EQ(got.Time, expected.Time);
  EXPECT_EQ(got.Verdict, expected.Verdict);
  EXPECT_EQ(got.FailedChannels, expected.FailedChannels);
  EXPECT_EQ(got.FailedTolerances, expected.FailedTolerances);
  SCOPED_TRACE(got.Serial);
  ExpectSameDocument(expected.Document, got.Document);
}

using ArchiveProcessesTest = ArchiveTest;

TEST_P(ArchiveProcessesTest, TwoProcessesWritingAtOnceLoseNothing) {
  ASSERT_TRUE(Open());  // the schema is there before the writers start, as on a line
  constexpr int kEach = 200;
  auto writer = [&](int who) {
    // who is captured by value because the returned lambda outlives the call that made it.
    return [&, who] {
      std::string error;
      auto archive = OpenOrError(error);
      if (!archive) return 10;
      int64_t last = 0;
      for (int i = 0; i < kEach; ++i) {
        ArchiveEntry entry = SampleEntry("P" + std::to_string(who) + "-" + std::to_string(i), "ГОДЕН",
                                         "2026-07-01T12:00:00+03:00");
        entry.Document = "{}";
        if (archive->Add(entry, error) != ArchiveWrite::Stored) {
          std::fprintf(stderr, "writer %d, entry %d: %s\n", who, i, error.c_str());
          return 11;
        }
        // Numbers need only grow, not follow one another, since the other writer takes some in
        // between: 1, 3, 4 passes and 3, 3 does not.
        if (entry.Id <= last) return 12;  // a process's own entries in its own order
        last = entry.Id;
      }
      return 0;
    };
  };
  vProcesses_At_Once(2, [&](int who) { return writer(who)(); });
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  EXPECT_EQ(archive->Count({}, error), 2 * kEach) << error;
  std::set<int64_t> ids;
  std::set<std::string> serials;
  // The limit of 2000 is well above the 400 expected, so extra entries would be listed too and not
  // cut off.
  for (const ArchiveEntry& e : archive->Page({}, 0, 10 * kEach, error)) {
    ids.insert(e.Id);
    serials.insert(e.Serial);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kEach));
  EXPECT_EQ(serials.size(), static_cast<size_t>(2 * kEach));
}

TEST_P(ArchiveProcessesTest, AProcessKilledWhileWritingLeavesOnlyWholeEntries) {
  ASSERT_TRUE(Open());
  std::random_device seed_source;
  // The seed is put in the trace so that a failing run's delays can be drawn again; where the kill
  // lands still depends on timing.
  const unsigned seed = seed_source();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // next is the first number of a round's writer (0, 100000, 200000), before the count of entries
  // the previous round left.
  int next = 0, before = 0;
  for (int round = 0; round < 3; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Text still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      std::string error;
      auto archive = OpenOrError(error);
      if (!archive) _exit(10);
      // The loop has no end of its own: the child leaves by the parent's kill, or by _exit on a
      // failure, which keeps it from running on into the parent's part of the test.
      for (int n = next;; ++n) {
        ArchiveEntry entry = Derived("K-" + std::to_string(n), n);
        if (archive->Add(entry, error) != ArchiveWrite::Stored) _exit(11);
        // One byte after the first stored entry lets the parent go on, so the kill never comes
        // before something was filed.
        if (n == next && write(ready[1], "r", 1) != 1) _exit(12);
      }
    }
    // While the parent held this end open, a child that died early would leave the read below
    // waiting for ever; with it closed the read returns 0 and the assertion fails.
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer stored nothing";
    close(ready[0]);
    // A delay of 0 to 300 ms lets the kill fall at a different point of the writing each round.
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300000)(random)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child that left with its own code, 10 to 12, was not killed while writing, so the round
    // would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

    auto archive = Open();
    ASSERT_TRUE(archive);
    std::string error;
    const int count = archive->Count({}, error);
    // The byte from the pipe vouches for at least one new entry, so the count must have grown.
    ASSERT_GT(count, before) << error;
    before = count;
    std::map<int, int> channels;
    for (const ArchiveEntry& listed : archive->Page({}, 0, count, error)) {
      ArchiveEntry got;
      ASSERT_TRUE(archive->Get(listed.Id, got, error)) << error;
      ExpectWhole(got);
      // Counts the failed channels of first entries only, from the entries themselves, to set
      // against the archive's figures: n = 1 adds one each to channels 1, 6 and 12.
      if (got.RefersTo == 0 && got.Verdict == "НЕ ГОДЕН")
        for (int c : got.FailedChannels) ++channels[c];
    }
    // The failures' own rows came with their entries, no more and no fewer.
    ArchiveFigures figures = archive->Figures({}, kCountedVerdicts, error);
    // As a map the figures compare by channel, whatever order they came in.
    std::map<int, int> counted(figures.ChannelFailures.begin(), figures.ChannelFailures.end());
    EXPECT_EQ(counted, channels);
    // Numbers of the next round's writer never meet this round's.
    next += 100000;
  }
}

// Runs that end at once on a line: each process opens the archive for each of its entries, as a
// batch run does, on an archive nobody opened before and with no spool file yet.
TEST_P(ArchiveProcessesTest, EightProcessesOnAFreshArchiveStoreEveryEntryOnce) {
  constexpr int kProcesses = 8, kEach = 3, kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string error;
    const std::string url = Server() ? PgTestServer::Shared().NewDatabase(error)
                                     : folder_ + "/round-" + std::to_string(round) + ".sqlite3";
    ASSERT_FALSE(url.empty()) << error;
    const std::string spool = folder_ + "/spool-" + std::to_string(round) + ".sqlite3";
    vProcesses_At_Once(kProcesses, [&](int who) {
      for (int i = 0; i < kEach; ++i) {
        std::string why;
        // Opened anew on each pass and closed at its end, so the processes compete in creating the
        // schema as well as in writing.
        auto archive = OpenArchive(url, Server() ? spool : std::string(), why);
        if (!archive) {
          std::fprintf(stderr, "process %d, entry %d: not opened: %s\n", who, i, why.c_str());
          return 10;
        }
        ArchiveEntry entry =
            SampleEntry("R" + std::to_string(round) + "-P" + std::to_string(who) + "-" + std::to_string(i),
                        "ГОДЕН", "2026-07-01T12:00:00+03:00");
        // The server is up: nothing may wait in the spool, let alone be lost.
        if (const ArchiveWrite written = archive->Add(entry, why); written != ArchiveWrite::Stored) {
          // The codes tell an entry left in the spool (11) from one not taken at all (12).
          std::fprintf(stderr, "process %d, entry %d: %s\n", who, i, why.c_str());
          return written == ArchiveWrite::Spooled ? 11 : 12;
        }
      }
      return 0;
    });
    auto archive = OpenArchive(url, Server() ? spool : std::string(), error);
    ASSERT_TRUE(archive) << error;
    std::set<std::string> serials;
    for (const ArchiveEntry& e : archive->Page({}, 0, 10 * kProcesses * kEach, error)) {
      // insert reports false for a serial already seen, which names the very entry that was stored
      // twice.
      EXPECT_TRUE(serials.insert(e.Serial).second) << e.Serial << " stored twice";
    }
    // Page hands back only a list, so a failed read is told from a short one by the error text.
    EXPECT_EQ(error, "");
    EXPECT_EQ(serials.size(), static_cast<size_t>(kProcesses * kEach));
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveProcessesTest, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);

}  // namespace
