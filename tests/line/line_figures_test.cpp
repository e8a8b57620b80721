// The Линия page's figures over a small archive worked out by hand: per day (empty days too), per
// station and operator, each station's latest entry whatever the span, and spans refused.
#include <gtest/gtest.h>

#include "line/line_figures.h"
#include "line_archive.h"

namespace {

struct Made {
  const char* serial;
  const char* verdict;
  const char* time;
  const char* station;
  const char* op;
};

class LineFiguresTest : public LineArchiveTest {
 protected:
  void Fill(Archive& archive) {
    const Made made[] = {
        {"SN-1", "НЕ ГОДЕН", "2026-11-30T09:00:00+03:00", "st-A", "Иванова"},
        {"SN-1", "ГОДЕН", "2026-11-30T10:00:00+03:00", "st-A", "Иванова"},  // passed when tested again
        {"SN-2", "ГОДЕН", "2026-11-30T11:00:00+03:00", "st-B", "Petrov"},
        // 1 December: nothing filed.
        {"SN-3", "НЕ ГОДЕН", "2026-12-02T08:00:00+03:00", "st-B", "Petrov"},
        {"SN-4", "ИМИТАЦИЯ", "2026-12-02T09:30:00+03:00", "st-C", "Иванова"},  // listed, never counted
        {"SN-5", "ГОДЕН", "2026-12-05T12:00:00+03:00", "st-A", "Petrov"},     // after the span
        // st-D keeps another offset: its entry ends an hour before SN-5's, though its text sorts later.
        {"SN-6", "ГОДЕН", "2026-12-05T13:00:00+05:00", "st-D", "Petrov"},
    };
    std::string error;
    for (const Made& m : made) {
      ArchiveEntry entry;
      entry.Uid = NewArchiveUid();
      entry.Time = m.time;
      entry.Serial = m.serial;
      entry.Operator = m.op;
      entry.Station = m.station;
      entry.Board = "PCI-1713 BoardID=0";
      entry.Verdict = entry.Judgement = m.verdict;
      entry.RunKey = NewArchiveUid();
      if (entry.Verdict == "НЕ ГОДЕН") {
        entry.FailedChannels = {5};
        entry.FailedTolerances = {"Uразбр. макс."};
      }
      ASSERT_EQ(archive.Add(entry, error), ArchiveWrite::Stored) << error;
    }
  }
};

void ExpectFigures(const ArchiveFigures& f, int boards, int good, double first_pass) {
  EXPECT_EQ(f.Boards, boards);
  EXPECT_EQ(f.Good, good);
  EXPECT_EQ(f.NotGood, boards - good);
  EXPECT_DOUBLE_EQ(f.FirstPassYieldPercent, first_pass);
}

TEST_P(LineFiguresTest, TheSpanByDayStationAndOperator) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  Fill(*archive);
  LineFigures f;
  std::string error;
  ASSERT_TRUE(LineFiguresOf(*archive, {"2026-11-30", "2026-12-02", ""}, f, error)) << error;
  // SN-1 good at last but not at first, SN-2 good at once, SN-3 not good; SN-4 simulated.
  ExpectFigures(f.Total, 3, 2, 100.0 / 3);
  ASSERT_EQ(f.Total.ChannelFailures.size(), 1u);
  EXPECT_EQ(f.Total.ChannelFailures[0], std::make_pair(5, 2));

  ASSERT_EQ(f.Days.size(), 3u);
  EXPECT_EQ(f.Days[0].Name, "2026-11-30");
  ExpectFigures(f.Days[0].Figures, 2, 2, 50.0);
  EXPECT_EQ(f.Days[1].Name, "2026-12-01");
  ExpectFigures(f.Days[1].Figures, 0, 0, 0.0);
  EXPECT_EQ(f.Days[2].Name, "2026-12-02");
  ExpectFigures(f.Days[2].Figures, 1, 0, 0.0);

  ASSERT_EQ(f.Stations.size(), 3u);
  EXPECT_EQ(f.Stations[0].Name, "st-A");
  ExpectFigures(f.Stations[0].Figures, 1, 1, 0.0);
  EXPECT_EQ(f.Stations[1].Name, "st-B");
  ExpectFigures(f.Stations[1].Figures, 2, 1, 50.0);
  EXPECT_EQ(f.Stations[2].Name, "st-C");  // only a simulated run: there, but no board
  ExpectFigures(f.Stations[2].Figures, 0, 0, 0.0);

  ASSERT_EQ(f.Operators.size(), 2u);
  EXPECT_EQ(f.Operators[0].Name, "Petrov");
  ExpectFigures(f.Operators[0].Figures, 2, 1, 50.0);
  EXPECT_EQ(f.Operators[1].Name, "Иванова");
  ExpectFigures(f.Operators[1].Figures, 1, 1, 0.0);

  // Each station's newest entry, the span's end no bound: st-A's is from 5 December.
  ASSERT_EQ(f.Latest.size(), 4u);
  EXPECT_EQ(f.Latest[0].Serial, "SN-5");
  EXPECT_EQ(f.Latest[1].Serial, "SN-6");
  EXPECT_EQ(f.Latest[2].Serial, "SN-4");
  EXPECT_EQ(f.Latest[3].Serial, "SN-3");
}

TEST_P(LineFiguresTest, OneStation) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  Fill(*archive);
  LineFigures f;
  std::string error;
  ASSERT_TRUE(LineFiguresOf(*archive, {"2026-11-30", "2026-12-05", "st-B"}, f, error)) << error;
  ExpectFigures(f.Total, 2, 1, 50.0);
  ASSERT_EQ(f.Days.size(), 6u);
  ExpectFigures(f.Days[0].Figures, 1, 1, 100.0);
  ExpectFigures(f.Days[5].Figures, 0, 0, 0.0);  // st-A's board of that day is not this station's
  ASSERT_EQ(f.Stations.size(), 1u);
  EXPECT_EQ(f.Stations[0].Name, "st-B");
  ASSERT_EQ(f.Operators.size(), 1u);
  EXPECT_EQ(f.Operators[0].Name, "Petrov");
  ASSERT_EQ(f.Latest.size(), 1u);
  EXPECT_EQ(f.Latest[0].Serial, "SN-3");
}

TEST_P(LineFiguresTest, ASpanThatIsNoSpanIsRefused) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  const LineSpan refused[] = {
      {"2026-12-02", "2026-11-30", ""},  // backwards
      {"2026-02-30", "2026-03-01", ""},  // no such day
      {"", "2026-03-01", ""},
      {"2026-3-1", "2026-03-01", ""},
      {"2026-03-01x", "2026-03-02", ""},
  };
  for (const LineSpan& span : refused) {
    SCOPED_TRACE(span.Since + ".." + span.Until);
    LineFigures f;
    std::string error;
    EXPECT_FALSE(LineFiguresOf(*archive, span, f, error));
    EXPECT_NE(error.find("Неверный период"), std::string::npos) << error;
  }
}

TEST(LineCpkBands, TheUsualBands) {
  const std::pair<double, LineCpkBand> cases[] = {
      {2.0, LineCpkBand::Capable},    {1.33, LineCpkBand::Capable},     {1.3299, LineCpkBand::Marginal},
      {1.0, LineCpkBand::Marginal},   {0.9999, LineCpkBand::Incapable}, {-0.5, LineCpkBand::Incapable},
  };
  for (const auto& [cpk, band] : cases) EXPECT_EQ(LineCpkBandOf(cpk), band) << cpk;
}

INSTANTIATE_TEST_SUITE_P(Line, LineFiguresTest, testing::Values(Backend::Sqlite, Backend::Postgresql), BackendName);

}  // namespace
