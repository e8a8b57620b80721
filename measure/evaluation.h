// Evaluation of every channel over the stored cycles: the grid's numbers, alarm colours,
// alarm beeps and the stop of a run on an alarm.
#pragma once

#include "store/series_statistics.h"
#include "tolerance/tolerance_rules.h"

class TForm;

// Straight through cycles 0 to n-1 of channel ch.
ChannelStatistics Channel_Statistics_Direct(int ch, int n);

// The same numbers from the run's totals (RunTotals), extended by the cycles stored since;
// from cycle 0 again when fewer cycles are asked for than are in.
ChannelStatistics Channel_Statistics(int ch, int n);

// Forgets the totals: for whatever rewrites the series other than one cycle's scan (clearing
// them for a run, filling the store by hand).
void vEvaluation_Cache_Reset();

// A scan has just been stored at this cycle: totals that already held it start over, and totals
// that stood right before it take it in at once (a background run's totals are ready at its end).
void vEvaluation_Cycle_Stored(int cycle);
// The same with the cycle's readings and offsets at hand, as the read cycle stored them.
void vEvaluation_Cycle_Stored(int cycle, const float (&inputs)[CHANNEL_COUNT],
                              const float (&offsets)[CHANNEL_COUNT]);

// Whether a judged value was out of tolerance since the store was last cleared for a run,
// whether or not stopping was enabled: the end of the run tells the operator by sound.
bool bEvaluation_Tolerance_Exceeded();
void vEvaluation_Tolerance_Reset();

// Recomputes and shows all 32 channels for cycles 0 to ReadIndex, judges the shown ones
// during a run (or all at the end of a background run), and calls vTest_Stop when an alarm
// asked for it.
void vData_To_Interface(TForm* form);
