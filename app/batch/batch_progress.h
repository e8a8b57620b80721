// A batch run's progress on standard error: one bar redrawn in place on a terminal, otherwise
// a line at every tenth of the run.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class TBatchProgress {
 public:
  TBatchProgress(std::ostream& err, bool terminal, int total_cycles)
      : err_(err), terminal_(terminal), total_(total_cycles) {}
  // Cycles stored so far, at this moment of the run (microseconds since its start).
  void Show(int cycles, std::int64_t elapsed_us);
  // Ends the bar's line.
  void Finish();

  // The text of one report: cycle, rate, elapsed and remaining time.
  static std::string sLine(int cycles, int total, std::int64_t elapsed_us);

 private:
  std::ostream& err_;
  bool terminal_;
  int total_;
  int next_tenth_ = 1;
  std::int64_t last_drawn_us_ = -1;
  bool drawn_ = false;
};
