#include "platform/archive/archive_conditions.h"

#include <set>
#include <vector>

#include "platform/archive/entry_codec.h"

namespace {

size_t Characters(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xc0) != 0x80;
  return count;
}

// A day as the journal types it, when it is a real date: its start as if it were UTC.
bool DayStart(const std::string& day, int64_t& seconds) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day.size() != 10 || !ArchiveTimeSeconds(day + "T00:00:00", seconds)) return false;
  const int year = std::stoi(day.substr(0, 4)), month = std::stoi(day.substr(5, 2)),
            date = std::stoi(day.substr(8, 2));
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return date <= kDays[month - 1] && (month != 2 || date <= 28 || leap);
}

// The typed part as one phrase of FTS5's trigrams: quotes doubled, so it is only text.
std::string TrigramPhrase(const std::string& part) {
  std::string phrase = "\"";
  for (char c : part) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
  return phrase + "\"";
}

// The typed part as a LIKE pattern that only the trigram index reads: '%', '_' and the escape
// itself stand for themselves.
std::string LiteralLike(const std::string& part) {
  std::string pattern = "%";
  for (char c : part) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// The tail of the typed part a server's trigram index is asked for: the shortest that still holds
// three distinct trigrams. The line's serials share their beginning (the plant's letters, leading
// zeros), whose trigrams every entry holds, and the index would read their long lists whole; the
// substring test after it keeps the match exact, as any tail of the part is in every match.
std::string IndexedTail(const std::string& part) {
  std::vector<size_t> starts;  // each character's first byte
  for (size_t i = 0; i < part.size(); ++i)
    if ((static_cast<unsigned char>(part[i]) & 0xc0) != 0x80) starts.push_back(i);
  starts.push_back(part.size());
  const size_t characters = starts.size() - 1;
  const auto trigram = [&](size_t first) {
    std::string text = part.substr(starts[first], starts[first + 3] - starts[first]);
    for (char& c : text)
      c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;  // as the index folds
    return text;
  };
  std::set<std::string> distinct;
  for (size_t first = characters >= 3 ? characters - 3 + 1 : 0; first-- > 0;) {
    distinct.insert(trigram(first));
    if (distinct.size() >= 3) return part.substr(starts[first]);
  }
  return part;
}

}  // namespace

std::string ArchiveMarks(size_t rows, const char* one_row) {
  std::string marks;
  for (size_t i = 0; i < rows; ++i) marks += (i ? ", " : "") + std::string(one_row);
  return marks;
}

bool ArchiveOffsetsRead(ArchiveConnection& connection, ArchiveOffsets& offsets, std::string& error) {
  std::vector<ArchiveRow> rows;
  if (!connection.Query("SELECT COUNT(*), MIN(offset_s), MAX(offset_s) FROM archive_time_offsets", {}, rows,
                        error))
    return false;
  offsets = {};
  if (!rows.empty() && ArchiveNumber(rows[0][0]) > 0) {
    offsets.Known = true;
    offsets.Least = ArchiveNumber(rows[0][1]);
    offsets.Most = ArchiveNumber(rows[0][2]);
  }
  return true;
}

std::string ArchiveEntryCondition(const ArchiveFilter& filter, ArchiveDialect dialect,
                                  const ArchiveOffsets& offsets, const std::string& table,
                                  std::vector<ArchiveValue>& params) {
  std::string where = "1 = 1";
  if (!filter.SerialPart.empty()) {
    // Three letters and more go through the trigram index; the plain substring test after it
    // keeps the match literal and with case, and alone serves a shorter part.
    if (Characters(filter.SerialPart) >= 3) {
      if (dialect == ArchiveDialect::Sqlite) {
        where += " AND " + table + "id IN (SELECT rowid FROM archive_serials WHERE archive_serials MATCH ?)";
        params.push_back(TrigramPhrase(filter.SerialPart));
      } else {
        // The index holds the serial in lower case (its trigrams fold so anyway).
        where += " AND lower(" + table + "serial) LIKE lower(?)";
        params.push_back(LiteralLike(IndexedTail(filter.SerialPart)));
      }
    }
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
  // The day is the entry's own local date; the range of time_utc around it only lets the index
  // find the entries, the day itself still decides.
  int64_t start = 0;
  if (!filter.Since.empty()) {
    where += " AND " + table + "day >= ?";
    params.push_back(filter.Since);
    if (offsets.Known && DayStart(filter.Since, start)) {
      where += " AND " + table + "time_utc >= ?";
      params.push_back(start - offsets.Most);
    }
  }
  if (!filter.Until.empty()) {
    where += " AND " + table + "day <= ?";
    params.push_back(filter.Until);
    if (offsets.Known && DayStart(filter.Until, start)) {
      where += " AND " + table + "time_utc < ?";
      params.push_back(start + 86400 - offsets.Least);
    }
  }
  return where;
}

std::string ArchiveDayCondition(const ArchiveFilter& filter, const std::string& prefix,
                                std::vector<ArchiveValue>& params) {
  std::string where = "1 = 1";
  auto add = [&](const std::string& value, const char* column, const char* compare) {
    if (value.empty()) return;
    where += " AND " + prefix + column + compare + "?";
    params.push_back(value);
  };
  add(filter.Since, "day", " >= ");
  add(filter.Until, "day", " <= ");
  add(filter.Station, "station", " = ");
  add(filter.Operator, "operator", " = ");
  return where;
}
