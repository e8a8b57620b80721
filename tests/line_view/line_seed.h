// A small line of known entries for the view's tests: real boards on two stations, a retest, a
// reprint, a simulated run and a serial that is HTML, filed today and some days before, each a
// whole result (so its report can be drawn again), with the figures the pages must show.
#pragma once

#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "records/run_result.h"

// The text a serial may hold that would be markup if it were not escaped.
inline const std::string kMarkupSerial = "<img src=x onerror=alert(1)>";

struct SeedRun {
  std::string Serial, Operator, Station, Verdict;
  int DaysAgo = 0;          // before today
  std::string Clock;        // "HH:MM:SS", UTC
  std::vector<int> Failed;  // channels whose largest spread broke its tolerance
  bool Reprint = false;     // one more entry of the run before it
};

// The seed, in filing order. What counts over a span that holds it all (never the reprint, never
// the simulated run): 7 boards, 5 good (their latest entry), 2 not good, 4 good at their first
// test (57.1 %); today 5 boards, 4 good, 1 not good, 3 first-pass (60.0 %); channels 5 and 7
// failed twice each, "Uразбр. макс." three times.
const std::vector<SeedRun>& Seed_Runs();
// A result as a station would have filed it for the run, on the date today minus DaysAgo.
RunResult Seed_Result(const SeedRun& run, const std::string& today, const std::string& run_key);
// Files every seed run into the archive; false with the reason.
bool bSeed_Archive(Archive& archive, const std::string& today, std::string& error);
// Today's date in UTC, "YYYY-MM-DD" (the tests run the view with TZ=UTC).
std::string sSeed_Today_Utc();
