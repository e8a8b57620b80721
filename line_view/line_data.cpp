#include "line_view/line_data.h"

#include <algorithm>
#include <set>

#include "records/archive_record.h"

namespace {

// The entries a span's names are gathered from, at most: the newest first.
constexpr int kNamesScanLimit = 20000;
constexpr int kScanPage = 1000;

ArchiveFilter SpanFilter(const std::string& since, const std::string& until) {
  ArchiveFilter filter;
  filter.Since = since;
  filter.Until = until;
  return filter;
}

bool Figures(Archive& archive, const ArchiveFilter& filter, ArchiveFigures& figures, std::string& error) {
  figures = archive.Figures(filter, Archive_Counted(), error);
  return error.empty();
}

}  // namespace

bool bLine_Data_Read(Archive& archive, const SpanQuery& span, const std::string& today, int64_t now_seconds,
                     LineData& data, std::string& error) {
  data = {};
  data.Today = today;
  data.Span = span;
  data.NowSeconds = now_seconds;
  data.WeekSince = sDate_Add_Days(today, -iDate_Weekday(today));
  if (!Figures(archive, SpanFilter(today, today), data.TodayFigures, error) ||
      !Figures(archive, SpanFilter(data.WeekSince, today), data.WeekFigures, error) ||
      !Figures(archive, SpanFilter(span.Since, span.Until), data.SpanFigures, error))
    return false;
  for (std::string day = span.Since; day <= span.Until; day = sDate_Add_Days(day, 1)) {
    NamedFigures named{day, {}};
    if (!Figures(archive, SpanFilter(day, day), named.Figures, error)) return false;
    data.Days.push_back(std::move(named));
  }
  // The stations and operators that filed in the span.
  std::set<std::string> stations, operators;
  const ArchiveFilter in_span = SpanFilter(span.Since, span.Until);
  ArchiveKey key;
  for (int seen = 0; seen < kNamesScanLimit;) {
    const std::vector<ArchiveEntry> page = archive.PageAt(in_span, key, ArchiveSide::Older, kScanPage, error);
    if (!error.empty()) return false;
    for (const ArchiveEntry& e : page) {
      stations.insert(e.Station);
      operators.insert(e.Operator);
    }
    seen += static_cast<int>(page.size());
    if (static_cast<int>(page.size()) < kScanPage) break;
    key = {page.back().Time, page.back().Id};
  }
  for (const std::string& station : stations) {
    ArchiveFilter filter = in_span;
    filter.Station = station;
    NamedFigures named{station, {}};
    if (!Figures(archive, filter, named.Figures, error)) return false;
    data.Stations.push_back(std::move(named));
    ArchiveFilter newest;
    newest.Station = station;
    const std::vector<ArchiveEntry> latest = archive.PageAt(newest, {}, ArchiveSide::Older, 1, error);
    if (!error.empty()) return false;
    if (!latest.empty()) data.Latest.push_back(latest.front());
  }
  for (const std::string& name : operators) {
    ArchiveFilter filter = in_span;
    filter.Operator = name;
    NamedFigures named{name, {}};
    if (!Figures(archive, filter, named.Figures, error)) return false;
    data.Operators.push_back(std::move(named));
  }
  std::sort(data.Latest.begin(), data.Latest.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
    return a.Time != b.Time ? a.Time > b.Time : a.Id > b.Id;
  });
  return true;
}

bool bJournal_Data_Read(Archive& archive, const JournalQuery& query, JournalData& data, std::string& error) {
  data = {};
  data.Query = query;
  std::vector<ArchiveEntry> entries =
      archive.PageAt(query.Filter, query.Key, query.Side, kJournalPageSize + 1, error);
  if (!error.empty()) return false;
  const bool more = static_cast<int>(entries.size()) > kJournalPageSize;
  const bool keyed = query.Key.Id != 0;
  if (query.Side == ArchiveSide::Older) {
    if (more) entries.pop_back();
    data.HasOlder = more;
    data.HasNewer = keyed;
  } else {
    // Newest first: the one past the page is the newest.
    if (more) entries.erase(entries.begin());
    data.HasNewer = more;
    data.HasOlder = keyed;
  }
  data.Entries = std::move(entries);
  return true;
}

bool bBoard_Data_Read(Archive& archive, const std::string& serial, BoardData& data, std::string& error) {
  data = {};
  data.Serial = serial;
  ArchiveFilter filter;
  filter.SerialPart = serial;  // a part; only the whole serial is kept
  ArchiveKey key;
  for (;;) {
    const std::vector<ArchiveEntry> page = archive.PageAt(filter, key, ArchiveSide::Older, kScanPage, error);
    if (!error.empty()) return false;
    for (const ArchiveEntry& e : page) {
      if (e.Serial != serial) continue;
      if (static_cast<int>(data.Entries.size()) == kBoardEntriesLimit) {
        data.Cut = true;
        return true;
      }
      data.Entries.push_back(e);
    }
    if (static_cast<int>(page.size()) < kScanPage) return true;
    key = {page.back().Time, page.back().Id};
  }
}

bool bNewest_Key_Read(Archive& archive, ArchiveKey& key, std::string& error) {
  const std::vector<ArchiveEntry> newest = archive.PageAt({}, {}, ArchiveSide::Older, 1, error);
  if (!error.empty()) return false;
  key = newest.empty() ? ArchiveKey{} : ArchiveKey{newest.front().Time, newest.front().Id};
  return true;
}
