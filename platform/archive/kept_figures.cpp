/*
 * Keeps running totals by day, station and operator as entries are filed, and answers figures from
 * them instead of reading all entries. A board is kept once, under its home (the day, station and
 * operator of the first entry filed for it), with the order of its verdicts, so a reader can
 * choose later which verdicts count. Where a filter or a group splits a board, its kept share
 * comes off and the part taken is worked out from the entries. Writers and readers must agree on
 * the meaning of spread and of the two kept orders.
 */
#include "platform/archive/kept_figures.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/archive/archive_conditions.h"
#include "platform/archive/entry_codec.h"

namespace {

const char kBetween = '\x1f';  // between the verdicts of a kept order

// One verdict of a board: its first and its latest entry in the journal's order.
struct VerdictSpan {
  std::string Verdict;
  // Time and id are compared as a pair, so two entries of the same second still have one order.
  int64_t FirstUtc = 0, FirstId = 0, LastUtc = 0, LastId = 0;
};
using Orders = std::pair<std::string, std::string>;  // first_order, last_order

// Builds both orders from the same spans: verdicts by their first entry, oldest first, and by
// their last entry, newest first. A board judged A then B gives A, B and B, A; one judged A, B, A
// gives A, B twice, since A also came last. The spans come by value because they are sorted here.
Orders OrdersOf(std::vector<VerdictSpan> spans) {
  Orders orders;
  std::sort(spans.begin(), spans.end(), [](const VerdictSpan& a, const VerdictSpan& b) {
    return std::tie(a.FirstUtc, a.FirstId) < std::tie(b.FirstUtc, b.FirstId);
  });
  for (size_t i = 0; i < spans.size(); ++i)
    orders.first += (i ? std::string(1, kBetween) : "") + spans[i].Verdict;
  std::sort(spans.begin(), spans.end(), [](const VerdictSpan& a, const VerdictSpan& b) {
    return std::tie(a.LastUtc, a.LastId) > std::tie(b.LastUtc, b.LastId);
  });
  for (size_t i = 0; i < spans.size(); ++i)
    orders.second += (i ? std::string(1, kBetween) : "") + spans[i].Verdict;
  return orders;
}

// The first verdict of a kept order that the reader counts; false when it counts none.
bool FirstCounted(const std::string& order, const std::vector<std::string>& counts, std::string& verdict) {
  // Skipping verdicts that are not counted lets one kept order serve any choice of counts. The
  // first counted name in first_order is the verdict of the board's first counted entry, and in
  // last_order that of its last. With A and B counted, the order X, B, A gives B.
  size_t at = 0;
  // The test is <= so that an empty verdict, alone or at the end of the order, is still compared.
  while (at <= order.size()) {
    size_t end = order.find(kBetween, at);
    if (end == std::string::npos) end = order.size();
    verdict = order.substr(at, end - at);
    if (std::find(counts.begin(), counts.end(), verdict) != counts.end()) return true;
    at = end + 1;
  }
  return false;
}

// Files one entry into its board's state and moves the board to another row of archive_day_boards
// when its orders change. The spread never falls: 0 means that all entries lie at the home, 1 that
// some lie elsewhere, 2 that the board has more than three verdicts and is no longer counted in
// archive_day_boards. Entries may come out of time order, because days and spans are widened at
// either end.
bool KeepBoard(ArchiveConnection& c, const ArchiveEntry& entry, int64_t id, int64_t time_utc,
               std::string& error) {
  const std::string day = entry.Time.substr(0, 10);
  std::vector<ArchiveRow> rows;
  // Taking the board's row first makes two stations filing one board at once take turns.
  if (!c.Query(
          "INSERT INTO archive_boards (serial, home_day, home_station, home_operator, first_day, last_day, "
          "spread) VALUES (?, ?, ?, ?, ?, ?, 0) ON CONFLICT (serial) DO UPDATE SET "
          "first_day = CASE WHEN excluded.first_day < archive_boards.first_day THEN excluded.first_day "
          "ELSE archive_boards.first_day END, "
          "last_day = CASE WHEN excluded.last_day > archive_boards.last_day THEN excluded.last_day "
          "ELSE archive_boards.last_day END, "
          "spread = CASE WHEN archive_boards.spread > 0 THEN archive_boards.spread "
          "WHEN archive_boards.home_day = excluded.home_day AND archive_boards.home_station = "
          "excluded.home_station AND archive_boards.home_operator = excluded.home_operator THEN 0 ELSE 1 END "
          "RETURNING home_day, home_station, home_operator, spread",
          {entry.Serial, day, entry.Station, entry.Operator, day, day}, rows, error) ||
      rows.empty())
    return false;
  // The home is read back from the row, not taken from this entry: the upsert leaves it alone,
  // even when a later filing carries an earlier time.
  const std::string home_day = rows[0][0], home_station = rows[0][1], home_operator = rows[0][2];
  // RETURNING gives the row after the upsert, so this entry may already have raised the spread
  // from 0 to 1.
  const int64_t old_spread = ArchiveNumber(rows[0][3]);
  // The home itself is not listed as a place, so PartlyTaken has to test the home columns as well.
  if ((day != home_day || entry.Station != home_station || entry.Operator != home_operator) &&
      !c.Exec("INSERT INTO archive_board_places (day, station, operator, serial) VALUES (?, ?, ?, ?) "
              "ON CONFLICT DO NOTHING",
              {day, entry.Station, entry.Operator, entry.Serial}, error))
    return false;
  if (!c.Query("SELECT verdict, first_utc, first_id, last_utc, last_id FROM archive_board_verdicts WHERE "
               "serial = ?",
               {entry.Serial}, rows, error))
    return false;
  std::vector<VerdictSpan> before;
  for (const ArchiveRow& row : rows)
    before.push_back(
        {row[0], ArchiveNumber(row[1]), ArchiveNumber(row[2]), ArchiveNumber(row[3]), ArchiveNumber(row[4])});
  // The state before is kept unchanged, because its orders name the row the board has to leave.
  std::vector<VerdictSpan> after = before;
  auto span = std::find_if(after.begin(), after.end(),
                           [&](const VerdictSpan& s) { return s.Verdict == entry.Verdict; });
  if (span == after.end()) {
    after.push_back({entry.Verdict, time_utc, id, time_utc, id});
    // push_back may move the vector's storage, so the iterator is taken again.
    span = after.end() - 1;
  } else {
    // At most one of these two tests holds; an entry between the verdict's first and last leaves
    // the span as it was.
    if (std::tie(time_utc, id) < std::tie(span->FirstUtc, span->FirstId))
      span->FirstUtc = time_utc, span->FirstId = id;
    if (std::tie(time_utc, id) > std::tie(span->LastUtc, span->LastId))
      span->LastUtc = time_utc, span->LastId = id;
  }
  // The span was merged above, so a conflict overwrites the stored values instead of adding to
  // them.
  if (!c.Exec("INSERT INTO archive_board_verdicts (serial, verdict, first_utc, first_id, last_utc, last_id) "
              "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (serial, verdict) DO UPDATE SET first_utc = "
              "excluded.first_utc, "
              "first_id = excluded.first_id, last_utc = excluded.last_utc, last_id = excluded.last_id",
              {entry.Serial, span->Verdict, span->FirstUtc, span->FirstId, span->LastUtc, span->LastId},
              error))
    return false;
  // One entry adds at most one verdict, so the fourth distinct verdict is the step to 2, and
  // nothing leads back from there.
  const int64_t new_spread = old_spread == 2 || after.size() > 3 ? 2 : old_spread;
  if (new_spread != old_spread &&
      !c.Exec("UPDATE archive_boards SET spread = ? WHERE serial = ?", {new_spread, entry.Serial}, error))
    return false;
  // Keyed by the orders, so a board whose orders stay the same gets -1 and +1 on one key and
  // causes no write. When B follows A, the row A / A loses one board and the row A, B / B, A gains
  // one. A new board only gains, and a board that reaches spread 2 only loses its old row.
  std::map<Orders, int64_t> change;
  if (!before.empty() && old_spread < 2) change[OrdersOf(before)] -= 1;
  if (new_spread < 2) change[OrdersOf(after)] += 1;
  std::vector<ArchiveValue> params;
  size_t changed = 0;
  for (const auto& [orders, boards] : change) {
    if (boards == 0) continue;
    // The key is the home, not this entry's place, so the row reduced is the one that was raised
    // for this board before.
    for (const ArchiveValue& v : std::vector<ArchiveValue>{home_day, home_station, home_operator,
                                                           orders.first, orders.second, boards})
      params.push_back(v);
    ++changed;
  }
  // VALUES needs at least one row, so no change is a success without a statement.
  return changed == 0 ||
         c.Exec(
             "INSERT INTO archive_day_boards (day, station, operator, first_order, last_order, boards) "
             "VALUES " +
                 ArchiveMarks(changed, "(?, ?, ?, ?, ?, ?)") +
                 " ON CONFLICT (day, station, operator, first_order, last_order) DO UPDATE SET "
                 "boards = archive_day_boards.boards + excluded.boards",
             params, error);
}

// Rows of one kept failure table, one per distinct failure, in one statement.
template <typename Key>
bool KeepFailures(ArchiveConnection& c, const ArchiveEntry& entry, const std::vector<Key>& failures,
                  const char* table, const char* column, std::string& error) {
  // Repeats within one entry are added up first: 3, 3, 5 becomes 3 with 2 and 5 with 1. The
  // statement then names no key twice, which some databases refuse in an INSERT with ON CONFLICT
  // DO UPDATE.
  std::map<Key, int64_t> counts;
  for (const Key& failure : failures) ++counts[failure];
  if (counts.empty()) return true;
  std::vector<ArchiveValue> params;
  for (const auto& [failure, count] : counts) {
    params.insert(params.end(), {entry.Time.substr(0, 10), entry.Station, entry.Operator, entry.Verdict});
    if constexpr (std::is_same_v<Key, int>)
      params.push_back(int64_t{failure});
    else
      params.push_back(failure);
    params.push_back(count);
  }
  // Table and column become part of the SQL text and come from literals in ArchiveKeepFigures; the
  // entry's own values are bound.
  return c.Exec(std::string("INSERT INTO ") + table + " (day, station, operator, verdict, " + column +
                    ", failures) VALUES " + ArchiveMarks(counts.size(), "(?, ?, ?, ?, ?, ?)") +
                    " ON CONFLICT (day, station, operator, verdict, " + column +
                    ") DO UPDATE SET failures = " + table + ".failures + excluded.failures",
                params, error);
}

// The entries the figures count, among the filtered ones, and more_where over them.
std::string CountedCondition(const ArchiveFilter& filter, const ArchiveCounted& counted,
                             ArchiveDialect dialect, const ArchiveOffsets& offsets, const std::string& table,
                             std::vector<ArchiveValue>& params) {
  // The values are appended in the order of the question marks: the filter's, then the two
  // verdicts. A caller with marks ahead of this condition has to push their values before the
  // call, and later ones after it.
  std::string where = ArchiveEntryCondition(filter, dialect, offsets, table, params);
  where += " AND " + table + "refers_to = 0 AND " + table + "verdict IN (?, ?)";
  params.push_back(counted.Good);
  params.push_back(counted.NotGood);
  return where;
}

// Good counts boards whose last counted verdict is good, FirstGood those whose first one is. A
// board that fails and then passes adds to Boards and Good only.
struct BoardCounts {
  int64_t Boards = 0, Good = 0, FirstGood = 0;
};

// The boards among the filtered entries (and those of more_where), from the entries themselves.
bool BoardsFromEntries(ArchiveConnection& c, const ArchiveFilter& filter, const ArchiveCounted& counted,
                       const ArchiveOffsets& offsets, const std::string& more_where,
                       const std::vector<ArchiveValue>& more_params, BoardCounts& counts,
                       std::string& error) {
  std::vector<ArchiveValue> params;
  // This mark stands in the inner SELECT, ahead of the WHERE, so its value goes in first.
  params.push_back(counted.Good);
  std::string where = CountedCondition(filter, counted, c.Dialect(), offsets, "", params);
  if (!more_where.empty()) {
    where += " AND " + more_where;
    params.insert(params.end(), more_params.begin(), more_params.end());
  }
  // The full frame is needed: with the default one, LAST_VALUE on the row nth = 1 would see only
  // the first entry and repeat its verdict. COALESCE turns the NULL that SUM gives over no boards
  // into 0.
  std::vector<ArchiveRow> rows;
  // One pass in each board's time order: its first and last counted verdicts, one row per board.
  if (!c.Query("SELECT COUNT(*), CAST(COALESCE(SUM(last_good), 0) AS BIGINT), "
               "CAST(COALESCE(SUM(first_good), 0) AS BIGINT) FROM ("
               "SELECT FIRST_VALUE(good) OVER board AS first_good, LAST_VALUE(good) OVER board AS last_good, "
               "ROW_NUMBER() OVER board AS nth FROM ("
               "SELECT serial, time_utc, id, CASE WHEN verdict = ? THEN 1 ELSE 0 END AS good "
               "FROM archive_entries WHERE " +
                   where +
                   ") AS counted "
                   "WINDOW board AS (PARTITION BY serial ORDER BY time_utc, id "
                   "ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)) AS boards WHERE nth = 1",
               params, rows, error) ||
      rows.empty())
    return false;
  counts.Boards = ArchiveNumber(rows[0][0]);
  counts.Good = ArchiveNumber(rows[0][1]);
  counts.FirstGood = ArchiveNumber(rows[0][2]);
  return true;
}

// Counts failures by joining them to the entries, for a filter the kept tables cannot answer. Both
// queries have the same marks in the same order, so one list of values serves both.
bool FailuresFromEntries(ArchiveConnection& c, const ArchiveFilter& filter, const ArchiveCounted& counted,
                         const ArchiveOffsets& offsets, ArchiveFigures& figures, std::string& error) {
  std::vector<ArchiveValue> params;
  const std::string where = CountedCondition(filter, counted, c.Dialect(), offsets, "e.", params);
  params.push_back(counted.NotGood);
  std::vector<ArchiveRow> rows;
  if (!c.Query("SELECT f.channel, COUNT(*) FROM archive_channel_failures f "
               "JOIN archive_entries e ON e.id = f.entry_id WHERE " +
                   where + " AND e.verdict = ? GROUP BY f.channel",
               params, rows, error))
    return false;
  for (const ArchiveRow& row : rows)
    figures.ChannelFailures.emplace_back(static_cast<int>(ArchiveNumber(row[0])),
                                         static_cast<int>(ArchiveNumber(row[1])));
  if (!c.Query("SELECT f.tolerance, COUNT(*) FROM archive_tolerance_failures f "
               "JOIN archive_entries e ON e.id = f.entry_id WHERE " +
                   where + " AND e.verdict = ? GROUP BY f.tolerance",
               params, rows, error))
    return false;
  for (const ArchiveRow& row : rows)
    figures.ToleranceFailures.emplace_back(row[0], static_cast<int>(ArchiveNumber(row[1])));
  return true;
}

// The verdict asked for is fixed to counted.NotGood, so FiguresKept calls this only when that
// verdict is among those the filter counts.
bool FailuresKept(ArchiveConnection& c, const ArchiveFilter& filter, const ArchiveCounted& counted,
                  ArchiveFigures& figures, std::string& error) {
  std::vector<ArchiveValue> params;
  const std::string where = ArchiveDayCondition(filter, "", params) + " AND verdict = ?";
  params.push_back(counted.NotGood);
  std::vector<ArchiveRow> rows;
  if (!c.Query("SELECT channel, CAST(SUM(failures) AS BIGINT) FROM archive_day_channels WHERE " + where +
                   " GROUP BY channel",
               params, rows, error))
    return false;
  for (const ArchiveRow& row : rows)
    if (ArchiveNumber(row[1]) > 0)
      figures.ChannelFailures.emplace_back(static_cast<int>(ArchiveNumber(row[0])),
                                           static_cast<int>(ArchiveNumber(row[1])));
  if (!c.Query("SELECT tolerance, CAST(SUM(failures) AS BIGINT) FROM archive_day_tolerances WHERE " + where +
                   " GROUP BY tolerance",
               params, rows, error))
    return false;
  for (const ArchiveRow& row : rows)
    if (ArchiveNumber(row[1]) > 0)
      figures.ToleranceFailures.emplace_back(row[0], static_cast<int>(ArchiveNumber(row[1])));
  return true;
}

// The boards kept under the filter's days, station and operator, by the order of their verdicts.
bool BoardsKept(ArchiveConnection& c, const ArchiveFilter& filter, const ArchiveCounted& counted,
                const std::vector<std::string>& counts, BoardCounts& boards, std::string& error) {
  // The sums are grouped by pair of orders, so the loop runs once per distinct pair and not once
  // per board. Both orders of a row hold the same verdicts, so the two FirstCounted calls find a
  // counted one together or not at all.
  std::vector<ArchiveValue> params;
  std::vector<ArchiveRow> rows;
  if (!c.Query("SELECT first_order, last_order, CAST(SUM(boards) AS BIGINT) FROM archive_day_boards WHERE " +
                   ArchiveDayCondition(filter, "", params) + " GROUP BY first_order, last_order",
               params, rows, error))
    return false;
  for (const ArchiveRow& row : rows) {
    // A row whose boards have all moved to other orders stays in the table with 0, and adds
    // nothing.
    const int64_t n = ArchiveNumber(row[2]);
    std::string first, last;
    if (n == 0 || !FirstCounted(row[0], counts, first) || !FirstCounted(row[1], counts, last)) continue;
    boards.Boards += n;
    boards.Good += last == counted.Good ? n : 0;
    boards.FirstGood += first == counted.Good ? n : 0;
  }
  return true;
}

// The boards the filter may take only in part (some of their entries and not others), as a
// condition over archive_boards b; empty when the filter takes every board whole. A span of days
// cuts only the boards that cross its first or last day; a station or an operator, the boards
// with more than their home that touch it. Boards with more verdicts than the kept orders hold
// are apart: never kept, always worked out.
std::string PartlyTaken(const ArchiveFilter& filter, std::vector<ArchiveValue>& params) {
  // The values are appended in the order of the marks in the returned text, so the caller has to
  // pass on both together. Only spread 1 is asked for: a board of spread 0 has a single day,
  // station and operator, so such a filter takes it whole or not at all.
  const bool since = !filter.Since.empty(), until = !filter.Until.empty();
  if (!filter.Station.empty() || !filter.Operator.empty()) {
    std::string where = "b.spread = 1 AND (" + ArchiveDayCondition(filter, "b.home_", params) +
                        " OR b.serial IN (SELECT serial FROM archive_board_places WHERE ";
    return where + ArchiveDayCondition(filter, "", params) + "))";
  }
  // With no day, station or operator to cut by, the empty text tells FiguresKept to skip its
  // correction.
  if (!since && !until) return {};
  std::string where = "b.spread = 1 AND (";
  // Days compare as text, which for YYYY-MM-DD is date order. With a span from the 10th to the
  // 20th, a board seen from the 8th to the 12th crosses the start and one from the 18th to the
  // 25th crosses the end; one from the 12th to the 18th matches neither and stays as kept.
  if (since) {
    where += "(b.last_day >= ? AND b.first_day < ?)";
    params.insert(params.end(), {filter.Since, filter.Since});
  }
  if (until) {
    where += std::string(since ? " OR " : "") + "(b.last_day > ? AND b.first_day <= ?)";
    params.insert(params.end(), {filter.Until, filter.Until});
  }
  return where + ")";
}

// Takes the boards kept under the filter, subtracts the kept share of those the filter cuts, and
// adds what the entries say of the cut boards and of those with spread 2. Say the span ends on the
// 20th and a board has its home on the 12th and a last entry on the 25th. It is kept as one board
// with the verdict of the 25th, comes off with that same verdict, and goes back on with its last
// verdict up to the 20th.
ArchiveFigures FiguresKept(ArchiveConnection& c, const ArchiveFilter& filter, const ArchiveCounted& counted,
                           const ArchiveOffsets& offsets, std::string& error) {
  ArchiveFigures figures;
  std::vector<std::string> counts = {counted.Good, counted.NotGood};
  if (!filter.Verdict.empty()) {
    // A filter on a verdict outside the two counted ones gives zero figures and no error.
    if (std::find(counts.begin(), counts.end(), filter.Verdict) == counts.end()) return figures;
    counts = {filter.Verdict};
  }
  BoardCounts kept;
  if (!BoardsKept(c, filter, counted, counts, kept, error)) return figures;
  // The boards the filter takes in part: kept whole under their home, which the filter may take,
  // so that part comes off and what the filter takes of their entries goes on.
  std::vector<ArchiveValue> part_params;
  const std::string part = PartlyTaken(filter, part_params);
  if (!part.empty()) {
    // A copy, because the home's values are appended here, while the query further down needs
    // those of the part alone.
    std::vector<ArchiveValue> params = part_params;
    const std::string home = ArchiveDayCondition(filter, "b.home_", params);
    ArchiveFilter verdict_only;
    // Only the verdict is carried over. What comes off must equal what BoardsKept added, and that
    // was drawn from the whole board, whatever the filter says of days and places.
    verdict_only.Verdict = filter.Verdict;
    BoardCounts whole;
    if (!BoardsFromEntries(
            c, verdict_only, counted, offsets,
            "serial IN (SELECT b.serial FROM archive_boards b WHERE " + part + " AND " + home + ")", params,
            whole, error))
      return figures;
    kept.Boards -= whole.Boards;
    kept.Good -= whole.Good;
    kept.FirstGood -= whole.FirstGood;
  }
  std::vector<ArchiveValue> params;
  // Boards of spread 2 are not among the kept rows, so they are added under any filter with
  // nothing to take off. The two branches ask for different spreads, so no board is listed twice.
  std::string taken = "SELECT b.serial FROM archive_boards b WHERE b.spread = 2";
  if (!part.empty()) {
    taken += " UNION ALL SELECT b.serial FROM archive_boards b WHERE " + part;
    params = part_params;
  }
  BoardCounts worked_out;
  // The full filter applies here, so the first and last verdicts are those among the entries it
  // takes.
  if (!BoardsFromEntries(c, filter, counted, offsets, "serial IN (" + taken + ")", params, worked_out, error))
    return figures;
  figures.Boards = static_cast<int>(kept.Boards + worked_out.Boards);
  figures.Good = static_cast<int>(kept.Good + worked_out.Good);
  // A counted board ends on one of the two counted verdicts, so those that are not good are the
  // remainder.
  figures.NotGood = figures.Boards - figures.Good;
  const int64_t first_pass = kept.FirstGood + worked_out.FirstGood;
  figures.FirstPassYieldPercent =
      figures.Boards == 0 ? 0.0 : 100.0 * static_cast<double>(first_pass) / figures.Boards;
  // A filter on the good verdict alone leaves the failure lists empty.
  if (std::find(counts.begin(), counts.end(), counted.NotGood) != counts.end())
    FailuresKept(c, filter, counted, figures, error);
  return figures;
}

// Most first; ties in the same order on every database, whatever its collation.
void FailuresOrdered(ArchiveFigures& figures) {
  // Channel 7 with 5 failures, 1 with 9 and 3 with 5 come out as 1, 3, 7. The lambda is generic
  // because one list is keyed by number and the other by text.
  auto most_first = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  std::sort(figures.ChannelFailures.begin(), figures.ChannelFailures.end(), most_first);
  std::sort(figures.ToleranceFailures.begin(), figures.ToleranceFailures.end(), most_first);
}

enum class ArchiveGroup { Day, Station, Operator };

// The result is placed in SQL text as a column name. Operator leaves the switch and takes the last
// return, so each path gives a name.
const char* GroupColumn(ArchiveGroup group) {
  switch (group) {
    case ArchiveGroup::Day:
      return "day";
    case ArchiveGroup::Station:
      return "station";
    case ArchiveGroup::Operator:
      break;
  }
  return "operator";
}

using GroupBoards = std::map<std::string, BoardCounts>;

// The index g into this array also picks the name in CutEntry, the column of a row and the list in
// ArchiveGroupFiguresRead, so day, station, operator has to be the order in all of them.
constexpr ArchiveGroup kGroups[] = {ArchiveGroup::Day, ArchiveGroup::Station, ArchiveGroup::Operator};

// One counted entry of a board that a span cuts: its day, station and operator, whether it is good
// and whether the filter takes it.
struct CutEntry {
  std::string Names[3];
  bool Good = false, Taken = false;
};

// A board of entries the groups cut (rows in the journal's order): its kept whole comes off under
// its home when the filter takes the home (home_taken), and in each group it is its taken entries
// there.
void CutBoardCounted(const std::vector<CutEntry>& rows, bool home_taken, const std::string (&home)[3],
                     GroupBoards (&boards)[3]) {
  // A board counts in each group where it has taken entries, so the stations together can show
  // more boards than there are. Take entries not good at P, good at Q, good at P, with the home at
  // P taken. P loses one board and gains one with the same verdicts, so it stays as it was; Q
  // gains a board that is good both first and last.
  if (rows.empty()) return;
  for (int g = 0; g < 3; ++g) {
    // The rows hold the board's counted entries whether taken or not, so front and back give the
    // same verdicts that the kept orders gave when the home was counted.
    if (home_taken) {
      BoardCounts& b = boards[g][home[g]];
      b.Boards -= 1;
      b.Good -= rows.back().Good ? 1 : 0;
      b.FirstGood -= rows.front().Good ? 1 : 0;
    }
    std::map<std::string, std::pair<bool, bool>> firsts_lasts;  // by name: first good, last good
    for (const CutEntry& e : rows) {
      if (!e.Taken) continue;
      // The first taken entry under a name sets both flags and later ones move only the last,
      // which is why the rows must come in time order.
      auto [at, first] = firsts_lasts.try_emplace(e.Names[g], e.Good, e.Good);
      if (!first) at->second.second = e.Good;
    }
    for (const auto& [name, goods] : firsts_lasts) {
      BoardCounts& b = boards[g][name];
      b.Boards += 1;
      b.Good += goods.second ? 1 : 0;
      b.FirstGood += goods.first ? 1 : 0;
    }
  }
}

// The boards the groups cut: those with entries under more than their home whose days meet the
// span (kept whole under their home), and those with more verdicts than the kept orders hold
// (never kept), read in one pass over their entries.
// Each branch on its own index: the few boards of many verdicts, the boards of the span's days.
const std::string kCutColumns = "b.serial, b.spread, b.home_day, b.home_station, b.home_operator";

// Adds its corrections to boards without clearing it, so they join the sums the caller makes from
// archive_day_boards.
bool CutBoardsRead(ArchiveConnection& c, const ArchiveFilter& filter, const ArchiveCounted& counted,
                   const ArchiveOffsets& offsets, GroupBoards (&boards)[3], std::string& error) {
  // The values are pushed as the marks appear in the SQL below: the two CASE conditions, then
  // near, then the two verdicts.
  std::vector<ArchiveValue> params;
  const std::string taken = ArchiveEntryCondition(filter, c.Dialect(), offsets, "e.", params);
  const std::string home_taken = ArchiveDayCondition(filter, "b.home_", params);
  // Unlike PartlyTaken, this also takes boards that lie wholly inside the span, since their
  // entries still fall into different days, stations or operators. A home day lies between the
  // board's first and last day, so a board whose home is in the span is always read and its kept
  // share comes off.
  std::string near = "b.spread = 1";
  if (!filter.Since.empty()) {
    near += " AND b.last_day >= ?";
    params.push_back(filter.Since);
  }
  if (!filter.Until.empty()) {
    near += " AND b.first_day <= ?";
    params.push_back(filter.Until);
  }
  params.insert(params.end(), {counted.Good, counted.NotGood});
  std::vector<ArchiveRow> rows;
  // The filter stands in a CASE and not in the WHERE, so entries it does not take come back too:
  // the kept share can only be taken off with the whole board in view. The second CASE gives 0 for
  // spread 2, where nothing is kept.
  if (!c.Query("SELECT e.serial, e.day, e.station, e.operator, e.verdict, CASE WHEN " + taken +
                   " THEN 1 ELSE 0 END, CASE WHEN b.spread = 1 AND " + home_taken +
                   " THEN 1 ELSE 0 END, b.home_day, b.home_station, b.home_operator, e.time_utc, e.id "
                   "FROM (SELECT " +
                   kCutColumns + " FROM archive_boards b WHERE b.spread = 2 UNION ALL SELECT " + kCutColumns +
                   " FROM archive_boards b WHERE " + near +
                   ") AS b JOIN archive_entries e ON e.serial = b.serial "
                   "WHERE e.refers_to = 0 AND e.verdict IN (?, ?)",
               params, rows, error))
    return false;
  // Each board's entries in the journal's order, sorted here: asked of the database, the order
  // leads a server's planner to walk the whole serial index.
  std::vector<std::tuple<std::string, int64_t, int64_t, size_t>> order;
  order.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    order.emplace_back(rows[i][0], ArchiveNumber(rows[i][10]), ArchiveNumber(rows[i][11]), i);
  // The serial leads the tuple, so a board's entries stand together, by time and then id; the last
  // member only points back to the row.
  std::sort(order.begin(), order.end());
  std::vector<CutEntry> board;
  for (size_t k = 0; k < order.size(); ++k) {
    const ArchiveRow& row = rows[std::get<3>(order[k])];
    board.push_back({{row[1], row[2], row[3]}, row[4] == counted.Good, row[5] == "1"});
    // A board ends at the last row or where the next serial differs. The home and its flag are the
    // same on all rows of a board, so the last row can supply them.
    if (k + 1 == order.size() || std::get<0>(order[k + 1]) != row[0]) {
      const std::string home[3] = {row[7], row[8], row[9]};
      CutBoardCounted(board, row[6] == "1", home, boards);
      board.clear();
    }
  }
  return true;
}

// The failures kept under filter's days, station and operator, by group.
template <typename Key>
bool GroupFailuresKept(ArchiveConnection& c, const ArchiveFilter& filter, const ArchiveCounted& counted,
                       const std::string& group, const char* table, const char* column,
                       std::map<std::string, ArchiveFigures>& figures, std::string& error) {
  // Rows come one per name and failure, and Key decides which list they join. The lists are left
  // unsorted for FailuresOrdered. The group, table and column become SQL text, so they have to be
  // fixed names and never input.
  std::vector<ArchiveValue> params;
  const std::string where = ArchiveDayCondition(filter, "", params) + " AND verdict = ?";
  params.push_back(counted.NotGood);
  std::vector<ArchiveRow> rows;
  if (!c.Query("SELECT " + group + ", " + column + ", CAST(SUM(failures) AS BIGINT) FROM " + table +
                   " WHERE " + where + " GROUP BY " + group + ", " + column,
               params, rows, error))
    return false;
  for (const ArchiveRow& row : rows) {
    const int n = static_cast<int>(ArchiveNumber(row[2]));
    if (n <= 0) continue;
    ArchiveFigures& f = figures[row[0]];
    if constexpr (std::is_same_v<Key, int>)
      f.ChannelFailures.emplace_back(static_cast<int>(ArchiveNumber(row[1])), n);
    else
      f.ToleranceFailures.emplace_back(row[1], n);
  }
  return true;
}

// Each name asked apart: a part of a serial or a verdict, which the kept figures do not group.
std::vector<ArchiveGroupFigures> GroupFiguresAsked(ArchiveConnection& c, const ArchiveFilter& filter,
                                                   const ArchiveCounted& counted, ArchiveGroup group,
                                                   const std::vector<std::string>& names,
                                                   std::string& error) {
  // Runs the whole reading once per name, so the work grows with the number of names.
  // ArchiveFiguresRead clears error when it starts, so error is checked after each call, before
  // the next one could wipe it.
  std::vector<ArchiveGroupFigures> groups;
  for (const std::string& name : names) {
    // The name replaces the filter's own days, station or operator. It came from entries the
    // filter takes, so this only narrows the filter.
    ArchiveFilter one = filter;
    if (group == ArchiveGroup::Day)
      one.Since = one.Until = name;
    else
      (group == ArchiveGroup::Station ? one.Station : one.Operator) = name;
    groups.push_back({name, ArchiveFiguresRead(c, one, counted, error)});
    if (!error.empty()) return {};
  }
  return groups;
}

}  // namespace

// Meant to run once per stored entry, since its statements add to totals and a second run would
// count the entry twice. When a later statement fails, nothing here undoes the earlier ones; false
// leaves that to the caller.
bool ArchiveKeepFigures(ArchiveConnection& c, const ArchiveEntry& entry, int64_t id, int64_t refers_to,
                        std::string& error) {
  int64_t time_utc = 0, local = 0;
  // Neither result is checked, so the time must already have passed ArchiveEntryFault. The first
  // 19 characters carry no offset and are read as UTC, so local - time_utc is the offset itself:
  // 10800 for +03:00.
  ArchiveTimeSeconds(entry.Time, time_utc);
  ArchiveTimeSeconds(entry.Time.substr(0, 19), local);
  // This is the day as the entry's own clock wrote it, which can differ from the UTC day.
  const std::string day = entry.Time.substr(0, 10);
  if (!c.Exec("INSERT INTO archive_time_offsets (offset_s) VALUES (?) ON CONFLICT DO NOTHING",
              {local - time_utc}, error))
    return false;
  if (!c.Exec(
          "INSERT INTO archive_day_entries (day, station, operator, verdict, entries) VALUES (?, ?, ?, ?, 1) "
          "ON CONFLICT (day, station, operator, verdict) DO UPDATE SET entries = archive_day_entries.entries "
          "+ 1",
          {day, entry.Station, entry.Operator, entry.Verdict}, error))
    return false;
  // The rowid is set to the entry's id, which ties this SQLite-only row to its entry.
  if (c.Dialect() == ArchiveDialect::Sqlite &&
      !c.Exec("INSERT INTO archive_serials (rowid, serial) VALUES (?, ?)", {id, entry.Serial}, error))
    return false;
  if (refers_to != 0) return true;  // a reprint is listed and counted as an entry, never as a board
  return KeepFailures(c, entry, entry.FailedChannels, "archive_day_channels", "channel", error) &&
         KeepFailures(c, entry, entry.FailedTolerances, "archive_day_tolerances", "tolerance", error) &&
         KeepBoard(c, entry, id, time_utc, error);
}

// The kept totals carry no serial, so a part of a serial is answered from the entries and any
// other filter by FiguresKept. After a failure the figures may be empty or partly filled, so error
// has to be looked at before them.
ArchiveFigures ArchiveFiguresRead(ArchiveConnection& c, const ArchiveFilter& filter,
                                  const ArchiveCounted& counted, std::string& error) {
  error.clear();
  ArchiveFigures figures;
  ArchiveOffsets offsets;
  if (!ArchiveOffsetsRead(c, offsets, error)) return figures;
  if (!filter.SerialPart.empty()) {
    BoardCounts boards;
    if (!BoardsFromEntries(c, filter, counted, offsets, "", {}, boards, error)) return figures;
    figures.Boards = static_cast<int>(boards.Boards);
    figures.Good = static_cast<int>(boards.Good);
    figures.NotGood = figures.Boards - figures.Good;
    figures.FirstPassYieldPercent =
        figures.Boards == 0 ? 0.0 : 100.0 * static_cast<double>(boards.FirstGood) / figures.Boards;
    FailuresFromEntries(c, filter, counted, offsets, figures, error);
  } else {
    figures = FiguresKept(c, filter, counted, offsets, error);
  }
  FailuresOrdered(figures);
  return figures;
}

// Counts entries and not boards: reprints are included, because ArchiveKeepFigures raises
// archive_day_entries before it turns them away. A result of 0 can also mean a failed query, so
// error must be checked.
int ArchiveCountRead(ArchiveConnection& c, const ArchiveFilter& filter, std::string& error) {
  error.clear();
  std::vector<ArchiveValue> params;
  std::vector<ArchiveRow> rows;
  if (filter.SerialPart.empty()) {
    std::string where = ArchiveDayCondition(filter, "", params);
    if (!filter.Verdict.empty()) {
      where += " AND verdict = ?";
      params.push_back(filter.Verdict);
    }
    if (!c.Query("SELECT CAST(COALESCE(SUM(entries), 0) AS BIGINT) FROM archive_day_entries WHERE " + where,
                 params, rows, error) ||
        rows.empty())
      return 0;
    return static_cast<int>(ArchiveNumber(rows[0][0]));
  }
  ArchiveOffsets offsets;
  if (!ArchiveOffsetsRead(c, offsets, error)) return 0;
  if (!c.Query("SELECT COUNT(*) FROM archive_entries WHERE " +
                   ArchiveEntryCondition(filter, c.Dialect(), offsets, "", params),
               params, rows, error) ||
      rows.empty())
    return 0;
  return static_cast<int>(ArchiveNumber(rows[0][0]));
}

// Collects the names first, then the boards and failures under each, and fills the three lists
// last. With a part of a serial or a verdict in the filter, each name is asked apart instead. On
// false, groups may hold some lists and not others.
bool ArchiveGroupFiguresRead(ArchiveConnection& c, const ArchiveFilter& filter, const ArchiveCounted& counted,
                             ArchiveGroups& groups, std::string& error) {
  error.clear();
  groups = {};
  std::vector<ArchiveGroupFigures>* lists[3] = {&groups.Days, &groups.Stations, &groups.Operators};
  std::vector<ArchiveValue> day_params;
  const std::string days = ArchiveDayCondition(filter, "", day_params);
  std::map<std::string, ArchiveFigures> figures[3];  // by name, in bytes' order on every database
  std::vector<ArchiveRow> rows;
  ArchiveOffsets offsets;
  if (!ArchiveOffsetsRead(c, offsets, error)) return false;
  // The names: every entry, reprints too, is counted under its day, station, operator and verdict;
  // a part of a serial only the entries know.
  std::vector<ArchiveValue> name_params;
  // This text and name_params belong together; the branch below replaces both, or the marks and
  // the values would no longer match.
  std::string names = "SELECT DISTINCT day, station, operator FROM archive_entries e WHERE " +
                      ArchiveEntryCondition(filter, c.Dialect(), offsets, "e.", name_params);
  if (filter.SerialPart.empty()) {
    name_params = day_params;
    names = "SELECT day, station, operator FROM archive_day_entries WHERE " + days;
    if (!filter.Verdict.empty()) {
      names += " AND verdict = ?";
      name_params.push_back(filter.Verdict);
    }
  }
  if (!c.Query(names, name_params, rows, error)) return false;
  // Naming the groups up front gives a group its line of zeros even when it holds only reprints or
  // verdicts that are not counted.
  for (const ArchiveRow& row : rows)
    for (int g = 0; g < 3; ++g) figures[g][row[g]];
  if (!filter.SerialPart.empty() || !filter.Verdict.empty()) {
    for (int g = 0; g < 3; ++g) {
      std::vector<std::string> names;
      for (const auto& [name, f] : figures[g]) names.push_back(name);
      *lists[g] = GroupFiguresAsked(c, filter, counted, kGroups[g], names, error);
      if (!error.empty()) return false;
    }
    return true;
  }
  const std::vector<std::string> counts = {counted.Good, counted.NotGood};
  GroupBoards boards[3];
  if (!c.Query(
          "SELECT day, station, operator, first_order, last_order, boards FROM archive_day_boards WHERE " +
              days,
          day_params, rows, error))
    return false;
  // Each row goes whole to the day, station and operator of its home; CutBoardsRead then corrects
  // the boards that have entries elsewhere.
  for (const ArchiveRow& row : rows) {
    const int64_t n = ArchiveNumber(row[5]);
    std::string first, last;
    if (n == 0 || !FirstCounted(row[3], counts, first) || !FirstCounted(row[4], counts, last)) continue;
    for (int g = 0; g < 3; ++g) {
      BoardCounts& b = boards[g][row[g]];
      b.Boards += n;
      b.Good += last == counted.Good ? n : 0;
      b.FirstGood += first == counted.Good ? n : 0;
    }
  }
  if (!CutBoardsRead(c, filter, counted, offsets, boards, error)) return false;
  for (int g = 0; g < 3; ++g) {
    const std::string column = GroupColumn(kGroups[g]);
    if (!GroupFailuresKept<int>(c, filter, counted, column, "archive_day_channels", "channel", figures[g],
                                error) ||
        !GroupFailuresKept<std::string>(c, filter, counted, column, "archive_day_tolerances", "tolerance",
                                        figures[g], error))
      return false;
    // The map yields the names in order, so days run from the earliest. A name without a counted
    // board gets zero counts from boards[g][name], which the test before the division covers.
    for (auto& [name, f] : figures[g]) {
      const BoardCounts& b = boards[g][name];
      f.Boards = static_cast<int>(b.Boards);
      f.Good = static_cast<int>(b.Good);
      f.NotGood = f.Boards - f.Good;
      f.FirstPassYieldPercent = f.Boards == 0 ? 0.0 : 100.0 * static_cast<double>(b.FirstGood) / f.Boards;
      FailuresOrdered(f);
      // The figures are moved out, so figures[g] must not be read after this loop.
      lists[g]->push_back({name, std::move(f)});
    }
  }
  return true;
}
