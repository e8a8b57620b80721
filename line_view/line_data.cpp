/*
 * Asks the archive for what each page shows and fills plain structs with the answers. Each reader
 * first resets its output, then reports failure as false with the reason in error; the output may
 * then be partly filled and is not for use. Archive calls are judged by error being empty
 * afterwards, so callers pass in an empty string.
 */
#include "line_view/line_data.h"

#include "records/archive_record.h"

namespace {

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
  // Goes back as many days as the weekday's number: 2 gives the date two days ago, and 0 makes
  // today the week's first day.
  data.WeekSince = sDate_Add_Days(today, -iDate_Weekday(today));
  // The chain stops at the first failed read, so error keeps that read's reason.
  return Figures(archive, SpanFilter(today, today), data.TodayFigures, error) &&
         Figures(archive, SpanFilter(data.WeekSince, today), data.WeekFigures, error) &&
         LineFiguresOf(archive, {span.Since, span.Until, ""}, data.SpanFigures, error);
}

bool bChannels_Data_Read(Archive& archive, const SpanQuery& span, ChannelsData& data, std::string& error) {
  data = {};
  data.Span = span;
  return LineChannelsOf(archive, {span.Since, span.Until, ""}, data.Channels, error);
}

bool bJournal_Data_Read(Archive& archive, const JournalQuery& query, JournalData& data, std::string& error) {
  data = {};
  data.Query = query;
  // One entry over the page size is asked for: 51 coming back proves that more exist, without a
  // second query.
  std::vector<ArchiveEntry> entries =
      archive.PageAt(query.Filter, query.Key, query.Side, kJournalPageSize + 1, error);
  if (!error.empty()) return false;
  const bool more = static_cast<int>(entries.size()) > kJournalPageSize;
  // A key means that the page was reached from an entry on its other side, so that side is known
  // to have entries.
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
  // Walks the matches in batches, as a filter on "12" also brings "112", which the exact
  // comparison drops.
  for (;;) {
    const std::vector<ArchiveEntry> page = archive.PageAt(filter, key, ArchiveSide::Older, kScanPage, error);
    if (!error.empty()) return false;
    for (const ArchiveEntry& e : page) {
      if (e.Serial != serial) continue;
      // Cut is set only when entry 501 turns up; exactly 500 are a whole list.
      if (static_cast<int>(data.Entries.size()) == kBoardEntriesLimit) {
        data.Cut = true;
        return true;
      }
      data.Entries.push_back(e);
    }
    // A short batch is the last one. This test also keeps back() below from meeting an empty page.
    if (static_cast<int>(page.size()) < kScanPage) return true;
    key = {page.back().Time, page.back().Id};
  }
}
