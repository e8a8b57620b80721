// One paced read cycle of all channels, and the microsecond clock it is paced by.
#pragma once

#include <cstdint>

// Scans all channels and stores the scan into the series at ReadIndex.
void vData_To_Series();

// Scan, store, refresh the grid and let the window handle its messages, then wait out the
// rest of the period of SampleRateHz; an overlong cycle shows its achieved rate instead.
void vRead_Cycle();

// Now on the performance counter, in whole microseconds.
int64_t llTime_Now_Microseconds();

// One reading of the performance counter with its frequency.
struct CounterReading {
  int64_t Counts = 0;
  int64_t Frequency = 0;
  int64_t Microseconds() const;  // whole microseconds, as llTime_Now_Microseconds gives them
};
CounterReading Counter_Now();

// Spins on the performance counter for that many microseconds.
void vTime_Wait_Microseconds(int64_t microseconds);

// Spins until the counter reaches the given count; the reading that reached it.
int64_t llTime_Wait_Until(int64_t counts);

// counts x 1000000 / frequency, truncated, exact over the whole 64-bit counter range
// (saturated where the result itself does not fit); 0 for a frequency that is not positive.
int64_t llCounts_To_Microseconds(int64_t counts, int64_t frequency);

// The fewest counts whose whole microseconds reach the given number, for a positive number
// (0 otherwise): a difference of counts converts to at least that many microseconds exactly
// when it is at least this large.
int64_t llMicroseconds_To_Counts_Up(int64_t microseconds, int64_t frequency);
