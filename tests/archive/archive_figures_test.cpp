// The journal's figures over a small archive worked out by hand.
#include "archive_backends.h"

namespace {

struct Made {
  const char* serial;
  const char* verdict;
  const char* time;
  std::vector<int> channels;
  std::vector<std::string> tolerances;
};

class ArchiveFiguresTest : public ArchiveTest {
 protected:
  void Fill(Archive& archive) {
    // In the order added; times say which entry of a board is its earliest and latest.
    const Made made[] = {
        // SN-1: the later entry (ГОДЕН) added first, so order by time, not by number.
        {"SN-1", "ГОДЕН", "2026-05-01T10:00:00+03:00", {}, {}},
        {"SN-1", "НЕ ГОДЕН", "2026-05-01T09:00:00+03:00", {3, 7}, {"Uср. макс.", "Uразбр. макс."}},
        {"SN-2", "ГОДЕН", "2026-05-02T09:00:00+03:00", {}, {}},
        {"SN-3", "НЕ ГОДЕН", "2026-05-03T09:00:00+03:00", {3}, {"Uср. макс."}},
        {"SN-3", "НЕ ГОДЕН", "2026-05-03T10:00:00+03:00", {3, 12}, {"Uср. макс.", "Uср. мин."}},
        {"SN-4", "ИМИТАЦИЯ", "2026-05-04T09:00:00+03:00", {1}, {"Uср. мин."}},
        {"SN-5", "ГОДЕН", "2026-05-05T09:00:00+03:00", {}, {}},
        {"SN-5", "НЕ ГОДЕН", "2026-05-05T10:00:00+03:00", {7}, {"Uразбр. макс."}},
    };
    std::string error;
    for (const Made& m : made) {
      ArchiveEntry entry = SampleEntry(m.serial, m.verdict, m.time);
      entry.FailedChannels = m.channels;
      entry.FailedTolerances = m.tolerances;
      ASSERT_EQ(archive.Add(entry, error), ArchiveWrite::Stored) << error;
      if (std::string(m.serial) == "SN-1" && std::string(m.verdict) == "НЕ ГОДЕН") sn1_failed_ = entry;
    }
    // A reprint of SN-1's failed report: listed, never counted (its failures would change the Pareto).
    ArchiveEntry reprint = sn1_failed_;
    reprint.Uid = NewArchiveUid();
    reprint.Time = "2026-05-06T09:00:00+03:00";
    ASSERT_EQ(archive.Add(reprint, error), ArchiveWrite::Stored) << error;
    ASSERT_EQ(reprint.RefersTo, sn1_failed_.Id);
  }
  ArchiveEntry sn1_failed_;
};

TEST_P(ArchiveFiguresTest, YieldAndParetoCountBoardsAsDefined) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  Fill(*archive);
  std::string error;
  using Channels = std::vector<std::pair<int, int>>;
  using Tolerances = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* name;
    ArchiveFilter filter;
    int boards, good, not_good;
    double yield;
    Channels channels;
    Tolerances tolerances;
    int listed;
  };
  const Case cases[] = {
      // SN-1 good (latest ГОДЕН) but not first pass; SN-2 good, first pass; SN-3 not good; SN-5
      // first pass but not good now; SN-4 simulated: not a board.
      {"everything",
       {},
       4,
       2,
       2,
       50.0,
       {{3, 3}, {7, 2}, {12, 1}},
       {{"Uср. макс.", 3}, {"Uразбр. макс.", 2}, {"Uср. мин.", 1}},
       9},
      {"one board", {"SN-5", "", "", "", "", ""}, 1, 0, 1, 100.0, {{7, 1}}, {{"Uразбр. макс.", 1}}, 2},
      {"verdict НЕ ГОДЕН only",
       {"", "", "НЕ ГОДЕН", "", "", ""},
       3,
       0,
       3,
       0.0,
       {{3, 3}, {7, 2}, {12, 1}},
       {{"Uср. макс.", 3}, {"Uразбр. макс.", 2}, {"Uср. мин.", 1}},
       5},
      {"from 3 May",
       {"", "", "", "2026-05-03", "", ""},
       2,
       0,
       2,
       50.0,
       {{3, 2}, {7, 1}, {12, 1}},
       {{"Uср. макс.", 2}, {"Uразбр. макс.", 1}, {"Uср. мин.", 1}},
       6},
      {"only the simulated board", {"SN-4", "", "", "", "", ""}, 0, 0, 0, 0.0, {}, {}, 1},
      {"nothing", {"no such", "", "", "", "", ""}, 0, 0, 0, 0.0, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveFigures f = archive->Figures(c.filter, kCountedVerdicts, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(f.Boards, c.boards);
    EXPECT_EQ(f.Good, c.good);
    EXPECT_EQ(f.NotGood, c.not_good);
    EXPECT_DOUBLE_EQ(f.FirstPassYieldPercent, c.yield);
    EXPECT_EQ(f.ChannelFailures, c.channels);
    EXPECT_EQ(f.ToleranceFailures, c.tolerances);
    EXPECT_EQ(archive->Count(c.filter, error), c.listed);
  }
}

// The archive counts the verdicts its caller names, whatever they are; it knows none of its own.
TEST_P(ArchiveFiguresTest, TheFiguresCountTheVerdictsTheCallerNames) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  Fill(*archive);
  std::string error;
  // ИМИТАЦИЯ counted as good: SN-4 is a board, good at its first pass; SN-1, SN-3 and SN-5 are
  // judged by their НЕ ГОДЕН entries alone; SN-2 is not counted.
  ArchiveFigures f = archive->Figures({}, {"ИМИТАЦИЯ", "НЕ ГОДЕН"}, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(f.Boards, 4);
  EXPECT_EQ(f.Good, 1);
  EXPECT_EQ(f.NotGood, 3);
  EXPECT_DOUBLE_EQ(f.FirstPassYieldPercent, 25.0);
  EXPECT_EQ(f.ChannelFailures, (std::vector<std::pair<int, int>>{{3, 3}, {7, 2}, {12, 1}}));
  EXPECT_EQ(f.ToleranceFailures, (std::vector<std::pair<std::string, int>>{
                                     {"Uср. макс.", 3}, {"Uразбр. макс.", 2}, {"Uср. мин.", 1}}));
  // Verdicts no entry carries: nothing counts, everything is still listed.
  f = archive->Figures({}, {"PASS", "FAIL"}, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(f.Boards, 0);
  EXPECT_TRUE(f.ChannelFailures.empty());
  EXPECT_TRUE(f.ToleranceFailures.empty());
  EXPECT_EQ(archive->Count({}, error), 9);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveFiguresTest, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);

}  // namespace
