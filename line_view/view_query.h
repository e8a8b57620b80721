// The query of each page, validated before anything is asked of the archive: only the names the
// page knows, each at most once, texts of bounded length in UTF-8 without control characters,
// real calendar dates, numbers in range. Every value then reaches the archive as a bound value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/archive/archive.h"

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

constexpr size_t kQueryTextLimit = 100;  // bytes of a serial, an operator or a station
constexpr int kSpanDaysLimit = 366;      // the longest span the Линия and Каналы pages take
constexpr int kSpanDaysDefault = 30;     // the span shown when none is asked for: 30 days to today

// A page's span of dates, both inclusive.
struct SpanQuery {
  std::string Since, Until;
};

// The journal page's filters and place: the first page is (empty key, Older).
struct JournalQuery {
  ArchiveFilter Filter;
  ArchiveKey Key;
  ArchiveSide Side = ArchiveSide::Older;
};

// "YYYY-MM-DD" of a real day.
bool bDate_Valid(const std::string& date);
// The date that many days later (earlier when negative).
std::string sDate_Add_Days(const std::string& date, int days);
// Days from since to until (0 for the same day).
int iDate_Days_Between(const std::string& since, const std::string& until);
// 0 for Monday ... 6 for Sunday.
int iDate_Weekday(const std::string& date);
// An archive entry's time as it names it: "YYYY-MM-DDTHH:MM:SS+HH:MM" (or Z), the date real.
bool bEntry_Time_Valid(const std::string& time);
// An entry's number: digits only, from 1, within 64 bits.
bool bEntry_Id_Valid(const std::string& text, int64_t& id);

// Each false with the reason, in Russian, for the page to show.
bool bSpan_Query(const QueryPairs& query, const std::string& today, SpanQuery& span, std::string& error);
bool bJournal_Query(const QueryPairs& query, JournalQuery& journal, std::string& error);
bool bBoard_Query(const QueryPairs& query, std::string& serial, std::string& error);
// Pages that take no query at all.
bool bNo_Query(const QueryPairs& query, std::string& error);

// The journal query as pairs again, for links (the key left out).
QueryPairs Journal_Filter_Pairs(const ArchiveFilter& filter);
