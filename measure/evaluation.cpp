#include "measure/evaluation.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "measure/grid_controls.h"
#include "measure/run_control.h"
#include "platform/forms/forms.h"
#include "platform/os/beep.h"
#include "store/measurement_store.h"
#include "store/series_statistics.h"
#include "util/main_window_controls.h"

namespace {

std::string sChannel_Name(const char* prefix, int ch) {
  return prefix + std::to_string(ch);
}

// What the last refresh left on the grid's labels, so that the next one writes only what
// changes: each label's number (its single-precision bits and format) or the no-offset text, and
// its colour. It holds while no component changed, came or went since that refresh ended, the
// same kept controls are in use and the decimal separator is the same; otherwise the refresh
// writes every label and learns them again. In a run a cycle's refresh then touches only the
// labels whose numbers moved.
enum ShownKind : uint8_t { SHOWN_UNKNOWN, SHOWN_GENERAL, SHOWN_FIXED, SHOWN_NO_OFFSET };

struct GridShadow {
  bool valid = false;
  uint64_t changes = 0;
  uint64_t registry = 0;
  const GridControls* grid = nullptr;
  char separator = '.';
  ShownKind kind[GRID_COLUMN_COUNT][CHANNEL_COUNT] = {};
  uint32_t bits[GRID_COLUMN_COUNT][CHANNEL_COUNT] = {};
  bool color_known[GRID_COLUMN_COUNT][CHANNEL_COUNT] = {};
  TColor color[GRID_COLUMN_COUNT][CHANNEL_COUNT] = {};
};

GridShadow Shadow;

// The shadow for a refresh over these controls: none while they are looked up by name.
GridShadow* Shadow_For(const GridControls* grid) {
  if (!grid) {
    Shadow.valid = false;
    return nullptr;
  }
  if (!Shadow.valid || Shadow.grid != grid || Shadow.changes != TComponent::AnyChangeCount() ||
      Shadow.registry != TComponent::RegistryChangeCount() || Shadow.separator != DecimalSeparator()) {
    Shadow = GridShadow();
    Shadow.grid = grid;
    Shadow.separator = DecimalSeparator();
  }
  Shadow.valid = false;  // until this refresh has ended
  return &Shadow;
}

// The refresh ended with every label as the shadow says.
void vShadow_Close(GridShadow* shadow) {
  if (!shadow) return;
  shadow->valid = true;
  shadow->changes = TComponent::AnyChangeCount();
  shadow->registry = TComponent::RegistryChangeCount();
}

const std::string NO_OFFSET = "-2147483647";

// The controls of one refresh: kept pointers while every name is there, else each looked up by
// name at its use, with the lookup's message for a missing one. A label's number, text or colour
// goes out only when the shadow does not already know it is there.
class Controls {
 public:
  Controls(const GridControls* grid, GridShadow* shadow) : grid_(grid), shadow_(shadow) {}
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

  // The general format.
  void Number(GridColumn column, int ch, float value) const { Show(column, ch, value, SHOWN_GENERAL); }
  // The fixed format with 7 decimals.
  void Fixed(GridColumn column, int ch, float value) const { Show(column, ch, value, SHOWN_FIXED); }
  void NoOffset(GridColumn column, int ch) const {
    if (Known(column, ch, SHOWN_NO_OFFSET, 0)) return;
    if (TLabel* label = Label(column, ch)) label->SetCaption(NO_OFFSET);
    Learn(column, ch, SHOWN_NO_OFFSET, 0);
  }
  void Paint(TControl* control, bool out_of_tolerance) const {
    if (control) control->SetColor(out_of_tolerance ? clRed : clBtnFace);
  }
  void Paint(GridColumn column, int ch, bool out_of_tolerance) const {
    const TColor color = out_of_tolerance ? clRed : clBtnFace;
    if (shadow_ && shadow_->color_known[column][ch] && shadow_->color[column][ch] == color) return;
    Paint(column, ch, Label(column, ch), out_of_tolerance);
  }
  // The same with the label already at hand.
  void Paint(GridColumn column, int ch, TLabel* label, bool out_of_tolerance) const {
    const TColor color = out_of_tolerance ? clRed : clBtnFace;
    if (shadow_ && shadow_->color_known[column][ch] && shadow_->color[column][ch] == color) return;
    Paint(label, out_of_tolerance);
    if (!shadow_) return;
    shadow_->color_known[column][ch] = true;
    shadow_->color[column][ch] = color;
  }
  bool Red(GridColumn column, int ch) const {
    if (shadow_ && shadow_->color_known[column][ch]) return shadow_->color[column][ch] == clRed;
    const TLabel* label = Label(column, ch);
    return label && label->Color() == clRed;
  }

 private:
  static bool Checked(const TCheckBox* box) { return box && box->Checked(); }
  bool Known(GridColumn column, int ch, ShownKind kind, uint32_t bits) const {
    return shadow_ && shadow_->kind[column][ch] == kind && shadow_->bits[column][ch] == bits;
  }
  void Learn(GridColumn column, int ch, ShownKind kind, uint32_t bits) const {
    if (!shadow_) return;
    shadow_->kind[column][ch] = kind;
    shadow_->bits[column][ch] = bits;
  }
  // The label already shows it in most calls of a run: that test stays inline.
  void Show(GridColumn column, int ch, float value, ShownKind kind) const {
    if (Known(column, ch, kind, std::bit_cast<uint32_t>(value))) return;
    Show_Changed(column, ch, value, kind);
  }
  __attribute__((noinline)) void Show_Changed(GridColumn column, int ch, float value, ShownKind kind) const {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if (TLabel* label = Label(column, ch)) {
      if (kind == SHOWN_FIXED) {
        label->SetCaptionNumber(value, TFloatFormat::ffFixed, 15, 7);
      } else {
        label->SetCaptionNumber(value);
      }
    }
    Learn(column, ch, kind, bits);
  }

  const GridControls* grid_;
  GridShadow* shadow_;
};

bool g_tolerance_exceeded = false;

// Colours the value's label; an out-of-tolerance value raises the alarm, which beeps and
// stops the run when stopping is enabled and the run is not in the background.
class Judge {
 public:
  explicit Judge(const Controls& controls) : controls_(controls) {}
  void vMark(GridColumn column, int ch, bool out_of_tolerance) {
    controls_.Paint(column, ch, out_of_tolerance);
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
    controls.Paint(GRID_INPUTS, ch, current, true);
    controls.Paint(GRID_INPUTS, ch - 1, previous, true);
    controls.Paint(controls.ToleranceInputs(), true);
    judge.vAlarm();
    return;
  }
  controls.Paint(GRID_INPUTS, ch, current, false);
  // A channel marked red by the drop to it from the one before keeps its mark.
  if (ch >= 2 && controls.Red(GRID_INPUTS, ch - 2)) return;
  controls.Paint(GRID_INPUTS, ch - 1, previous, false);
}

// The run's totals over cycles 0 to n-1: from cycle 0 again when they hold more.
void vTotals_Bring_To(int n) {
  if (n < RunTotals.Cycles()) RunTotals.Reset();
  RunTotals.Extend(MeasurementStore, n);
}

// Every channel's scale from its expected voltage and its average reading, four channels at a
// time; a channel whose readings sum to exactly 0 keeps its scale (its quotient is dropped), and
// offset-zero mode scales by exactly 1.
void vScales_Set(const SeriesTotals::Averages& averages) {
  MeasurementStoreData& store = MeasurementStore;
  if (store.OffsetZeroMode) {
    std::fill(std::begin(store.MultiplierAverages), std::end(store.MultiplierAverages), 1.0f);
    return;
  }
  for (int first = 0; first < CHANNEL_COUNT; first += LANE_COUNT) {
    Lanes expected, average, sum, kept;
    std::memcpy(&expected, &store.AccountVoltages[first], sizeof(Lanes));
    std::memcpy(&average, &averages.input[first], sizeof(Lanes));
    std::memcpy(&sum, &averages.input_sum[first], sizeof(Lanes));
    std::memcpy(&kept, &store.MultiplierAverages[first], sizeof(Lanes));
    const Lanes scale = sum != 0.0f ? expected / average : kept;
    std::memcpy(&store.MultiplierAverages[first], &scale, sizeof(Lanes));
  }
}

}  // namespace

ChannelStatistics Channel_Statistics_Direct(int ch, int n) {
  return Statistics_Added(MeasurementStore, ChannelStatistics(), ch, 0, n);
}

ChannelStatistics Channel_Statistics(int ch, int n) {
  vTotals_Bring_To(n);
  return RunTotals.Channel(ch);
}

void vEvaluation_Cache_Reset() {
  RunTotals.Reset();
}

void vEvaluation_Cycle_Stored(int cycle, const float (&inputs)[CHANNEL_COUNT],
                              const float (&offsets)[CHANNEL_COUNT]) {
  if (cycle < RunTotals.Cycles()) RunTotals.Reset();
  if (cycle == RunTotals.Cycles()) RunTotals.Extend_By_One(inputs, offsets);
}

void vEvaluation_Cycle_Stored(int cycle) {
  if (cycle < 0 || cycle >= CYCLE_CAPACITY) return;
  float inputs[CHANNEL_COUNT];
  float offsets[CHANNEL_COUNT];
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    inputs[ch] = MeasurementStore.InputSeries[ch][cycle];
    offsets[ch] = MeasurementStore.OffsetSeries[ch][cycle];
  }
  vEvaluation_Cycle_Stored(cycle, inputs, offsets);
}

void vData_To_Interface(TForm* form) {
  MeasurementStoreData& store = MeasurementStore;
  const int32_t k = store.ReadIndex;
  if (k < 0 || k >= CYCLE_CAPACITY) return;
  const int n = k + 1;
  const GridControls* grid = Grid_Controls();
  GridShadow* shadow = Shadow_For(grid);
  const Controls controls(grid, shadow);
  Judge judge(controls);

  vTotals_Bring_To(n);
  // The 96 divisions of a refresh, four channels at a time.
  const SeriesTotals::Averages averages = RunTotals.Averages_Over(n);
  vScales_Set(averages);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    if (store.RunActive && !controls.Shown(ch)) continue;
    const ChannelStatistics s = RunTotals.Channel(ch);
    const float input_average = averages.input[ch];
    const float offset_average = averages.offset[ch];

    controls.Number(GRID_INPUTS, ch, store.InputSeries[ch][k]);
    controls.Number(GRID_ADC, ch, store.CodeSeries[ch][k]);
    controls.Number(GRID_DELTAS, ch, s.offset_max);
    controls.Number(GRID_INPUT_AVERAGES, ch, input_average);
    controls.Fixed(GRID_DELTA_AVERAGES, ch, offset_average);
    controls.Number(GRID_MULTIPLIER_AVERAGES, ch, store.MultiplierAverages[ch]);
    if (store.OffsetZeroMode) {
      controls.Fixed(GRID_OFFSET_ACCOUNTS, ch, offset_average);
    } else {
      controls.NoOffset(GRID_OFFSET_ACCOUNTS, ch);
    }

    if (!store.RunActive && !store.BackgroundMode) continue;
    if (!controls.Judged(ch)) continue;

    if (store.OffsetZeroMode) {
      judge.vMark(
          GRID_OFFSET_ACCOUNTS, ch,
          bOffset_Zero_Broken(s.offset_min, store.MultiplierAverages[ch], store.ToleranceOffsetAccounts));
      continue;
    }
    judge.vMark(GRID_DELTA_AVERAGES, ch,
                bSpread_Average_Broken(offset_average, store.ToleranceDeltaAverages, k));
    judge.vMark(GRID_DELTAS, ch, bSpread_Max_Broken(s.offset_max, store.ToleranceDeltas));
    if (ch >= 1) vNeighbour_Judge(controls, judge, ch);
  }

  if (!store.BackgroundMode || judge.StopDue()) {
    if (TLabel* counter = controls.ReadCounter()) counter->SetCaption(IntToStr(k));
  }
  // An alarm's beep ran outside code, and the stop changes the window: learn it all again.
  if (!judge.StopDue()) vShadow_Close(shadow);
  if (judge.StopDue()) vTest_Stop(form);
}

bool bEvaluation_Tolerance_Exceeded() {
  return g_tolerance_exceeded;
}

void vEvaluation_Tolerance_Reset() {
  g_tolerance_exceeded = false;
}
