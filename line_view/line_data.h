// What the pages show, asked of the archive in one worker's job each: plain values, so a page is
// built from them without the archive and tested with any figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line/line_figures.h"
#include "line_view/view_query.h"
#include "platform/archive/archive.h"

struct LineData {
  std::string Today, WeekSince;
  SpanQuery Span;
  ArchiveFigures TodayFigures, WeekFigures;
  LineFigures SpanFigures;  // per day, station and operator, the failures, each station's latest
  int64_t NowSeconds = 0;   // the clock when asked, for "how long ago"
};

struct ChannelsData {
  SpanQuery Span;
  std::vector<LineChannelFigures> Channels;  // the 32, in channel order
};

struct JournalData {
  JournalQuery Query;
  std::vector<ArchiveEntry> Entries;  // newest first
  bool HasOlder = false, HasNewer = false;
};

struct BoardData {
  std::string Serial;
  std::vector<ArchiveEntry> Entries;  // every entry of exactly this serial, newest first
  bool Cut = false;                   // more than kBoardEntriesLimit: the oldest are left out
};

constexpr int kJournalPageSize = 50;
constexpr int kBoardEntriesLimit = 500;

// Each false with the archive's reason.
bool bLine_Data_Read(Archive& archive, const SpanQuery& span, const std::string& today, int64_t now_seconds,
                     LineData& data, std::string& error);
bool bChannels_Data_Read(Archive& archive, const SpanQuery& span, ChannelsData& data, std::string& error);
bool bJournal_Data_Read(Archive& archive, const JournalQuery& query, JournalData& data, std::string& error);
bool bBoard_Data_Read(Archive& archive, const std::string& serial, BoardData& data, std::string& error);
