// The journal of tests as a window shows it: rows page by page next to a row it already shows,
// the count and the figures over the filtered rows, and what the operator can ask of a row or of
// the whole list. Whoever owns the archive gives the journal; the window only asks, and asks
// the slow questions (count, figures, the export) off its own thread, through readers of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Empty fields set no condition; Since and Until are "YYYY-MM-DD", inclusive.
struct TJournalFilter {
  std::string SerialPart, Operator, Verdict, Since, Until;
  bool operator==(const TJournalFilter&) const = default;
};

struct TJournalRow {
  int64_t Id = 0;  // what a reprint is asked for
  std::string Time, Serial, Operator, Station, Board, Verdict, Reasons;
};

struct TJournalFigures {
  int Boards = 0, Good = 0, NotGood = 0;
  double FirstPassYieldPercent = 0;
  std::vector<std::pair<std::string, int>> ChannelFailures;    // (caption, count), most first
  std::vector<std::pair<std::string, int>> ToleranceFailures;  // (caption, count), most first
};

// A place in the journal's order (newest first): a row's Time and Id. The empty key (Id 0)
// stands before the newest row for Older and after the oldest for Newer, so the first page is
// (empty, Older) and the last (empty, Newer). A key need not be a row's: (a time, the largest Id)
// stands just before the rows of that time.
struct TJournalKey {
  std::string Time;
  int64_t Id = 0;
  bool operator==(const TJournalKey&) const = default;
};
enum class TJournalSide { Older, Newer };

// The journal's questions over one connection of their own. A reader is made, asked and
// destroyed on one thread, never the window's. Each call with an error gives the window a reason
// to show.
class TJournalReader {
 public:
  virtual ~TJournalReader() = default;
  // Up to limit filtered rows next to key on its side, never the key's own row, newest first
  // whichever the side: only the rows shown are read, wherever in the journal they are.
  virtual std::vector<TJournalRow> Rows(const TJournalFilter& filter, const TJournalKey& key,
                                        TJournalSide side, int limit, std::string& error) = 0;
  virtual int Count(const TJournalFilter& filter, std::string& error) = 0;
  virtual TJournalFigures Figures(const TJournalFilter& filter, std::string& error) = 0;
  // Every filtered row to a file the operator named, as CSV: the file written whole or not at all
  // (what it held before stays); false with the reason.
  virtual bool Export(const TJournalFilter& filter, const std::string& path, std::string& error) = 0;
};

class TJournalSource {
 public:
  virtual ~TJournalSource() = default;
  // A reader for the calling thread; none, with the reason, when the journal cannot be reached.
  // Called from the window's worker threads, at once with each other and with the calls below.
  virtual std::unique_ptr<TJournalReader> NewReader(std::string& error) = 0;
  // The verdicts a filter can choose from, in the order offered, as the journal's rows spell them.
  virtual std::vector<std::string> Verdicts() const = 0;
  // The verdict of a board that failed: its rows are marked, and the failure charts name it.
  virtual std::string FailedVerdict() const = 0;
  // A row chosen for a reprint (a double click), on the window's thread.
  virtual void Reprint(int64_t id) = 0;
};
