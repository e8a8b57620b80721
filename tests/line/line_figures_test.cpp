// The Линия page's figures over a small archive worked out by hand: per day (empty days too), per
// station and operator, each station's latest entry whatever the span, and spans refused.
#include <gtest/gtest.h>

#include "line/line_figures.h"
#include "line_archive.h"
#include "platform/archive/migrations.h"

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
  // Through the archive, or into the tables of schema 3 when schema3 is given.
  void Fill(Archive* archive, ArchiveConnection* schema3 = nullptr) {
    const Made made[] = {
        {"SN-1", "НЕ ГОДЕН", "2026-11-30T09:00:00+03:00", "st-A", "Иванова"},
        {"SN-1", "ГОДЕН", "2026-11-30T10:00:00+03:00", "st-A", "Иванова"},  // passed when tested again
        {"SN-2", "ГОДЕН", "2026-11-30T11:00:00+03:00", "st-B", "Petrov"},
        // 1 December: nothing filed.
        {"SN-3", "НЕ ГОДЕН", "2026-12-02T08:00:00+03:00", "st-B", "Petrov"},
        {"SN-4", "ИМИТАЦИЯ", "2026-12-02T09:30:00+03:00", "st-C", "Иванова"},  // listed, never counted
        {"SN-5", "ГОДЕН", "2026-12-05T12:00:00+03:00", "st-A", "Petrov"},      // after the span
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
      if (archive) {
        ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
      } else {
        ASSERT_TRUE(StoredAtSchema3(*schema3, entry, error)) << error;
      }
    }
  }
  static ArchiveEntry OneEntry(const char* serial, const char* time, const char* station) {
    ArchiveEntry entry;
    entry.Uid = NewArchiveUid();
    entry.Time = time;
    entry.Serial = serial;
    entry.Station = station;
    entry.Verdict = entry.Judgement = "ГОДЕН";
    entry.RunKey = NewArchiveUid();
    return entry;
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
  Fill(archive.get());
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
  Fill(archive.get());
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
      {"", "2026-03-01", ""},           {"2026-3-1", "2026-03-01", ""}, {"2026-03-01x", "2026-03-02", ""},
  };
  for (const LineSpan& span : refused) {
    SCOPED_TRACE(span.Since + ".." + span.Until);
    LineFigures f;
    std::string error;
    EXPECT_FALSE(LineFiguresOf(*archive, span, f, error));
    EXPECT_NE(error.find("Неверный период"), std::string::npos) << error;
  }
}

// An archive of an older program, upgraded: each station's latest is found among the entries
// already filed, and an entry filed later takes its station's place only when it ends later.
TEST_P(LineFiguresTest, EachStationsLatestAcrossAnUpgrade) {
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 3)) << error;
    Fill(nullptr, raw.get());
  }
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  auto serials = [&](const std::string& station) {
    std::vector<std::string> listed;
    for (const ArchiveEntry& e : archive->Latest(station, error)) listed.push_back(e.Serial);
    EXPECT_EQ(error, "");
    return listed;
  };
  EXPECT_EQ(serials(""), (std::vector<std::string>{"SN-5", "SN-6", "SN-4", "SN-3"}));
  // A reprint or a late entry from a spool, ending before st-B's latest: st-B keeps SN-3.
  ArchiveEntry late = OneEntry("SN-7", "2026-12-01T08:00:00+03:00", "st-B");
  ASSERT_EQ(archive->Add(late, error), ArchiveWrite::Stored) << error;
  // st-C's new entry ends after every other.
  ArchiveEntry newest = OneEntry("SN-8", "2026-12-07T08:00:00+03:00", "st-C");
  ASSERT_EQ(archive->Add(newest, error), ArchiveWrite::Stored) << error;
  // A station never seen before.
  ArchiveEntry first = OneEntry("SN-9", "2026-12-06T08:00:00+03:00", "st-E");
  ASSERT_EQ(archive->Add(first, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(serials(""), (std::vector<std::string>{"SN-8", "SN-9", "SN-5", "SN-6", "SN-3"}));
  EXPECT_EQ(serials("st-B"), (std::vector<std::string>{"SN-3"}));
  EXPECT_EQ(serials("no such station"), (std::vector<std::string>{}));
  const std::vector<ArchiveEntry> st_c = archive->Latest("st-C", error);
  ASSERT_EQ(st_c.size(), 1u);
  EXPECT_EQ(st_c[0].Id, newest.Id);
  EXPECT_EQ(st_c[0].Document, "");
}

TEST(LineCpkBands, TheUsualBands) {
  const std::pair<double, LineCpkBand> cases[] = {
      {2.0, LineCpkBand::Capable},  {1.33, LineCpkBand::Capable},     {1.3299, LineCpkBand::Marginal},
      {1.0, LineCpkBand::Marginal}, {0.9999, LineCpkBand::Incapable}, {-0.5, LineCpkBand::Incapable},
  };
  for (const auto& [cpk, band] : cases) EXPECT_EQ(LineCpkBandOf(cpk), band) << cpk;
}

INSTANTIATE_TEST_SUITE_P(Line, LineFiguresTest, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);

}  // namespace
