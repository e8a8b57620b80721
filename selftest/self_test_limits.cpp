#include "selftest/self_test_limits.h"

#include "platform/forms/message_box.h"

const SpreadVerdictRow SPREAD_VERDICT_ROWS[SPREAD_VERDICT_ROW_COUNT] = {
    {15.0f, MB_ICONERROR, "Разброс девиации напряжений между каналами больше 15% (",
     "%) - разброс номинала резисторов больше 30% - дальнейшая работа с платой невозможна."},
    {10.0f, MB_ICONWARNING, "Разброс девиации напряжений между каналами больше 10% (",
     "%) - разброс номинала резисторов больше 20%."},
    {2.5f, MB_ICONWARNING, "Разброс девиации напряжений между каналами больше 2.5% (",
     "%) - разброс номинала резисторов больше 5%."},
    {0.5f, MB_ICONWARNING, "Разброс девиации напряжений между каналами больше 0.5% (",
     "%) - разброс номинала резисторов больше 1%."},
};

const SpreadVerdictRow* FindSpreadVerdict(float deviation_percent) {
  for (const SpreadVerdictRow& row : SPREAD_VERDICT_ROWS) {
    if (deviation_percent > row.ThresholdPercent) return &row;
  }
  return nullptr;
}

// max - min, max + min and their products with 100 and a threshold (at most a few bits each) fit
// a long double's 64-bit mantissa exactly whenever the two steps are within 2^32 of each other;
// steps further apart deviate by nearly 100 %, far from every threshold.
const SpreadVerdictRow* FindSpreadVerdictOfSteps(float difference_min, float difference_max) {
  const long double min = difference_min;
  const long double max = difference_max;
  for (const SpreadVerdictRow& row : SPREAD_VERDICT_ROWS) {
    if ((max - min) * static_cast<long double>(PERCENT_FACTOR) >
        static_cast<long double>(row.ThresholdPercent) * (max + min)) {
      return &row;
    }
  }
  return nullptr;
}

double dSpread_Percent(float difference_min, float difference_max) {
  const double min = difference_min;
  const double max = difference_max;
  // Exact numerator and denominator, one rounding in the division: a percentage that a double
  // holds (15, 2.5) comes out exactly.
  return (max - min) * static_cast<double>(PERCENT_FACTOR) / (max + min);
}
