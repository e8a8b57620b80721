// Choosing the input range of every channel: the operator's default, or automatically
// from 2000 scans, and showing each channel's range in the grid.
#pragma once

#include <cstdint>

constexpr int ADJUST_SCAN_COUNT = 2000;

// One automatic pass: 2000 scans, a range per channel from its least and greatest volts,
// widened by one step for a channel that reached code 4095; configures the board, shows the
// ranges, ticks the progress box and beeps. True when some channel reached 4095.
// A failed read ends the pass at once after its one message: the ranges stay as they were,
// nothing is configured, shown, ticked or sounded, and the result is false.
bool bGains_Adjust();
// True when the latest pass ended on a failed read.
bool bGains_Read_Failed();

// The range one pass chooses for a channel from its scans (least volts, greatest volts,
// greatest code); `saturated` tells whether it was widened for a code of 4095.
uint16_t uGains_Choose(float least_volts, float greatest_volts, int32_t greatest_code, bool& saturated);

// apply_default true: every channel takes the range of ComboBox_Settings_Board_Gain (a text
// matching no range leaves the codes) and its label shows that text; during a run the open
// board is reconfigured. false: each label shows its channel's current range.
void vGains_To_Interface(bool apply_default);
