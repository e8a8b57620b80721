#include "selftest/self_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/forms/application.h"
#include "platform/forms/message_box.h"
#include "platform/forms/number_text.h"
#include "selftest/self_test_limits.h"
#include "store/measurement_store.h"
#include "util/number_round.h"

const char* const SELF_TEST_CAPTION = "Самоконтроль платы.";
const char* const SELF_TEST_QUESTION =
    "Самоконтроль делителей напряжения в составе тестовой платы осуществляется только при "
    "подключении к заведомо исправной и откалиброванной плате аналогового ввода - после "
    "выполнения теста (снятия 32000 измерений). Тестовая плата во время теста должна быть "
    "включена в сеть: иначе результаты самоконтроля непредсказуемы.";
const char* const SELF_TEST_NO_STEPS_WARNING =
    "Напряжения всех каналов одинаковы (разница между соседними каналами 0В) - разброс девиации "
    "напряжений между каналами оценить невозможно. Проверьте, что тест выполнен и тестовая плата "
    "включена в сеть.";

std::vector<SelfTestFinding> SelfTestFindings;
bool SelfTestCompleted = false;

namespace {

constexpr int PAIR_COUNT = CHANNEL_COUNT - 1;

// A number as the messages show it: rounded to a whole number, half away from zero.
std::string sWhole_Number_Text(double value) {
  return FloatToStr(dNumber_Round(value, 0, true));
}

void vShow_Box(const std::string& text, unsigned flags) {
  SelfTestFindings.push_back(SelfTestFinding{text, flags & MB_ICON_MASK});
  Application->MessageBox(text, SELF_TEST_CAPTION, flags);
}

// A limit as the stored single-precision values meet it: a value read as exactly the limit passes.
float dStored_Limit(double volts) {
  return static_cast<float>(volts);
}

}  // namespace

void vBoard_Self_Test() {
  if (Application == nullptr) return;
  if (Application->MessageBox(SELF_TEST_QUESTION, SELF_TEST_CAPTION, MB_ICONINFORMATION | MB_YESNO) != IDYES)
    return;
  SelfTestFindings.clear();
  SelfTestCompleted = false;

  const MeasurementStoreData& store = MeasurementStore;
  // Cycles 0 to ReadIndex; an index outside the series is held to it.
  const int last_cycle = std::clamp<int>(store.ReadIndex, 0, CYCLE_CAPACITY - 1);

  float PairDifferenceMax[PAIR_COUNT];
  std::fill(std::begin(PairDifferenceMax), std::end(PairDifferenceMax), -1.0f);
  float DifferenceMin = std::numeric_limits<float>::infinity();
  float DifferenceMax = -1.0f;
  for (int k = 0; k < PAIR_COUNT; ++k) {
    const float* lower = store.InputSeries[k];
    const float* upper = store.InputSeries[k + 1];
    for (int s = 0; s <= last_cycle; ++s) {
      const double d = std::fabs(static_cast<double>(lower[s]) - static_cast<double>(upper[s]));
      if (d > PairDifferenceMax[k]) PairDifferenceMax[k] = static_cast<float>(d);
      if (d < DifferenceMin) DifferenceMin = static_cast<float>(d);
      if (d > DifferenceMax) DifferenceMax = static_cast<float>(d);
    }
  }

  const float DifferenceMid = (DifferenceMin + DifferenceMax) * STEP_MID_FACTOR;
  if (DifferenceMid > 0.0f) {
    // |max - mid| / mid is (max - min) / (max + min); judged in that form, exactly, since single
    // precision steps put a deviation of exactly 15 % a little above it.
    const double DeviationPercent = dSpread_Percent(DifferenceMin, DifferenceMax);
    if (const SpreadVerdictRow* row = FindSpreadVerdictOfSteps(DifferenceMin, DifferenceMax)) {
      vShow_Box(row->Before + sWhole_Number_Text(DeviationPercent) + row->After, row->Icon | MB_OK);
    }
  } else {
    // Every step is 0 V: there is no spread to judge, and a percentage would divide by zero.
    vShow_Box(SELF_TEST_NO_STEPS_WARNING, MB_ICONWARNING | MB_OK);
  }

  for (int k = 0; k < PAIR_COUNT; ++k) {
    if (PairDifferenceMax[k] < dStored_Limit(STEP_MIN_VOLTS) ||
        PairDifferenceMax[k] > dStored_Limit(STEP_MAX_VOLTS)) {
      vShow_Box("Разница между напряжениями каналов неисправна (" + sWhole_Number_Text(PairDifferenceMax[k]) +
                    "В, №" + std::to_string(k) + "-" + std::to_string(k + 1) + ").",
                MB_ICONERROR | MB_OK);
    }
  }

  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const float* offsets = store.OffsetSeries[ch];
    float ChannelOffsetMax = -1.0f;
    for (int s = 0; s <= last_cycle; ++s) {
      if (offsets[s] > ChannelOffsetMax) ChannelOffsetMax = offsets[s];
    }
    if (ChannelOffsetMax > dStored_Limit(CHANNEL_OFFSET_MAX_VOLTS)) {
      vShow_Box("Разброс напряжений в рамках канала больше ±0.0287В (" +
                    sWhole_Number_Text(ChannelOffsetMax) + "В, канал " + std::to_string(ch) + ").",
                MB_ICONWARNING | MB_OK);
    }
  }
  SelfTestCompleted = true;
}
