// The journal of tests as a window shows it: rows page by page, the figures over the filtered
// rows, and what the operator can ask of a row or of the whole list. Whoever owns the archive
// gives the journal; the window only asks.
#pragma once

#include <cstdint>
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

class TJournalSource {
 public:
  virtual ~TJournalSource() = default;
  // Newest first. Each call with an error gives the window a reason to show.
  virtual int Count(const TJournalFilter& filter, std::string& error) = 0;
  virtual std::vector<TJournalRow> Rows(const TJournalFilter& filter, int offset, int limit, std::string& error) = 0;
  virtual TJournalFigures Figures(const TJournalFilter& filter, std::string& error) = 0;
  // The verdicts a filter can choose from, in the order offered, as the journal's rows spell them.
  virtual std::vector<std::string> Verdicts() const = 0;
  // The verdict of a board that failed: its rows are marked, and the failure charts name it.
  virtual std::string FailedVerdict() const = 0;
  // A row chosen for a reprint (a double click).
  virtual void Reprint(int64_t id) = 0;
  // Every filtered row to a file the operator named; false with the reason.
  virtual bool Export(const TJournalFilter& filter, const std::string& path, std::string& error) = 0;
};
