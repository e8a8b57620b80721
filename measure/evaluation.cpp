#include "measure/evaluation.h"

#include <string>

#include "measure/run_control.h"
#include "measure/store/measurement_store.h"
#include "platform/forms/forms.h"
#include "platform/os/beep.h"
#include "util/form_main.h"

namespace {

// The sums carried from one call to the next: stats[ch] covers cycles 0 to cycles[ch]-1.
struct StatisticsCache {
  int cycles[CHANNEL_COUNT] = {};
  ChannelStatistics stats[CHANNEL_COUNT];
};

StatisticsCache Cache;

// s extended by cycles from to n-1 of channel ch, in cycle order.
ChannelStatistics Statistics_Added(ChannelStatistics s, int ch, int from, int n) {
  const MeasurementStoreData& store = MeasurementStore;
  const float* inputs = store.InputSeries[ch];
  const float* offsets = store.OffsetSeries[ch];
  for (int i = from; i < n; ++i) {
    s.input_sum += inputs[i];
    const float offset = offsets[i];
    if (offset > s.offset_max) s.offset_max = offset;
    if (offset < s.offset_min) s.offset_min = offset;
    s.offset_sum += offset;
  }
  return s;
}

std::string sChannel_Name(const char* prefix, int ch) {
  return prefix + std::to_string(ch);
}

TLabel* tcChannel_Label(const char* prefix, int ch) {
  return tcGet_Control<TLabel>(sChannel_Name(prefix, ch));
}

bool bBox_Checked(const std::string& name) {
  TCheckBox* box = tcGet_Control<TCheckBox>(name);
  return box && box->Checked();
}

void vCaption_Set(const char* prefix, int ch, const std::string& text) {
  if (TLabel* label = tcChannel_Label(prefix, ch)) label->SetCaption(text);
}

void vColor_Set(TControl* control, bool out_of_tolerance) {
  if (control) control->SetColor(out_of_tolerance ? clRed : clBtnFace);
}

bool g_tolerance_exceeded = false;

// Colours the value's label; an out-of-tolerance value raises the alarm, which beeps and
// stops the run when stopping is enabled and the run is not in the background.
class Judge {
 public:
  void vMark(const char* prefix, int ch, bool out_of_tolerance) {
    vColor_Set(tcChannel_Label(prefix, ch), out_of_tolerance);
    if (out_of_tolerance) vAlarm();
  }
  void vAlarm() {
    g_tolerance_exceeded = true;
    if (MeasurementStore.BackgroundMode || !bBox_Checked("CheckBox_Settings_Stop")) return;
    stop_due_ = true;
    Beep(2000, 200);
  }
  bool StopDue() const { return stop_due_; }

 private:
  bool stop_due_ = false;
};

void vNeighbour_Judge(Judge& judge, int ch) {
  const MeasurementStoreData& store = MeasurementStore;
  const int k = store.ReadIndex;
  const float drop = store.InputSeries[ch - 1][k] - store.InputSeries[ch][k];
  TLabel* current = tcChannel_Label("Label_Inputs_Channel", ch);
  TLabel* previous = tcChannel_Label("Label_Inputs_Channel", ch - 1);
  if (drop > store.ToleranceInputs) {
    vColor_Set(current, true);
    vColor_Set(previous, true);
    vColor_Set(tcGet_Control<TEdit>("Edit_Settings_Tolerance_Inputs"), true);
    judge.vAlarm();
    return;
  }
  vColor_Set(current, false);
  // A channel marked red by the drop to it from the one before keeps its mark.
  if (ch >= 2) {
    TLabel* before_previous = tcChannel_Label("Label_Inputs_Channel", ch - 2);
    if (before_previous && before_previous->Color() == clRed) return;
  }
  vColor_Set(previous, false);
}

}  // namespace

ChannelStatistics Channel_Statistics_Direct(int ch, int n) {
  return Statistics_Added(ChannelStatistics(), ch, 0, n);
}

ChannelStatistics Channel_Statistics(int ch, int n) {
  int& cycles = Cache.cycles[ch];
  ChannelStatistics& s = Cache.stats[ch];
  if (n < cycles) {
    cycles = 0;
    s = ChannelStatistics();
  }
  if (n > cycles) {
    s = Statistics_Added(s, ch, cycles, n);
    cycles = n;
  }
  return s;
}

void vEvaluation_Cache_Reset() { Cache = StatisticsCache(); }

void vEvaluation_Cycle_Stored(int cycle) {
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    if (cycle < Cache.cycles[ch]) {
      Cache.cycles[ch] = 0;
      Cache.stats[ch] = ChannelStatistics();
    }
  }
}

void vData_To_Interface(TForm* form) {
  MeasurementStoreData& store = MeasurementStore;
  const int32_t k = store.ReadIndex;
  if (k < 0 || k >= CYCLE_CAPACITY) return;
  const int n = k + 1;
  Judge judge;

  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const ChannelStatistics s = Channel_Statistics(ch, n);
    const float input_average = s.input_sum / static_cast<float>(n);
    const float offset_average = s.offset_sum / static_cast<float>(n);
    if (s.input_sum != 0.0f) store.MultiplierAverages[ch] = store.AccountVoltages[ch] / input_average;
    if (store.OffsetZeroMode) store.MultiplierAverages[ch] = 1.0f;

    if (store.RunActive && !bBox_Checked(sChannel_Name("CheckBox_Check_Channel", ch))) continue;

    vCaption_Set("Label_Inputs_Channel", ch, FloatToStr(store.InputSeries[ch][k]));
    vCaption_Set("Label_ADC_Channel", ch, FloatToStr(store.CodeSeries[ch][k]));
    vCaption_Set("Label_Deltas_Channel", ch, FloatToStr(s.offset_max));
    vCaption_Set("Label_Input_Averages_Channel", ch, FloatToStr(input_average));
    vCaption_Set("Label_Delta_Averages_Channel", ch,
                 FloatToStrF(offset_average, TFloatFormat::ffFixed, 15, 7));
    vCaption_Set("Label_Multiplier_Averages_Channel", ch, FloatToStr(store.MultiplierAverages[ch]));
    vCaption_Set("Label_Offset_Accounts_Channel", ch,
                 store.OffsetZeroMode ? FloatToStrF(offset_average, TFloatFormat::ffFixed, 15, 7)
                                      : std::string("-2147483647"));

    if (!store.RunActive && !store.BackgroundMode) continue;
    if (!bBox_Checked(sChannel_Name("CheckBox_Stop_Channel", ch))) continue;

    if (store.OffsetZeroMode) {
      judge.vMark("Label_Offset_Accounts_Channel", ch,
                  s.offset_min * store.MultiplierAverages[ch] > store.ToleranceOffsetAccounts);
      continue;
    }
    judge.vMark("Label_Delta_Averages_Channel", ch,
                offset_average > store.ToleranceDeltaAverages && k >= AVERAGE_SPREAD_FIRST_INDEX);
    judge.vMark("Label_Deltas_Channel", ch, s.offset_max > store.ToleranceDeltas);
    if (ch >= 1) vNeighbour_Judge(judge, ch);
  }

  if (!store.BackgroundMode || judge.StopDue()) {
    if (TLabel* counter = tcGet_Control<TLabel>("Label_Settings_ReadCounter"))
      counter->SetCaption(IntToStr(k));
  }
  if (judge.StopDue()) vTest_Stop(form);
}

bool bEvaluation_Tolerance_Exceeded() { return g_tolerance_exceeded; }

void vEvaluation_Tolerance_Reset() { g_tolerance_exceeded = false; }
