// The limits of the fixture self-test, in one place: the spread verdict rows and the step and
// channel limits.
#pragma once

// One row of the verdict on the spread of the steps between neighbouring channels: shown when
// the deviation is strictly greater than Threshold; the text is Before, the rounded deviation,
// After.
struct SpreadVerdictRow {
  float ThresholdPercent;
  unsigned Icon;
  const char* Before;
  const char* After;
};

constexpr int SPREAD_VERDICT_ROW_COUNT = 4;
// From the strictest down; the first row whose threshold is passed is the verdict.
extern const SpreadVerdictRow SPREAD_VERDICT_ROWS[SPREAD_VERDICT_ROW_COUNT];

// The row for a deviation in percent, or none when the spread is within every limit.
const SpreadVerdictRow* FindSpreadVerdict(float deviation_percent);
// The row for the smallest and largest step (both above 0), judged exactly: the deviation
// (max - min) / (max + min) x 100 is compared with each threshold without rounding, so steps
// that stand exactly at a threshold (17:23 is exactly 15 %) fall within it.
const SpreadVerdictRow* FindSpreadVerdictOfSteps(float difference_min, float difference_max);
// The deviation of the steps in percent, as the message shows it before rounding.
double dSpread_Percent(float difference_min, float difference_max);

// A step between neighbouring channels passes from 0.1 V to 0.2 V, both included.
constexpr double STEP_MIN_VOLTS = 0.1;
constexpr double STEP_MAX_VOLTS = 0.2;
// A channel passes while its largest stray from the expected voltage is at most 0.0574 V.
constexpr double CHANNEL_OFFSET_MAX_VOLTS = 0.0574;
// Mid value of the steps and the percent of the deviation.
constexpr float STEP_MID_FACTOR = 0.5f;
constexpr float PERCENT_FACTOR = 100.0f;
