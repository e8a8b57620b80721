// The figures and counts the archive keeps as entries are filed are those of the entries
// themselves: over random archives with retests across days, stations and operators, reprints,
// simulated and other uncounted verdicts, several time zones, processes filing at once, and an
// older archive brought up to the kept figures by its migration. The reference is worked out here
// from every entry, as the figures are defined in archive.h.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "archive_backends.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/entry_codec.h"
#include "platform/archive/migrations.h"
#include "platform/archive/sql_connection.h"
#include "processes_at_once.h"

namespace {

// The order matters: Next and NextFilter pick by index, and the first two must stay the counted
// pair, since a simulated entry draws its Judgement from them.
const std::vector<std::string> kVerdicts = {"ГОДЕН", "НЕ ГОДЕН", "ИМИТАЦИЯ", "ПРЕРВАН"};
const std::vector<std::string> kTolerances = {"Uср. макс.", "Uср. мин.", "Uразбр. макс."};
// NextFilter indexes the first five directly, so the list must not get shorter than that.
const std::vector<std::string> kDays = {"2026-05-01", "2026-05-02", "2026-05-03", "2026-05-04", "2026-05-05"};
// +03:00 stands three times, so about half the entries get it. The other offsets make the order of
// instants differ from the order of the written times: 2026-05-02T01:00:00+05:00 is 20:00 UTC on 1
// May, before 2026-05-01T22:00:00Z.
const std::vector<std::string> kOffsets = {"+03:00", "+03:00", "+03:00", "+05:00", "-02:00", "Z"};

// Entries of a small line: few boards, so that most are retested, some on other days, at other
// stations or by other operators; serials that hold the pattern letters of SQL.
class RandomLine {
 public:
  // The seed fixes the draws, not the uids, which come from NewArchiveUid. Entries and filters
  // share one generator, so an added draw in either shifts everything drawn after it.
  explicit RandomLine(unsigned seed) : random_(seed) {}

  ArchiveEntry Next() {
    ArchiveEntry entry;
    entry.Uid = NewArchiveUid();
    // Five of the 40 boards (0, 9, 18, 27, 36) get pattern letters: board 9 is "SN_9%", board 10
    // is "SN-1010".
    const int board = Pick(40);
    entry.Serial =
        board % 9 == 0 ? "SN_" + std::to_string(board) + "%" : "SN-" + std::to_string(1000 + board);
    entry.Station = "Участок " + std::to_string(Pick(3) + 1);
    entry.Operator = Pick(4) == 0 ? "Петров" : "Иванова";
    // Of 20 values, 12 give ГОДЕН, 5 НЕ ГОДЕН, 2 ИМИТАЦИЯ and 1 ПРЕРВАН.
    const int v = Pick(20);
    entry.Verdict = kVerdicts[v < 12 ? 0 : v < 17 ? 1 : v < 19 ? 2 : 3];
    // A simulated entry carries a judgement that would count if it were taken for the verdict;
    // Reference looks at Verdict alone.
    entry.Judgement = entry.Verdict == "ИМИТАЦИЯ" ? kVerdicts[static_cast<size_t>(Pick(2))] : entry.Verdict;
    const std::string& offset = kOffsets[static_cast<size_t>(Pick(static_cast<int>(kOffsets.size())))];
    char clock[16];
    // Seconds are only 0, 20 or 40, which makes equal instants likelier; the entry's number must
    // then settle the order.
    std::snprintf(clock, sizeof clock, "T%02d:%02d:%02d", Pick(24), Pick(60), Pick(3) * 20);
    entry.Time = kDays[static_cast<size_t>(Pick(static_cast<int>(kDays.size())))] + clock + offset;
    // Simulated and interrupted entries get failures as well, so counting failures without looking
    // at the verdict would show up as a difference.
    if (entry.Verdict != "ГОДЕН") {
      for (int i = Pick(4); i > 0; --i) entry.FailedChannels.push_back(Pick(6) * 5);  // repeats too
      for (int i = Pick(3); i > 0; --i)
        entry.FailedTolerances.push_back(kTolerances[static_cast<size_t>(Pick(3))]);
    }
    // A run of its own has its own uid as key. A reprint takes the key of an earlier entry of this
    // same generator, but keeps the board, verdict and failures drawn above, so counting it by
    // mistake would usually change the figures.
    entry.RunKey = entry.Uid;
    if (!keys_.empty() && Pick(20) == 0) {  // a reprint, sometimes with the serial typed again
      entry.RunKey = keys_[static_cast<size_t>(Pick(static_cast<int>(keys_.size())))];
      if (Pick(2) == 0) entry.Serial += "R";
    }
    keys_.push_back(entry.RunKey);
    entry.Document = "{\"serial\": \"" + entry.Serial + "\"}";
    return entry;
  }

  ArchiveFilter NextFilter() {
    ArchiveFilter filter;
    // Bounds compare as text, and the last four are chosen for that. "2026-05" sorts before
    // "2026-05-01": as Since it lets all the days through, as Until none. "2026-05-03x" sorts
    // after "2026-05-03": as Since it shuts 3 May out, as Until it lets it in.
    auto day = [&] {
      const int d = Pick(9);
      return d < 5    ? kDays[static_cast<size_t>(d)]
             : d == 5 ? "2026-04-30"
             : d == 6 ? "2026-05-10"
             : d == 7 ? "2026-05"
                      : "2026-05-03x";
    };
    if (Pick(2) == 0) filter.Since = day();
    // Drawn apart from Since, so the range can be reversed and the right answer empty.
    if (Pick(2) == 0) filter.Until = day();
    // Участок 4, Сидоров and НЕТ ТАКОГО below are never given to an entry, so filters that match
    // nothing are tried too.
    if (Pick(3) == 0) filter.Station = "Участок " + std::to_string(Pick(4) + 1);
    if (Pick(4) == 0) filter.Operator = Pick(2) ? "Петров" : "Сидоров";
    if (Pick(4) == 0) filter.Verdict = Pick(6) < 5 ? kVerdicts[static_cast<size_t>(Pick(4))] : "НЕТ ТАКОГО";
    if (Pick(5) == 0) {
      // The part is plain text, not a pattern. "_1" is held only by "SN_18%", with or without the
      // R of a reprint, but as an unescaped LIKE pattern it would match nearly every serial here.
      // "sn-1" must find nothing, as the search minds the case.
      static const char* parts[] = {"SN-101", "10", "_1", "%", "SN_9%", "SN_", "1", "N-1", "sn-1", "R"};
      filter.SerialPart = parts[Pick(10)];
    }
    return filter;
  }

 private:
  // Gives 0 to n - 1; n must be at least 1, or the distribution's range is invalid.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::mt19937 random_;
  std::vector<std::string> keys_;
};

// The instant, for ordering only. Days are taken from the time as written, so an entry can have a
// later day and yet an earlier instant than another.
int64_t Utc(const ArchiveEntry& entry) {
  int64_t seconds = 0;
  ArchiveTimeSeconds(entry.Time, seconds);
  return seconds;
}

// An empty field sets no condition. Both bounds include their own day, which is the first ten
// characters of the time in the entry's own offset, not the UTC day.
bool Matches(const ArchiveEntry& e, const ArchiveFilter& f) {
  const std::string day = e.Time.substr(0, 10);
  return (f.SerialPart.empty() || e.Serial.find(f.SerialPart) != std::string::npos) &&
         (f.Operator.empty() || e.Operator == f.Operator) && (f.Verdict.empty() || e.Verdict == f.Verdict) &&
         (f.Station.empty() || e.Station == f.Station) && (f.Since.empty() || day >= f.Since) &&
         (f.Until.empty() || day <= f.Until);
}

// The journal's order: newest first by the entry's instant, then by its number.
std::vector<ArchiveEntry> Journal(std::vector<ArchiveEntry> entries, const ArchiveFilter& filter) {
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const ArchiveEntry& e) { return !Matches(e, filter); }),
                entries.end());
  // Comparing (instant, number) pairs with > puts the newest first and gives entries of the same
  // second one definite order. The Id must be the archive's own, so the entries have to be read
  // back before they come here.
  std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
    return std::make_pair(Utc(a), a.Id) > std::make_pair(Utc(b), b.Id);
  });
  return entries;
}

// The filter is applied before entries are grouped by board, so a board's latest and first entries
// are those within the filter. A board that failed and later passed is not good, with no first
// pass, when only НЕ ГОДЕН is asked for. Reprints and uncounted verdicts are dropped before a
// board is made, so a board with nothing else does not exist.
ArchiveFigures Reference(const std::vector<ArchiveEntry>& all, const ArchiveFilter& filter) {
  const ArchiveCounted& counted = kCountedVerdicts;
  std::map<std::string, std::vector<ArchiveEntry>> boards;
  std::map<int, int> channels;
  std::map<std::string, int> tolerances;
  for (const ArchiveEntry& e : Journal(all, filter)) {
    if (e.RefersTo != 0 || (e.Verdict != counted.Good && e.Verdict != counted.NotGood)) continue;
    boards[e.Serial].push_back(e);  // newest first
    if (e.Verdict != counted.NotGood) continue;
    // Failures are counted per entry, not per board: two failed runs of one board on channel 5 add
    // 2, and so does a channel repeated within one entry.
    for (int c : e.FailedChannels) ++channels[c];
    for (const std::string& t : e.FailedTolerances) ++tolerances[t];
  }
  ArchiveFigures figures;
  int first_pass = 0;
  for (const auto& [serial, entries] : boards) {
    ++figures.Boards;
    // Entries went in newest first, so the front is the latest and decides whether the board is
    // good now, while the back is the earliest and decides the first pass.
    figures.Good += entries.front().Verdict == counted.Good;
    first_pass += entries.back().Verdict == counted.Good;
  }
  figures.NotGood = figures.Boards - figures.Good;
  // No boards gives 0 instead of a division by zero. The 100.0 comes first to keep the division
  // out of integers: 1 of 3 is 33.3, not 0.
  figures.FirstPassYieldPercent = figures.Boards ? 100.0 * first_pass / figures.Boards : 0.0;
  figures.ChannelFailures.assign(channels.begin(), channels.end());
  figures.ToleranceFailures.assign(tolerances.begin(), tolerances.end());
  // Equal counts go by the smaller channel or name, as the lists are compared element by element:
  // {10, 2}, {5, 2}, {0, 1} must come as 5, 10, 0.
  auto most_first = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  std::sort(figures.ChannelFailures.begin(), figures.ChannelFailures.end(), most_first);
  std::sort(figures.ToleranceFailures.begin(), figures.ToleranceFailures.end(), most_first);
  return figures;
}

std::string Described(const ArchiveFilter& f) {
  return "serial part '" + f.SerialPart + "', operator '" + f.Operator + "', verdict '" + f.Verdict +
         "', since '" + f.Since + "', until '" + f.Until + "', station '" + f.Station + "'";
}

std::vector<int64_t> Ids(const std::vector<ArchiveEntry>& entries) {
  std::vector<int64_t> ids;
  for (const ArchiveEntry& e : entries) ids.push_back(e.Id);
  return ids;
}

// Expectations rather than assertions, so that one wrong figure does not hide the others.
void ExpectFiguresEqual(const ArchiveFigures& got, const ArchiveFigures& expected) {
  EXPECT_EQ(got.Boards, expected.Boards);
  EXPECT_EQ(got.Good, expected.Good);
  EXPECT_EQ(got.NotGood, expected.NotGood);
  EXPECT_DOUBLE_EQ(got.FirstPassYieldPercent, expected.FirstPassYieldPercent);
  EXPECT_EQ(got.ChannelFailures, expected.ChannelFailures);
  EXPECT_EQ(got.ToleranceFailures, expected.ToleranceFailures);
}

// Each day, station and operator of the filtered entries, with the figures of the filter narrowed
// to it, as GroupFigures lists them.
void ExpectGroupsAsWorkedOut(Archive& archive, const std::vector<ArchiveEntry>& all,
                             const ArchiveFilter& filter) {
  ArchiveGroups groups;
  std::string error;
  ASSERT_TRUE(archive.GroupFigures(filter, kCountedVerdicts, groups, error)) << error;
  const std::vector<ArchiveEntry> taken = Journal(all, filter);
  // Each kind pairs the archive's list with how an entry gets its group's name and how a filter is
  // narrowed to that group. The lists are references into groups, which must outlive this table.
  const struct {
    const char* what;
    const std::vector<ArchiveGroupFigures>& got;
    std::function<std::string(const ArchiveEntry&)> name;
    std::function<void(ArchiveFilter&, const std::string&)> narrow;
  } kinds[] = {
      {"day", groups.Days, [](const ArchiveEntry& e) { return e.Time.substr(0, 10); },
       [](ArchiveFilter& f, const std::string& n) { f.Since = f.Until = n; }},
      {"station", groups.Stations, [](const ArchiveEntry& e) { return e.Station; },
       [](ArchiveFilter& f, const std::string& n) { f.Station = n; }},
      {"operator", groups.Operators, [](const ArchiveEntry& e) { return e.Operator; },
       [](ArchiveFilter& f, const std::string& n) { f.Operator = n; }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    // Names come from every filtered entry, reprints and uncounted verdicts included, so a group
    // with no boards must still be listed, with zero figures. The set also fixes the expected
    // order, ascending by bytes.
    std::set<std::string> names;
    for (const ArchiveEntry& e : taken) names.insert(kind.name(e));
    std::vector<std::string> got_names;
    for (const ArchiveGroupFigures& g : kind.got) got_names.push_back(g.Name);
    ASSERT_EQ(got_names, std::vector<std::string>(names.begin(), names.end()));
    for (const ArchiveGroupFigures& g : kind.got) {
      SCOPED_TRACE(g.Name);
      ArchiveFilter one = filter;
      kind.narrow(one, g.Name);
      ExpectFiguresEqual(g.Figures, Reference(all, one));
    }
  }
}

class ArchiveKeptFiguresTest : public ArchiveTest {
 protected:
  // Every entry, read back with the archive's own Id and RefersTo.
  std::vector<ArchiveEntry> Everything(Archive& archive) {
    std::string error;
    // The limit only has to exceed what is filed; the tests that read through here file at most
    // 220 entries.
    std::vector<ArchiveEntry> all = archive.Page({}, 0, 1000000, error);
    EXPECT_EQ(error, "");
    return all;
  }

  // The archive's answers to many random filters against the reference over all its entries.
  void ExpectKeptAsWorkedOut(Archive& archive, RandomLine& line, int filters) {
    const std::vector<ArchiveEntry> all = Everything(archive);
    // With no entries the archive and the reference would agree on nothing but zeros.
    ASSERT_FALSE(all.empty());
    std::string error;
    for (int i = 0; i < filters; ++i) {
      // The first round takes the whole archive, the others a random filter each.
      const ArchiveFilter filter = i == 0 ? ArchiveFilter{} : line.NextFilter();
      SCOPED_TRACE(Described(filter));
      const ArchiveFigures expected = Reference(all, filter);
      const ArchiveFigures got = archive.Figures(filter, kCountedVerdicts, error);
      ASSERT_EQ(error, "");
      ExpectFiguresEqual(got, expected);
      ExpectGroupsAsWorkedOut(archive, all, filter);
      const std::vector<int64_t> journal = Ids(Journal(all, filter));
      EXPECT_EQ(archive.Count(filter, error), static_cast<int>(journal.size()));
      EXPECT_EQ(Ids(archive.Page(filter, 0, 1000000, error)), journal);
      // Pages by key, older from the top and newer from the bottom, make up the same journal.
      std::vector<int64_t> older, newer;
      // An empty key starts from the end of the journal: the top when going older, the bottom when
      // going newer. An empty page ends each walk.
      ArchiveKey key;
      for (std::vector<ArchiveEntry> page;
           (page = archive.PageAt(filter, key, ArchiveSide::Older, 7, error)).size();) {
        for (const ArchiveEntry& e : page) older.push_back(e.Id);
        // The last row of a page is where the next one goes on. The number goes with the time
        // because entries of the same second can fall on both sides of a page's edge.
        key = {page.back().Time, page.back().Id};
      }
      EXPECT_EQ(older, journal);
      // Without the reset the second walk would start from where the first one ended.
      key = {};
      for (std::vector<ArchiveEntry> page;
           (page = archive.PageAt(filter, key, ArchiveSide::Newer, 5, error)).size();) {
        const std::vector<int64_t> ids = Ids(page);
        // A newer page is itself newest first, so it goes whole in front of what was gathered, and
        // its front row is the next key.
        newer.insert(newer.begin(), ids.begin(), ids.end());
        key = {page.front().Time, page.front().Id};
      }
      EXPECT_EQ(newer, journal);
      ASSERT_EQ(error, "");
    }
  }
};

TEST_P(ArchiveKeptFiguresTest, KeptFiguresAreThoseOfTheEntriesOverRandomArchives) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The fixture sets up one archive per test, so each seed clears it by hand to start empty. The
    // pairing holds: the framework's SetUp comes before the first TearDown here, and its TearDown
    // after the last SetUp. The archive is local to the loop and let go before the next round.
    TearDown();
    SetUp();
    auto archive = Open();
    ASSERT_TRUE(archive);
    RandomLine line(seed);
    std::string error;
    for (int i = 0; i < 160; ++i) {
      ArchiveEntry entry = line.Next();
      ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
    }
    ExpectKeptAsWorkedOut(*archive, line, 50);
  }
}

TEST_P(ArchiveKeptFiguresTest, KeptFiguresStayExactWithStationsFilingAtOnce) {
  {
    // Opening brings the schema up to date before four processes open the archive at once, and the
    // block lets this one go before they start.
    auto archive = Open();
    ASSERT_TRUE(archive);
  }
  // Four stations file the same few boards at once, each its own process and connection.
  vProcesses_At_Once(4, [&](int who) {
    std::string error;
    auto archive = OpenArchive(url_, Server() ? spool_ : std::string(), error);
    if (!archive) return 1;
    // Different seeds give each station its own entries, but the serials come from the same 40
    // boards, so the stations keep updating the same boards.
    RandomLine line(100 + static_cast<unsigned>(who));
    for (int i = 0; i < 50; ++i) {
      ArchiveEntry entry = line.Next();
      if (archive->Add(entry, error) != ArchiveWrite::Stored) {
        // An assertion failing in another process would not be recorded in this one, so a station
        // reports by its return value and on stderr.
        std::fprintf(stderr, "station %d: %s\n", who, error.c_str());
        return 2;
      }
    }
    return 0;
  });
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  // Four stations with 50 entries each: none may be lost or filed twice.
  ASSERT_EQ(archive->Count({}, error), 200) << error;
  // This generator files nothing; it only draws the filters.
  RandomLine line(7);
  ExpectKeptAsWorkedOut(*archive, line, 50);
}

TEST_P(ArchiveKeptFiguresTest, AnOlderArchiveGetsItsFiguresKeptByTheUpgrade) {
  RandomLine line(11);
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    // Stops at schema 3, so that the rows below go in without any kept figures.
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 3)) << error;
    // Filed as the program of schema 3 did: the entry, its document and its failures.
    for (int i = 0; i < 160; ++i) {
      ArchiveEntry entry = line.Next();
      int64_t time_utc = Utc(entry);
      std::vector<ArchiveRow> rows;
      // Asked before the insert, or the entry would find itself. 0 marks an original, and all
      // reprints point to the first entry of the run: if entries 10, 25 and 40 share a key, 10
      // gets 0 and both others get 10.
      ASSERT_TRUE(raw->Query("SELECT COALESCE(MIN(id), 0) FROM archive_entries WHERE run_key = ?",
                             {entry.RunKey}, rows, error))
          << error;
      const int64_t refers_to = ArchiveNumber(rows[0][0]);
      ASSERT_TRUE(raw->Query(
          "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, "
          "board, verdict, reasons, failed_channels, failed_tolerances, run_key, refers_to, "
          "files, judgement) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
          {entry.Uid, entry.Time, time_utc, entry.Time.substr(0, 10), entry.Serial, entry.Operator,
           entry.Station, entry.Board, entry.Verdict, "[]", ArchiveNumbersEncoded(entry.FailedChannels),
           ArchiveTextsEncoded(entry.FailedTolerances), entry.RunKey, refers_to, "[]", entry.Judgement},
          rows, error))
          << error;
      const int64_t id = ArchiveNumber(rows[0][0]);
      ASSERT_TRUE(raw->Exec("INSERT INTO archive_documents (entry_id, document) VALUES (?, ?)",
                            {id, entry.Document}, error))
          << error;
      // One row for each failure, repeats included, since the reference counts repeats as well.
      for (int channel : entry.FailedChannels)
        ASSERT_TRUE(raw->Exec("INSERT INTO archive_channel_failures (entry_id, channel) VALUES (?, ?)",
                              {id, int64_t{channel}}, error))
            << error;
      for (const std::string& tolerance : entry.FailedTolerances)
        ASSERT_TRUE(raw->Exec("INSERT INTO archive_tolerance_failures (entry_id, tolerance) VALUES (?, ?)",
                              {id, tolerance}, error))
            << error;
    }
  }
  // The raw connection is closed by now; this opening runs the remaining migrations over the rows
  // filed above.
  auto archive = Open();
  ASSERT_TRUE(archive);
  ExpectKeptAsWorkedOut(*archive, line, 40);
  // Entries filed after the upgrade go on from what it built.
  std::string error;
  // The generator still holds the keys from before the upgrade, so a reprint here can refer to an
  // entry the migration took over.
  for (int i = 0; i < 60; ++i) {
    ArchiveEntry entry = line.Next();
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  }
  ExpectKeptAsWorkedOut(*archive, line, 40);
}

// A line's months filed before the kept figures, then upgraded: past a hundred thousand entries
// the counts and figures still come back whole, and the kept figures agree with those the
// entries give (a serial's part, which every serial holds, makes the archive work them out from
// the entries).
TEST_P(ArchiveKeptFiguresTest, AnUpgradedLargeArchiveCountsAndFiguresWhole) {
  constexpr int64_t kEntries = 100000;  // a round count, as a server sum could come back "1e+05"
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 3)) << error;
    // Both forms yield i from 1 to the one bound parameter; only the way to generate a series
    // differs between the backends.
    const std::string numbers =
        Server() ? "WITH n(i) AS (SELECT generate_series(1, CAST(? AS integer))) "
                 : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
    // Spreads entries over 20 days: i = 25 gives 1 + 5, so '2026-05-06'.
    const std::string day = Server() ? "'2026-05-' || lpad(CAST(1 + i % 20 AS text), 2, '0')"
                                     : "'2026-05-' || printf('%02d', 1 + i % 20)";
    ASSERT_TRUE(raw->Begin(error)) << error;
    // Serials repeat after 70000, so entries 1 to 30000 are retested by 70001 to 100000. Such a
    // pair shares day, instant, operator and verdict, as 70000 divides by 20, 1000, 2 and 10, but
    // not station, as it does not divide by 3.
    ASSERT_TRUE(
        raw->Exec(numbers +
                      "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, "
                      "board, verdict, reasons, failed_channels, failed_tolerances, run_key, refers_to, "
                      "files, judgement) SELECT 'u' || i, " +
                      day +
                      " || 'T10:00:00+03:00', "
                      "1777622400 + (i % 20) * 86400 + i % 1000, " +
                      day +
                      ", 'B' || (i % 70000), "
                      "'Оператор ' || (i % 2), 'Участок ' || (i % 3), 'PCI-1713', "
                      "CASE WHEN i % 10 = 0 THEN 'НЕ ГОДЕН' ELSE 'ГОДЕН' END, '[]', "
                      "CASE WHEN i % 10 = 0 THEN '[' || (i % 7) || ']' ELSE '[]' END, '[]', 'r' || i, 0, "
                      "'[]', '' FROM n",
                  {kEntries}, error))
        << error;
    ASSERT_TRUE(
        raw->Exec("INSERT INTO archive_channel_failures (entry_id, channel) "
                  "SELECT id, CAST(substr(failed_channels, 2, 1) AS INTEGER) FROM archive_entries "
                  "WHERE verdict = 'НЕ ГОДЕН'",
                  {}, error))
        << error;
    ASSERT_TRUE(raw->Commit(error)) << error;
  }
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  EXPECT_EQ(archive->Count({}, error), kEntries) << error;
  ArchiveFilter filters[4];
  filters[1].Since = "2026-05-05";
  filters[1].Until = "2026-05-15";
  filters[2].Station = "Участок 2";
  filters[3].Operator = "Оператор 1";
  filters[3].Until = "2026-05-10";
  // Taken by value, as the serial part is set on it halfway through.
  for (ArchiveFilter filter : filters) {
    SCOPED_TRACE(Described(filter));
    const ArchiveFigures kept = archive->Figures(filter, kCountedVerdicts, error);
    ASSERT_EQ(error, "");
    const int counted = archive->Count(filter, error);
    // Every serial begins with B, so this selects the same entries while making the archive take
    // the other way to the figures.
    filter.SerialPart = "B";
    const ArchiveFigures worked_out = archive->Figures(filter, kCountedVerdicts, error);
    ASSERT_EQ(error, "");
    // Guards against two equal but empty answers. The narrowest filter, odd entries of the first
    // ten days, still leaves 17500 of the 70000 boards.
    EXPECT_GT(kept.Boards, 10000);
    EXPECT_EQ(kept.Boards, worked_out.Boards);
    EXPECT_EQ(kept.Good, worked_out.Good);
    EXPECT_DOUBLE_EQ(kept.FirstPassYieldPercent, worked_out.FirstPassYieldPercent);
    EXPECT_EQ(kept.ChannelFailures, worked_out.ChannelFailures);
    EXPECT_EQ(counted, archive->Count(filter, error));
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveKeptFiguresTest,
                         testing::Values(Backend::Sqlite, Backend::Postgresql), BackendName);

}  // namespace
