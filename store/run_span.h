// When the latest run loop ran, on the performance counter: its cycles over this time are the
// run's achieved rate.
#pragma once

#include <cstdint>

struct RunSpanData {
  int64_t StartMicroseconds = 0;  // before the first cycle
  int64_t EndMicroseconds = 0;    // after the last
  bool Going = false;             // the loop is on the stack
  int32_t LastStoredCycle = -1;   // the latest cycle a scan was stored at; -1: none yet
  int64_t WaitCounts = 0;         // performance-counter counts spent pacing the cycles to the rate
};

extern RunSpanData LastRunSpan;
