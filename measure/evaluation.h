// Evaluation of every channel over the stored cycles: the grid's numbers, alarm colours,
// alarm beeps and the stop of a run on an alarm.
#pragma once

#include "records/tolerance_rules.h"

class TForm;

// The four accumulators of one channel over its first n stored cycles, formed in cycle order
// with every step rounded to single precision.
struct ChannelStatistics {
  float input_sum = 0.0f;
  float offset_max = -2147483648.0f;
  float offset_min = 2147483648.0f;
  float offset_sum = 0.0f;
};

// Straight through cycles 0 to n-1 of channel ch.
ChannelStatistics Channel_Statistics_Direct(int ch, int n);

// The same numbers, carried from the previous call and extended by the cycles stored since;
// from cycle 0 again when fewer cycles are asked for than were summed.
ChannelStatistics Channel_Statistics(int ch, int n);

// Forgets every carried sum: for whatever rewrites the series other than one cycle's scan
// (clearing them for a run, filling the store by hand).
void vEvaluation_Cache_Reset();

// A scan was stored at this cycle: sums that already include it start over.
void vEvaluation_Cycle_Stored(int cycle);

// Whether a judged value was out of tolerance since the store was last cleared for a run,
// whether or not stopping was enabled: the end of the run tells the operator by sound.
bool bEvaluation_Tolerance_Exceeded();
void vEvaluation_Tolerance_Reset();

// Recomputes and shows all 32 channels for cycles 0 to ReadIndex, judges the shown ones
// during a run (or all at the end of a background run), and calls vTest_Stop when an alarm
// asked for it.
void vData_To_Interface(TForm* form);
