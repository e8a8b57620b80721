/*
 * Maintains running totals per day, station and channel as entries are stored, so that statistics
 * over a span need not open the entries themselves. StoreLineFigures adds one entry's figures
 * inside the caller's transaction and keeps a pointer to each station's latest entry.
 * ChannelSumsOf folds the totals over the days and stations asked for, and Names lists stations or
 * operators under the same SpanCondition. Latest follows the pointers and loads each entry through
 * Find.
 */
#include "platform/archive/sql_channel_figures.h"

#include <algorithm>
#include <charconv>

#include "platform/archive/entry_codec.h"
#include "platform/archive/sql_archive.h"

namespace {

// A real number bound as the shortest text that reads back as it, which both databases turn into
// their double precision for the column; and back.
ArchiveValue Real(double value) {
  // The shortest form of a double needs at most 24 characters, so 32 are enough. to_chars writes
  // no terminator; the length comes from end.
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// Text that holds no number reads as 0, the empty text that a NULL arrives as included.
double ArchiveReal(const std::string& text) {
  double real = 0;  // from_chars, not strtod: a database's number never takes the locale's separator
  if (std::from_chars(text.data(), text.data() + text.size(), real).ec != std::errc()) return 0;
  return real;
}

// Counts, sums and sums of squares can be added across days and stations, which means and
// deviations cannot. They are enough to get both later: values 2 and 4 keep count 2, sum 6 and
// squares 20, so the mean is 3 and the variance 20 / 2 - 9 = 1. The order must match the values
// StoreLineFigures binds after day, station and channel.
const char kSumColumns[] =
    "count, error_sum, error_squares, error_units_sum, error_units_squares, spread_sum, spread_squares, "
    "spread_units_sum, spread_units_squares";

// Two rows of "(?, ?)" give "(?, ?), (?, ?)". No rows give empty text, which cannot follow VALUES,
// so callers must have at least one.
std::string Marks(size_t rows, const std::string& one_row) {
  std::string marks;
  for (size_t i = 0; i < rows; ++i) marks += (i ? ", " : "") + one_row;
  return marks;
}

// The span and station as a condition over a table of kept sums, its values appended to params.
std::string SpanCondition(const ArchiveFilter& filter, std::vector<ArchiveValue>& params) {
  // Always true, so each part can begin with AND and an empty filter still makes a valid
  // condition. Both end days are included. Only Since, Until and Station are looked at; anything
  // else set in the filter has no effect here.
  std::string where = "1 = 1";
  if (!filter.Since.empty()) {
    where += " AND day >= ?";
    params.push_back(filter.Since);
  }
  if (!filter.Until.empty()) {
    where += " AND day <= ?";
    params.push_back(filter.Until);
  }
  if (!filter.Station.empty()) {
    where += " AND station = ?";
    params.push_back(filter.Station);
  }
  return where;
}

}  // namespace

// Call it once per newly stored entry, inside the transaction that stores it. The statements below
// add to existing rows, so a second call would count the entry twice, and a false return relies on
// the caller's rollback to undo what was already added.
bool StoreLineFigures(ArchiveConnection& c, int64_t id, const ArchiveEntry& entry, int64_t refers_to,
                      std::string& error) {
  int64_t time_utc = 0;
  ArchiveTimeSeconds(entry.Time, time_utc);
  // The station's latest in the journal's order: the later instant, then the higher id.
  if (!c.Exec(
          "INSERT INTO archive_station_latest (station, time_utc, entry_id) VALUES (?, ?, ?) "
          "ON CONFLICT (station) DO UPDATE SET time_utc = excluded.time_utc, entry_id = excluded.entry_id "
          "WHERE excluded.time_utc > archive_station_latest.time_utc OR "
          "(excluded.time_utc = archive_station_latest.time_utc AND "
          "excluded.entry_id > archive_station_latest.entry_id)",
          {entry.Station, time_utc, id}, error))
    return false;
  // Comes after the statement above on purpose: a reprint can become its station's latest but must
  // not add its figures a second time. An entry without figures stops here too, as it would leave
  // VALUES without rows.
  if (refers_to != 0 || entry.ChannelFigures.empty()) return true;
  const std::string day = entry.Time.substr(0, 10);
  std::vector<ArchiveValue> params;
  for (const ArchiveChannelFigure& f : entry.ChannelFigures) {
    // Twelve values, one for each mark of the row: the three key columns, a count of 1, then each
    // figure followed by its square. An error of 0.5 adds 0.5 to error_sum and 0.25 to
    // error_squares.
    for (ArchiveValue v : std::initializer_list<ArchiveValue>{
             day, entry.Station, int64_t{f.Channel}, int64_t{1}, Real(f.Error), Real(f.Error * f.Error),
             Real(f.ErrorUnits), Real(f.ErrorUnits * f.ErrorUnits), Real(f.Spread), Real(f.Spread * f.Spread),
             Real(f.SpreadUnits), Real(f.SpreadUnits * f.SpreadUnits)})
      params.push_back(std::move(v));
  }
  // One row per channel of the entry, so no row is met twice within the statement.
  if (!c.Exec(std::string("INSERT INTO archive_channel_days (day, station, channel, ") + kSumColumns +
                  ") VALUES " + Marks(entry.ChannelFigures.size(), "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") +
                  " ON CONFLICT (day, station, channel) DO UPDATE SET "
                  "count = archive_channel_days.count + excluded.count, "
                  "error_sum = archive_channel_days.error_sum + excluded.error_sum, "
                  "error_squares = archive_channel_days.error_squares + excluded.error_squares, "
                  "error_units_sum = archive_channel_days.error_units_sum + excluded.error_units_sum, "
                  "error_units_squares = archive_channel_days.error_units_squares + "
                  "excluded.error_units_squares, "
                  "spread_sum = archive_channel_days.spread_sum + excluded.spread_sum, "
                  "spread_squares = archive_channel_days.spread_squares + excluded.spread_squares, "
                  "spread_units_sum = archive_channel_days.spread_units_sum + excluded.spread_units_sum, "
                  "spread_units_squares = archive_channel_days.spread_units_squares + "
                  "excluded.spread_units_squares",
              params, error))
    return false;
  params.clear();
  for (const ArchiveChannelFigure& f : entry.ChannelFigures) {
    // Each channel gives two rows, one for its error bin and one for its spread bin, with five
    // bound values each; the count is written as 1 in the marks. Three channels make 6 rows and 30
    // values.
    for (int quantity : {kArchiveErrorQuantity, kArchiveSpreadQuantity}) {
      params.push_back(day);
      params.push_back(entry.Station);
      params.push_back(int64_t{f.Channel});
      params.push_back(int64_t{quantity});
      params.push_back(int64_t{quantity == kArchiveErrorQuantity ? f.ErrorBin : f.SpreadBin});
    }
  }
  // The quantity is part of the key, so a channel's error and spread rows stay apart even when
  // their bin numbers are equal. Each new row brings exactly 1, which is why the update adds 1.
  return c.Exec("INSERT INTO archive_channel_bins (day, station, channel, quantity, bin, count) VALUES " +
                    Marks(2 * entry.ChannelFigures.size(), "(?, ?, ?, ?, ?, 1)") +
                    " ON CONFLICT (day, station, channel, quantity, bin) DO UPDATE SET "
                    "count = archive_channel_bins.count + 1",
                params, error);
}

bool ChannelSumsOf(ArchiveConnection& c, const ArchiveFilter& filter, ArchiveChannelSums& sums,
                   std::string& error) {
  // Old contents never mix with the new. If the second query fails, Days is already filled while
  // Bins is empty, so the sums count only when this returns true.
  sums = ArchiveChannelSums{};
  std::vector<ArchiveValue> params;
  const std::string where = SpanCondition(filter, params);
  std::vector<ArchiveRow> rows;
  // Stations are folded together: two of them with counts 4 and 6 for one day and channel give a
  // single row of 10. The columns are read below by position, 0 to 10.
  if (!c.Query("SELECT day, channel, SUM(count), SUM(error_sum), SUM(error_squares), SUM(error_units_sum), "
               "SUM(error_units_squares), SUM(spread_sum), SUM(spread_squares), SUM(spread_units_sum), "
               "SUM(spread_units_squares) FROM archive_channel_days WHERE " +
                   where + " GROUP BY day, channel ORDER BY day, channel",
               params, rows, error))
    return false;
  sums.Days.reserve(rows.size());
  for (const ArchiveRow& row : rows) {
    ArchiveChannelDay d;
    d.Day = row[0];
    d.Channel = static_cast<int>(ArchiveNumber(row[1]));
    d.Count = ArchiveNumber(row[2]);
    d.ErrorSum = ArchiveReal(row[3]);
    d.ErrorSquares = ArchiveReal(row[4]);
    d.ErrorUnitsSum = ArchiveReal(row[5]);
    d.ErrorUnitsSquares = ArchiveReal(row[6]);
    d.SpreadSum = ArchiveReal(row[7]);
    d.SpreadSquares = ArchiveReal(row[8]);
    d.SpreadUnitsSum = ArchiveReal(row[9]);
    d.SpreadUnitsSquares = ArchiveReal(row[10]);
    sums.Days.push_back(std::move(d));
  }
  // The same condition and values serve again, since this table has day and station columns too.
  // Days are not kept apart here: each bin is one total for the whole span.
  if (!c.Query("SELECT channel, quantity, bin, SUM(count) FROM archive_channel_bins WHERE " + where +
                   " GROUP BY channel, quantity, bin ORDER BY channel, quantity, bin",
               params, rows, error))
    return false;
  sums.Bins.reserve(rows.size());
  for (const ArchiveRow& row : rows)
    sums.Bins.push_back({static_cast<int>(ArchiveNumber(row[0])), static_cast<int>(ArchiveNumber(row[1])),
                         static_cast<int>(ArchiveNumber(row[2])), ArchiveNumber(row[3])});
  return true;
}

bool SqlArchive::ChannelSums(const ArchiveFilter& filter, ArchiveChannelSums& sums, std::string& error) {
  error.clear();
  return ChannelSumsOf(*connection_, filter, sums, error);
}

std::vector<std::string> SqlArchive::Names(const ArchiveFilter& filter, bool station, std::string& error) {
  error.clear();
  std::vector<ArchiveValue> params;
  const std::string where = SpanCondition(filter, params);
  // A column name cannot be bound as a value, so it is picked from these two fixed words and no
  // caller's text enters the SQL.
  const char* column = station ? "station" : "operator";
  std::vector<ArchiveRow> rows;
  std::vector<std::string> names;
  // Every entry, reprints too, is counted under its day, station and operator.
  if (!connection_->Query(
          std::string("SELECT DISTINCT ") + column + " FROM archive_day_entries WHERE " + where, params, rows,
          error))
    return names;
  for (const ArchiveRow& row : rows) names.push_back(row[0]);
  std::sort(names.begin(), names.end());  // by bytes, the same on every database
  return names;
}

// An empty station asks for the latest entry of every station, newest first. It is all or nothing:
// if one entry cannot be loaded, the list comes back empty with Find's reason in error.
std::vector<ArchiveEntry> SqlArchive::Latest(const std::string& station, std::string& error) {
  error.clear();
  std::vector<ArchiveRow> rows;
  std::vector<ArchiveEntry> entries;
  const bool one = !station.empty();
  // The mark and its value appear together or not at all; a value without a mark, or the reverse,
  // would make the statement fail.
  if (!connection_->Query(std::string("SELECT entry_id FROM archive_station_latest") +
                              (one ? " WHERE station = ?" : "") + " ORDER BY time_utc DESC, entry_id DESC",
                          one ? std::vector<ArchiveValue>{station} : std::vector<ArchiveValue>{}, rows,
                          error))
    return entries;
  for (const ArchiveRow& row : rows) {
    ArchiveEntry entry;
    if (Find(ArchiveNumber(row[0]), entry, error) != ArchiveLookup::Found) return {};
    // Find loads the document as well; it is dropped so that these entries look like those of
    // Page, which carry none.
    entry.Document.clear();
    entries.push_back(std::move(entry));
  }
  return entries;
}
