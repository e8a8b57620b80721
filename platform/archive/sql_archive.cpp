#include "platform/archive/sql_archive.h"

#include <algorithm>

#include "platform/archive/entry_codec.h"

namespace {

const char kListColumns[] =
    "id, uid, time, serial, operator, station, board, verdict, reasons, failed_channels, "
    "failed_tolerances, run_key, refers_to, files, judgement";

// The filter as a condition over the entries (named through `table`, e.g. "e."), its values
// appended to params in the order of their marks.
std::string Condition(const ArchiveFilter& filter, ArchiveDialect dialect, const std::string& table,
                      std::vector<ArchiveValue>& params) {
  std::string where = "1 = 1";
  if (!filter.SerialPart.empty()) {
    // A plain substring search, so '%' and '_' in the typed text are only themselves.
    where += dialect == ArchiveDialect::Sqlite ? " AND instr(" + table + "serial, ?) > 0"
                                               : " AND strpos(" + table + "serial, ?) > 0";
    params.push_back(filter.SerialPart);
  }
  if (!filter.Operator.empty()) {
    where += " AND " + table + "operator = ?";
    params.push_back(filter.Operator);
  }
  if (!filter.Verdict.empty()) {
    where += " AND " + table + "verdict = ?";
    params.push_back(filter.Verdict);
  }
  if (!filter.Station.empty()) {
    where += " AND " + table + "station = ?";
    params.push_back(filter.Station);
  }
  if (!filter.Since.empty()) {
    where += " AND " + table + "day >= ?";
    params.push_back(filter.Since);
  }
  if (!filter.Until.empty()) {
    where += " AND " + table + "day <= ?";
    params.push_back(filter.Until);
  }
  return where;
}

// The entries the figures count, among the filtered ones.
std::string CountedCondition(const ArchiveFilter& filter, const ArchiveCounted& counted,
                             ArchiveDialect dialect, const std::string& table,
                             std::vector<ArchiveValue>& params) {
  std::string where = Condition(filter, dialect, table, params);
  where += " AND " + table + "refers_to = 0 AND " + table + "verdict IN (?, ?)";
  params.push_back(counted.Good);
  params.push_back(counted.NotGood);
  return where;
}

ArchiveEntry ListedEntry(const ArchiveRow& row) {
  ArchiveEntry entry;
  entry.Id = ArchiveNumber(row[0]);
  entry.Uid = row[1];
  entry.Time = row[2];
  entry.Serial = row[3];
  entry.Operator = row[4];
  entry.Station = row[5];
  entry.Board = row[6];
  entry.Verdict = row[7];
  entry.Reasons = ArchiveTextsDecoded(row[8]);
  entry.FailedChannels = ArchiveNumbersDecoded(row[9]);
  entry.FailedTolerances = ArchiveTextsDecoded(row[10]);
  entry.RunKey = row[11];
  entry.RefersTo = ArchiveNumber(row[12]);
  entry.Files = ArchiveTextsDecoded(row[13]);
  entry.Judgement = row[14];
  return entry;
}

std::string Marks(size_t rows, const char* one_row) {
  std::string marks;
  for (size_t i = 0; i < rows; ++i) marks += (i ? ", " : "") + std::string(one_row);
  return marks;
}

}  // namespace

SqlArchive::SqlArchive(std::unique_ptr<ArchiveConnection> connection) : connection_(std::move(connection)) {}

ArchiveWrite SqlArchive::Add(ArchiveEntry& entry, std::string& error) {
  if (Store(entry, error)) return ArchiveWrite::Stored;
  error = "Запись в архив " + Where() + " не удалась: " + error;
  return ArchiveWrite::Failed;
}

bool SqlArchive::Store(ArchiveEntry& entry, std::string& error) {
  if (std::string fault = ArchiveEntryFault(entry); !fault.empty()) {
    error = fault;
    return false;
  }
  int64_t time_utc = 0;
  ArchiveTimeSeconds(entry.Time, time_utc);
  ArchiveConnection& c = *connection_;
  if (!c.Begin(error)) return false;
  std::vector<ArchiveRow> rows;
  auto fail = [&] {
    c.Rollback();
    return false;
  };
  if (!c.Query("SELECT id, refers_to FROM archive_entries WHERE uid = ?", {entry.Uid}, rows, error)) return fail();
  if (!rows.empty()) {  // sent before, e.g. from the spool by a process that died before forgetting it
    c.Rollback();
    entry.Id = ArchiveNumber(rows[0][0]);
    entry.RefersTo = ArchiveNumber(rows[0][1]);
    return true;
  }
  int64_t refers_to = 0;
  if (!entry.RunKey.empty()) {
    if (!c.Query("SELECT MIN(id) FROM archive_entries WHERE run_key = ?", {entry.RunKey}, rows, error))
      return fail();
    if (!rows.empty()) refers_to = ArchiveNumber(rows[0][0]);
  }
  if (!c.Query("INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, "
               "verdict, reasons, failed_channels, failed_tolerances, run_key, refers_to, files, judgement) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uid) DO NOTHING RETURNING id",
               {entry.Uid, entry.Time, time_utc, entry.Time.substr(0, 10), entry.Serial, entry.Operator,
                entry.Station, entry.Board, entry.Verdict, ArchiveTextsEncoded(entry.Reasons),
                ArchiveNumbersEncoded(entry.FailedChannels), ArchiveTextsEncoded(entry.FailedTolerances),
                entry.RunKey, refers_to, ArchiveTextsEncoded(entry.Files), entry.Judgement},
               rows, error))
    return fail();
  if (rows.empty()) {  // another process stored the same entry a moment ago
    c.Rollback();
    if (!c.Query("SELECT id, refers_to FROM archive_entries WHERE uid = ?", {entry.Uid}, rows, error) || rows.empty())
      return false;
    entry.Id = ArchiveNumber(rows[0][0]);
    entry.RefersTo = ArchiveNumber(rows[0][1]);
    return true;
  }
  const int64_t id = ArchiveNumber(rows[0][0]);
  if (!c.Exec("INSERT INTO archive_documents (entry_id, document) VALUES (?, ?)", {id, entry.Document}, error))
    return fail();
  if (!entry.FailedChannels.empty()) {
    std::vector<ArchiveValue> params;
    for (int channel : entry.FailedChannels) {
      params.push_back(id);
      params.push_back(int64_t{channel});
    }
    if (!c.Exec("INSERT INTO archive_channel_failures (entry_id, channel) VALUES " +
                    Marks(entry.FailedChannels.size(), "(?, ?)"),
                params, error))
      return fail();
  }
  if (!StoreLineFigures(c, id, entry, refers_to, error)) return fail();
  if (!entry.FailedTolerances.empty()) {
    std::vector<ArchiveValue> params;
    for (const std::string& tolerance : entry.FailedTolerances) {
      params.push_back(id);
      params.push_back(tolerance);
    }
    if (!c.Exec("INSERT INTO archive_tolerance_failures (entry_id, tolerance) VALUES " +
                    Marks(entry.FailedTolerances.size(), "(?, ?)"),
                params, error))
      return fail();
  }
  if (!c.Commit(error)) return false;
  entry.Id = id;
  entry.RefersTo = refers_to;
  return true;
}

std::vector<ArchiveEntry> SqlArchive::Page(const ArchiveFilter& filter, int offset, int limit, std::string& error) {
  error.clear();
  std::vector<ArchiveValue> params;
  const std::string where = Condition(filter, connection_->Dialect(), "", params);
  params.push_back(int64_t{limit < 0 ? 0 : limit});
  params.push_back(int64_t{offset < 0 ? 0 : offset});
  std::vector<ArchiveRow> rows;
  std::vector<ArchiveEntry> entries;
  if (!connection_->Query(std::string("SELECT ") + kListColumns + " FROM archive_entries WHERE " + where +
                              " ORDER BY time_utc DESC, id DESC LIMIT ? OFFSET ?",
                          params, rows, error))
    return entries;
  entries.reserve(rows.size());
  for (const ArchiveRow& row : rows) entries.push_back(ListedEntry(row));
  return entries;
}

std::vector<ArchiveEntry> SqlArchive::PageAt(const ArchiveFilter& filter, const ArchiveKey& key, ArchiveSide side,
                                             int limit, std::string& error) {
  error.clear();
  std::vector<ArchiveValue> params;
  std::string where = Condition(filter, connection_->Dialect(), "", params);
  const bool older = side == ArchiveSide::Older;
  if (key.Id != 0) {
    int64_t key_utc = 0;
    if (!ArchiveTimeSeconds(key.Time, key_utc)) {
      error = "Неверное место в журнале: " + key.Time;
      return {};
    }
    const char* beyond = older ? "<" : ">";
    where += std::string(" AND (time_utc ") + beyond + " ? OR (time_utc = ? AND id " + beyond + " ?))";
    params.push_back(key_utc);
    params.push_back(key_utc);
    params.push_back(key.Id);
  }
  params.push_back(int64_t{limit < 0 ? 0 : limit});
  std::vector<ArchiveRow> rows;
  std::vector<ArchiveEntry> entries;
  if (!connection_->Query(std::string("SELECT ") + kListColumns + " FROM archive_entries WHERE " + where +
                              (older ? " ORDER BY time_utc DESC, id DESC" : " ORDER BY time_utc ASC, id ASC") +
                              " LIMIT ?",
                          params, rows, error))
    return entries;
  entries.reserve(rows.size());
  for (const ArchiveRow& row : rows) entries.push_back(ListedEntry(row));
  if (!older) std::reverse(entries.begin(), entries.end());
  return entries;
}

int SqlArchive::Count(const ArchiveFilter& filter, std::string& error) {
  error.clear();
  std::vector<ArchiveValue> params;
  const std::string where = Condition(filter, connection_->Dialect(), "", params);
  std::vector<ArchiveRow> rows;
  if (!connection_->Query("SELECT COUNT(*) FROM archive_entries WHERE " + where, params, rows, error) || rows.empty())
    return 0;
  return static_cast<int>(ArchiveNumber(rows[0][0]));
}

ArchiveFigures SqlArchive::Figures(const ArchiveFilter& filter, const ArchiveCounted& counted,
                                  std::string& error) {
  error.clear();
  ArchiveFigures figures;
  const ArchiveDialect dialect = connection_->Dialect();
  std::vector<ArchiveValue> params;
  params.push_back(counted.Good);
  std::string counted_where = CountedCondition(filter, counted, dialect, "", params);
  std::vector<ArchiveRow> rows;
  // One pass in each board's time order: its first and last counted verdicts, one row per board.
  if (!connection_->Query(
          "SELECT COUNT(*), COALESCE(SUM(last_good), 0), COALESCE(SUM(first_good), 0) FROM ("
          "SELECT FIRST_VALUE(good) OVER board AS first_good, LAST_VALUE(good) OVER board AS last_good, "
          "ROW_NUMBER() OVER board AS nth FROM ("
          "SELECT serial, time_utc, id, CASE WHEN verdict = ? THEN 1 ELSE 0 END AS good "
          "FROM archive_entries WHERE " + counted_where + ") AS counted "
          "WINDOW board AS (PARTITION BY serial ORDER BY time_utc, id "
          "ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)) AS boards WHERE nth = 1",
          params, rows, error) || rows.empty())
    return figures;
  figures.Boards = static_cast<int>(ArchiveNumber(rows[0][0]));
  figures.Good = static_cast<int>(ArchiveNumber(rows[0][1]));
  figures.NotGood = figures.Boards - figures.Good;
  const int first_pass = static_cast<int>(ArchiveNumber(rows[0][2]));
  figures.FirstPassYieldPercent = figures.Boards == 0 ? 0.0 : 100.0 * first_pass / figures.Boards;

  params.clear();
  counted_where = CountedCondition(filter, counted, dialect, "e.", params);
  params.push_back(counted.NotGood);
  if (!connection_->Query("SELECT f.channel, COUNT(*) FROM archive_channel_failures f "
                          "JOIN archive_entries e ON e.id = f.entry_id WHERE " + counted_where +
                              " AND e.verdict = ? GROUP BY f.channel ORDER BY COUNT(*) DESC, f.channel",
                          params, rows, error))
    return figures;
  for (const ArchiveRow& row : rows)
    figures.ChannelFailures.emplace_back(static_cast<int>(ArchiveNumber(row[0])), static_cast<int>(ArchiveNumber(row[1])));
  if (!connection_->Query("SELECT f.tolerance, COUNT(*) FROM archive_tolerance_failures f "
                          "JOIN archive_entries e ON e.id = f.entry_id WHERE " + counted_where +
                              " AND e.verdict = ? GROUP BY f.tolerance ORDER BY COUNT(*) DESC, f.tolerance",
                          params, rows, error))
    return figures;
  for (const ArchiveRow& row : rows) figures.ToleranceFailures.emplace_back(row[0], static_cast<int>(ArchiveNumber(row[1])));
  // Ties in the same order on every database, whatever its collation.
  auto most_first = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  std::sort(figures.ChannelFailures.begin(), figures.ChannelFailures.end(), most_first);
  std::sort(figures.ToleranceFailures.begin(), figures.ToleranceFailures.end(), most_first);
  return figures;
}

ArchiveLookup SqlArchive::Find(int64_t id, ArchiveEntry& entry, std::string& error) {
  std::vector<ArchiveRow> rows;
  if (!connection_->Query(std::string("SELECT ") + kListColumns +
                              ", (SELECT d.document FROM archive_documents d WHERE d.entry_id = archive_entries.id) "
                              "FROM archive_entries WHERE id = ?",
                          {id}, rows, error))
    return ArchiveLookup::Failed;
  if (rows.empty()) {
    error = "В архиве " + Where() + " нет записи " + std::to_string(id) + ".";
    return ArchiveLookup::Absent;
  }
  entry = ListedEntry(rows[0]);
  entry.Document = rows[0][15];
  return ArchiveLookup::Found;
}
