#include "board/range_choice.h"

#include <cstring>
#include <string>

#include "board/channel_scan.h"
#include "board/driver_calls.h"
#include "board/range_codes.h"
#include "platform/forms/forms.h"
#include "platform/os/beep.h"
#include "store/measurement_store.h"
#include "util/main_window_controls.h"

namespace {

constexpr int32_t FULL_SCALE_CODE = 4095;

// The working store of one pass, kept static so a pass never allocates.
struct AdjustStore {
  float Volts[CHANNEL_COUNT][ADJUST_SCAN_COUNT];
  uint16_t Codes[CHANNEL_COUNT][ADJUST_SCAN_COUNT];
  float ScanVolts[CHANNEL_COUNT];
  uint16_t ScanCodes[CHANNEL_COUNT];
};
AdjustStore Adjust;

// The latest pass ended on a failed read.
bool g_read_failed = false;

bool bRange_Unipolar(const RangeCode& range) {
  return range.low >= 0.0;
}

// RANGE_CODES lists each polarity from the widest to the narrowest range. The narrowest range
// of the polarity whose limit the value stays inside (strictly), else the widest one.
int iRange_Narrowest(bool unipolar, float value) {
  int widest = -1;
  int chosen = -1;
  for (int i = 0; i < RANGE_CODE_COUNT; ++i) {
    const RangeCode& range = RANGE_CODES[i];
    if (bRange_Unipolar(range) != unipolar) continue;
    if (widest < 0) widest = i;
    const bool inside = unipolar ? value < range.high : value > range.low;
    if (inside) chosen = i;
  }
  return chosen >= 0 ? chosen : widest;
}

// One step wider within the polarity; the widest range stays.
int iRange_Wider(int index) {
  const bool unipolar = bRange_Unipolar(RANGE_CODES[index]);
  for (int i = index - 1; i >= 0; --i) {
    if (bRange_Unipolar(RANGE_CODES[i]) == unipolar) return i;
  }
  return index;
}

}  // namespace

uint16_t uGains_Choose(float least_volts, float greatest_volts, int32_t greatest_code, bool& saturated) {
  const bool unipolar = least_volts >= 0.0f;
  int index = iRange_Narrowest(unipolar, unipolar ? greatest_volts : least_volts);
  saturated = greatest_code == FULL_SCALE_CODE;
  if (saturated) index = iRange_Wider(index);
  return RANGE_CODES[index].code;
}

bool bGains_Read_Failed() {
  return g_read_failed;
}

bool bGains_Adjust() {
  std::memset(&Adjust, 0, sizeof(Adjust));
  g_read_failed = false;
  for (int s = 0; s < ADJUST_SCAN_COUNT; ++s) {
    vBoard_Read_Channels(Adjust.ScanVolts, Adjust.ScanCodes);
    if (LastDriverError != 0) {
      // Its message has been shown. A board that fails one read fails the next ones too, and
      // 2000 boxes in a row would hold the window for good: the pass ends here, choosing
      // nothing from the scans it has, and the run that asked for it ends with it.
      g_read_failed = true;
      return false;
    }
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      Adjust.Volts[ch][s] = Adjust.ScanVolts[ch];
      Adjust.Codes[ch][s] = Adjust.ScanCodes[ch];
    }
  }

  bool any_saturated = false;
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    float least = 2147483648.0f;
    float greatest = -2147483648.0f;
    int32_t greatest_code = -2147483647;
    for (int s = 0; s < ADJUST_SCAN_COUNT; ++s) {
      const float v = Adjust.Volts[ch][s];
      if (v < least) least = v;
      if (v > greatest) greatest = v;
      if (Adjust.Codes[ch][s] > greatest_code) greatest_code = Adjust.Codes[ch][s];
    }
    bool saturated = false;
    MeasurementStore.GainCodes[ch] = uGains_Choose(least, greatest, greatest_code, saturated);
    any_saturated = any_saturated || saturated;
  }

  bBoard_Config_Gains();
  vGains_To_Interface(false);
  if (TCheckBox* tick = tcGet_Control<TCheckBox>("CheckBox_Progress_Gains_Accuracy")) tick->SetChecked(true);
  Beep(2000, 100);
  return any_saturated;
}

void vGains_To_Interface(bool apply_default) {
  std::string text;
  if (TComboBox* list = tcGet_Control<TComboBox>("ComboBox_Settings_Board_Gain")) text = list->Text();
  const RangeCode* range = pRange_By_Caption(text);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    TLabel* label = tcGet_Control<TLabel>("Label_Gains_Channel" + std::to_string(ch));
    if (apply_default) {
      if (range) MeasurementStore.GainCodes[ch] = range->code;
      if (label) label->SetCaption(text);
    } else if (label) {
      label->SetCaption(sRange_Caption(MeasurementStore.GainCodes[ch]));
    }
  }
  if (apply_default && MeasurementStore.RunActive) bBoard_Config_Gains();
}
