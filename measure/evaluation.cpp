#include "measure/evaluation.h"

#include <string>

#include "measure/grid_controls.h"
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

// The controls of one refresh: kept pointers while every name is there, else each looked up by
// name at its use, with the lookup's message for a missing one.
class Controls {
 public:
  explicit Controls(const GridControls* grid) : grid_(grid) {}
  TLabel* Label(GridColumn column, int ch) const {
    if (grid_) return grid_->channels[ch].labels[column];
    return tcGet_Control<TLabel>(sChannel_Name(sGrid_Column_Prefix(column), ch));
  }
  bool Shown(int ch) const {
    return Checked(grid_ ? grid_->channels[ch].shown
                         : tcGet_Control<TCheckBox>(sChannel_Name("CheckBox_Check_Channel", ch)));
  }
  bool Judged(int ch) const {
    return Checked(grid_ ? grid_->channels[ch].judged
                         : tcGet_Control<TCheckBox>(sChannel_Name("CheckBox_Stop_Channel", ch)));
  }
  bool StopEnabled() const {
    return Checked(grid_ ? grid_->settings_stop : tcGet_Control<TCheckBox>("CheckBox_Settings_Stop"));
  }
  TEdit* ToleranceInputs() const {
    return grid_ ? grid_->tolerance_inputs : tcGet_Control<TEdit>("Edit_Settings_Tolerance_Inputs");
  }
  TLabel* ReadCounter() const {
    return grid_ ? grid_->read_counter : tcGet_Control<TLabel>("Label_Settings_ReadCounter");
  }

 private:
  static bool Checked(const TCheckBox* box) { return box && box->Checked(); }
  const GridControls* grid_;
};

void vNumber_Show(TLabel* label, long double value) {
  if (label) label->SetCaptionNumber(value);
}

// The fixed format with 7 decimals.
void vFixed_Show(TLabel* label, long double value) {
  if (label) label->SetCaptionNumber(value, TFloatFormat::ffFixed, 15, 7);
}

void vColor_Set(TControl* control, bool out_of_tolerance) {
  if (control) control->SetColor(out_of_tolerance ? clRed : clBtnFace);
}

bool g_tolerance_exceeded = false;

// Colours the value's label; an out-of-tolerance value raises the alarm, which beeps and
// stops the run when stopping is enabled and the run is not in the background.
class Judge {
 public:
  explicit Judge(const Controls& controls) : controls_(controls) {}
  void vMark(GridColumn column, int ch, bool out_of_tolerance) {
    vColor_Set(controls_.Label(column, ch), out_of_tolerance);
    if (out_of_tolerance) vAlarm();
  }
  void vAlarm() {
    g_tolerance_exceeded = true;
    if (MeasurementStore.BackgroundMode || !controls_.StopEnabled()) return;
    stop_due_ = true;
    Beep(2000, 200);
  }
  bool StopDue() const { return stop_due_; }

 private:
  const Controls& controls_;
  bool stop_due_ = false;
};

void vNeighbour_Judge(const Controls& controls, Judge& judge, int ch) {
  const MeasurementStoreData& store = MeasurementStore;
  const int k = store.ReadIndex;
  TLabel* current = controls.Label(GRID_INPUTS, ch);
  TLabel* previous = controls.Label(GRID_INPUTS, ch - 1);
  if (bInput_Drop_Broken(store.InputSeries[ch - 1][k], store.InputSeries[ch][k], store.ToleranceInputs)) {
    vColor_Set(current, true);
    vColor_Set(previous, true);
    vColor_Set(controls.ToleranceInputs(), true);
    judge.vAlarm();
    return;
  }
  vColor_Set(current, false);
  // A channel marked red by the drop to it from the one before keeps its mark.
  if (ch >= 2) {
    TLabel* before_previous = controls.Label(GRID_INPUTS, ch - 2);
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
  const Controls controls(Grid_Controls());
  Judge judge(controls);
  static const std::string NO_OFFSET = "-2147483647";

  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const ChannelStatistics s = Channel_Statistics(ch, n);
    const float input_average = s.input_sum / static_cast<float>(n);
    const float offset_average = s.offset_sum / static_cast<float>(n);
    if (s.input_sum != 0.0f) store.MultiplierAverages[ch] = store.AccountVoltages[ch] / input_average;
    if (store.OffsetZeroMode) store.MultiplierAverages[ch] = 1.0f;

    if (store.RunActive && !controls.Shown(ch)) continue;

    vNumber_Show(controls.Label(GRID_INPUTS, ch), store.InputSeries[ch][k]);
    vNumber_Show(controls.Label(GRID_ADC, ch), store.CodeSeries[ch][k]);
    vNumber_Show(controls.Label(GRID_DELTAS, ch), s.offset_max);
    vNumber_Show(controls.Label(GRID_INPUT_AVERAGES, ch), input_average);
    vFixed_Show(controls.Label(GRID_DELTA_AVERAGES, ch), offset_average);
    vNumber_Show(controls.Label(GRID_MULTIPLIER_AVERAGES, ch), store.MultiplierAverages[ch]);
    if (TLabel* offset = controls.Label(GRID_OFFSET_ACCOUNTS, ch)) {
      if (store.OffsetZeroMode) {
        vFixed_Show(offset, offset_average);
      } else {
        offset->SetCaption(NO_OFFSET);
      }
    }

    if (!store.RunActive && !store.BackgroundMode) continue;
    if (!controls.Judged(ch)) continue;

    if (store.OffsetZeroMode) {
      judge.vMark(GRID_OFFSET_ACCOUNTS, ch,
                  bOffset_Zero_Broken(s.offset_min, store.MultiplierAverages[ch], store.ToleranceOffsetAccounts));
      continue;
    }
    judge.vMark(GRID_DELTA_AVERAGES, ch, bSpread_Average_Broken(offset_average, store.ToleranceDeltaAverages, k));
    judge.vMark(GRID_DELTAS, ch, bSpread_Max_Broken(s.offset_max, store.ToleranceDeltas));
    if (ch >= 1) vNeighbour_Judge(controls, judge, ch);
  }

  if (!store.BackgroundMode || judge.StopDue()) {
    if (TLabel* counter = controls.ReadCounter()) counter->SetCaption(IntToStr(k));
  }
  if (judge.StopDue()) vTest_Stop(form);
}

bool bEvaluation_Tolerance_Exceeded() { return g_tolerance_exceeded; }

void vEvaluation_Tolerance_Reset() { g_tolerance_exceeded = false; }
