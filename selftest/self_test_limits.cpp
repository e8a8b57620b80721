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
