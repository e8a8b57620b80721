/*
 * Turns the name/value pairs of a page's query into checked filters, dates and archive keys, or
 * into a message in Russian. A query with parameters first passes through Collect, which yields a
 * map by name, and the value helpers then copy what passes their checks into the caller's
 * structure. An absent parameter is no error for those helpers: the target keeps what it held, so
 * each target is reset beforehand. On false, the output may already be partly filled. Date
 * arithmetic goes through std::chrono calendar types and expects strings that bDate_Valid has
 * accepted.
 */
#include "line_view/view_query.h"

#include <chrono>
#include <map>

#include "records/utf8_text.h"
#include "records/verdict.h"

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// False also when the text ends before from + count, so callers need no length check of their own
// first.
bool Digits(const std::string& text, size_t from, size_t count) {
  if (text.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Call only after Digits has accepted the same range: std::stoi throws on text with no leading
// number.
int Number(const std::string& text, size_t from, size_t count) {
  return std::stoi(text.substr(from, count));
}

year_month_day Ymd(const std::string& date) {
  return year_month_day{year{Number(date, 0, 4)}, month{static_cast<unsigned>(Number(date, 5, 2))},
                        day{static_cast<unsigned>(Number(date, 8, 2))}};
}

std::string Text(const year_month_day& ymd) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buffer;
}

// The query's values by name: only the names allowed, each once.
bool Collect(const QueryPairs& query, const std::vector<std::string>& allowed,
             std::map<std::string, std::string>& values, std::string& error) {
  for (const auto& [name, value] : query) {
    bool known = false;
    for (const std::string& a : allowed) known = known || a == name;
    if (!known) {
      error = "Неизвестный параметр запроса.";
      return false;
    }
    // emplace keeps the first value and reports false when the name is already there.
    if (!values.emplace(name, value).second) {
      error = "Параметр запроса указан дважды.";
      return false;
    }
  }
  return true;
}

// The limit counts bytes, not characters: Cyrillic letters take two each in UTF-8, so 100 bytes
// hold 50 of them.
bool TextValue(const std::map<std::string, std::string>& values, const std::string& name, const char* what,
               std::string& out, std::string& error) {
  const auto it = values.find(name);
  if (it == values.end()) return true;
  const std::string& text = it->second;
  if (text.size() > kQueryTextLimit) {
    error = std::string(what) + ": не длиннее " + std::to_string(kQueryTextLimit) + " байт.";
    return false;
  }
  if (!bText_Is_Utf8(text)) {
    error = std::string(what) + ": текст не в UTF-8.";
    return false;
  }
  // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and be
  // refused as control characters.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      error = std::string(what) + ": управляющие символы не допускаются.";
      return false;
    }
  }
  out = text;
  return true;
}

bool DateValue(const std::map<std::string, std::string>& values, const std::string& name, const char* what,
               std::string& out, std::string& error) {
  const auto it = values.find(name);
  // An empty date counts as not given, so a blank filter passes.
  if (it == values.end() || it->second.empty()) return true;
  if (!bDate_Valid(it->second)) {
    error = std::string(what) + ": дата в виде ГГГГ-ММ-ДД.";
    return false;
  }
  out = it->second;
  return true;
}

bool DatesOrdered(const std::string& since, const std::string& until, std::string& error) {
  // Comparing as strings gives calendar order because both dates are zero-padded, year first.
  if (!since.empty() && !until.empty() && since > until) {
    error = "Начальная дата позже конечной.";
    return false;
  }
  return true;
}

}  // namespace

bool bDate_Valid(const std::string& date) {
  if (date.size() != 10 || !Digits(date, 0, 4) || date[4] != '-' || !Digits(date, 5, 2) || date[7] != '-' ||
      !Digits(date, 8, 2))
    return false;
  // ok() refuses days the month lacks: 2023-02-29 fails, 2024-02-29 passes.
  return Number(date, 0, 4) >= 1970 && Ymd(date).ok();
}

std::string sDate_Add_Days(const std::string& date, int days) {
  return Text(year_month_day{sys_days{Ymd(date)} + std::chrono::days{days}});
}

int iDate_Days_Between(const std::string& since, const std::string& until) {
  return static_cast<int>((sys_days{Ymd(until)} - sys_days{Ymd(since)}).count());
}

// iso_encoding runs from 1 for Monday to 7 for Sunday, hence the minus one.
int iDate_Weekday(const std::string& date) {
  return static_cast<int>(std::chrono::weekday{sys_days{Ymd(date)}}.iso_encoding()) - 1;
}

bool bEntry_Time_Valid(const std::string& time) {
  if (time.size() < 20 || !bDate_Valid(time.substr(0, 10)) || time[10] != 'T' || !Digits(time, 11, 2) ||
      time[13] != ':' || !Digits(time, 14, 2) || time[16] != ':' || !Digits(time, 17, 2))
    return false;
  // A seconds value of 60 is let through, as a leap second is written.
  if (Number(time, 11, 2) > 23 || Number(time, 14, 2) > 59 || Number(time, 17, 2) > 60) return false;
  const std::string zone = time.substr(19);
  if (zone == "Z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && Digits(zone, 1, 2) && zone[3] == ':' &&
         Digits(zone, 4, 2);
}

bool bEntry_Id_Valid(const std::string& text, int64_t& id) {
  // At most 19 digits keeps the value below 2^64, so std::stoull cannot throw; the comparison with
  // INT64_MAX then refuses 9223372036854775808 and above. Refusing a leading 0 rules out zero and
  // padded numbers.
  if (text.empty() || text.size() > 19 || text[0] == '0') return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const unsigned long long value = std::stoull(text);
  if (value > static_cast<unsigned long long>(INT64_MAX)) return false;
  id = static_cast<int64_t>(value);
  return true;
}

bool bSpan_Query(const QueryPairs& query, const std::string& today, SpanQuery& span, std::string& error) {
  std::map<std::string, std::string> values;
  if (!Collect(query, {"since", "until"}, values, error)) return false;
  span = {};
  if (!DateValue(values, "since", "С даты", span.Since, error) ||
      !DateValue(values, "until", "По дату", span.Until, error))
    return false;
  // Until is settled first because the default Since is counted back from it. The order check
  // follows both defaults, so a lone since later than today is refused.
  if (span.Until.empty()) span.Until = today;
  // Both ends count, so 30 days means going back 29: until 2024-03-30 gives since 2024-03-01.
  if (span.Since.empty()) span.Since = sDate_Add_Days(span.Until, -(kSpanDaysDefault - 1));
  if (!DatesOrdered(span.Since, span.Until, error)) return false;
  // The difference leaves out one end, hence the plus one: 2024-01-01 to 2024-12-31 is 365 apart,
  // 366 days long, and just fits.
  if (iDate_Days_Between(span.Since, span.Until) + 1 > kSpanDaysLimit) {
    error = "Период не длиннее " + std::to_string(kSpanDaysLimit) + " дней.";
    return false;
  }
  return true;
}

bool bJournal_Query(const QueryPairs& query, JournalQuery& journal, std::string& error) {
  std::map<std::string, std::string> values;
  if (!Collect(query, {"serial", "operator", "station", "verdict", "since", "until", "time", "id", "side"},
               values, error))
    return false;
  journal = {};
  ArchiveFilter& f = journal.Filter;
  if (!TextValue(values, "serial", "Заводской номер", f.SerialPart, error) ||
      !TextValue(values, "operator", "Оператор", f.Operator, error) ||
      !TextValue(values, "station", "Станция", f.Station, error) ||
      !DateValue(values, "since", "С даты", f.Since, error) ||
      !DateValue(values, "until", "По дату", f.Until, error) || !DatesOrdered(f.Since, f.Until, error))
    return false;
  if (const auto it = values.find("verdict"); it != values.end() && !it->second.empty()) {
    if (!bVerdict_Text(it->second)) {
      error = "Итог: один из итогов журнала.";
      return false;
    }
    f.Verdict = it->second;
  }
  const auto time = values.find("time");
  const auto id = values.find("id");
  // True when exactly one of the two is present; past this check, testing time alone also answers
  // for id.
  if ((time == values.end()) != (id == values.end())) {
    error = "Место в журнале: время и номер записи вместе.";
    return false;
  }
  if (time != values.end()) {
    if (!bEntry_Time_Valid(time->second) || !bEntry_Id_Valid(id->second, journal.Key.Id)) {
      error = "Место в журнале указано неверно.";
      return false;
    }
    journal.Key.Time = time->second;
  }
  if (const auto side = values.find("side"); side != values.end()) {
    // "older" needs no assignment, since the reset above left Side at Older; an empty side is
    // refused.
    if (side->second == "newer") {
      journal.Side = ArchiveSide::Newer;
    } else if (side->second != "older") {
      error = "Направление листания: older или newer.";
      return false;
    }
  }
  return true;
}

bool bBoard_Query(const QueryPairs& query, std::string& serial, std::string& error) {
  std::map<std::string, std::string> values;
  if (!Collect(query, {"serial"}, values, error)) return false;
  // TextValue leaves its target alone when the name is absent, so without this a serial left by
  // the caller would pass the empty check below.
  serial.clear();
  if (!TextValue(values, "serial", "Заводской номер", serial, error)) return false;
  if (serial.empty()) {
    error = "Не указан заводской номер платы.";
    return false;
  }
  return true;
}

bool bNo_Query(const QueryPairs& query, std::string& error) {
  if (query.empty()) return true;
  error = "Эта страница не принимает параметров.";
  return false;
}

// Unset filters go out as empty values, which bJournal_Query reads back as no filter. The side is
// left out along with the key, so such a link opens the first page.
QueryPairs Journal_Filter_Pairs(const ArchiveFilter& filter) {
  return {{"serial", filter.SerialPart}, {"operator", filter.Operator}, {"station", filter.Station},
          {"verdict", filter.Verdict},   {"since", filter.Since},       {"until", filter.Until}};
}
