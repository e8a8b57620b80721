#include "records/run_result.h"

#include <algorithm>

#include "board/driver_calls.h"
#include "platform/archive/archive.h"
#include "platform/driver/backend.h"
#include "platform/os/host_name.h"
#include "records/record_text.h"
#include "store/series_statistics.h"
#include "util/main_window_controls.h"

namespace {

// The window's control of this name, looked up quietly: a result is taken from what is there, and
// a control that is missing simply counts as unticked or empty.
template <class T>
const T* tcFind(const std::string& name) {
  // A control of another type also comes back as null and counts as missing.
  return dynamic_cast<const T*>(tcFind_Component_By_Name(name));
}

bool bBox_Checked(const std::string& name) {
  const TCheckBox* box = tcFind<TCheckBox>(name);
  return box != nullptr && box->Checked();
}

std::string sLabel_Caption(const std::string& name) {
  const TLabel* label = tcFind<TLabel>(name);
  return label ? label->Caption() : std::string();
}

// One channel's figures over the stored rows, from the totals over them (formed in single
// precision and cycle order, as the grid forms its own); the drop to it from the channel before is
// judged at every stored row.
void vChannel_Figures(const RunResult& result, const SeriesTotals& totals, ChannelResult& c) {
  const RunSeries& series = result.Series;
  const int n = series.Count;
  c.Measured = n > 0 && series.Store != nullptr;
  if (!c.Measured) return;
  const int ch = c.Channel;
  const ChannelStatistics s = totals.Channel(ch);
  c.Average = s.input_sum / static_cast<float>(n);
  // The scale by the grid's rule, over the rows this result holds: it agrees with the average
  // printed beside it also when the run was cleared midway (the grid then averages a cleared
  // cycle 0 in). A sum of exactly 0 keeps the scale the grid left; offset-zero mode scales by 1.
  if (result.Choices.OffsetZeroMode) {
    c.Scale = 1.0f;
  } else if (s.input_sum != 0.0f) {
    c.Scale = c.Expected / c.Average;
  }
  // The extremes of the readings start from the first stored row.
  c.Minimum = std::min(series.Input(ch, 0), s.input_min);
  c.Maximum = std::max(series.Input(ch, 0), s.input_max);
  c.SpreadMax = s.offset_max;
  c.SpreadAverage = s.offset_sum / static_cast<float>(n);
  c.SpreadMin = s.offset_min;
  c.LastInput = series.Input(ch, n - 1);
  c.LastCode = series.Code(ch, n - 1);
  const RunTolerances& t = result.Tolerances;
  if (result.Choices.OffsetZeroMode) {
    c.Broken[TOLERANCE_OFFSET_ACCOUNTS] = bOffset_Zero_Broken(c.SpreadMin, c.Scale, t.OffsetAccounts);
  } else {
    c.Broken[TOLERANCE_DELTA_AVERAGES] = bSpread_Average_Broken(c.SpreadAverage, t.DeltaAverages, n - 1);
    c.Broken[TOLERANCE_DELTAS] = bSpread_Max_Broken(c.SpreadMax, t.Deltas);
    c.Broken[TOLERANCE_INPUTS] = ch > 0 && bInput_Drop_Beyond(totals.Drop_Max(ch), t.Inputs);
  }
}

}  // namespace

bool ChannelResult::AnyBroken() const {
  return std::any_of(Broken.begin(), Broken.end(), [](bool b) { return b; });
}

std::vector<std::string> ChannelResult::BrokenCaptions() const {
  std::vector<std::string> captions;
  for (int rule = 0; rule < TOLERANCE_RULE_COUNT; ++rule)
    if (Broken[static_cast<size_t>(rule)]) captions.push_back(TOLERANCE_CAPTIONS[rule]);
  return captions;
}

std::string ChannelResult::Status() const {
  // Tested first, so a ticked channel with no reading is "не измерен" and not "годен".
  if (!Measured) return "не измерен";
  if (!Judged) return "не проверялся";
  return Failed() ? "не годен" : "годен";
}

std::string sLocal_Time_Iso(std::int64_t seconds) {
  std::string iso = sLocal_Time_Format(seconds, "%Y-%m-%dT%H:%M:%S%z");
  // "+0300" becomes "+03:00".
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
  return iso;
}

void vRun_Result_Judge(RunResult& result, const SeriesTotals* totals) {
  const RunSeries& series = result.Series;
  SeriesTotals taken;
  if (!totals || totals->First() != series.First || totals->Cycles() != series.Count) {
    taken.Reset(series.First);
    if (series.Store) taken.Extend(*series.Store, series.First + series.Count);
    totals = &taken;
  }
  for (ChannelResult& c : result.Channels) {
    c.Broken = {};
    if (c.Channel >= 0 && c.Channel < CHANNEL_COUNT) vChannel_Figures(result, *totals, c);
  }
  std::vector<std::string> reasons;
  for (const std::string& failure : result.DriverFailures)
    reasons.push_back("Отказ при работе с платой: " + failure);
  if (result.Interrupted) reasons.push_back("Прогон прерван сигналом завершения.");
  if (result.CyclesStored < result.CycleCapacity)
    reasons.push_back("Прогон не завершен: сохранено циклов " + std::to_string(result.CyclesStored) + " из " +
                      std::to_string(result.CycleCapacity) + ".");
  if (result.ClearedDuringRun) reasons.push_back("Во время прогона нажата кнопка \"Очистить все\".");
  bool any_judged = false;
  for (const ChannelResult& c : result.Channels) {
    any_judged = any_judged || c.Judged;
    if (c.Failed())
      reasons.push_back("Канал " + std::to_string(c.Channel) + ": вне допуска " +
                        sJoined(c.BrokenCaptions(), ", "));
  }
  if (!any_judged) reasons.push_back("Ни один канал не проверялся.");
  result.Judgement = reasons.empty() ? VERDICT_PASSED : VERDICT_FAILED;
  if (result.Identity.Simulated) {
    reasons.insert(reasons.begin(), std::string(VERDICT_SIMULATED) + ": прогон выполнен на имитации платы (" +
                                        result.Identity.Library + "), это не проверка платы.");
    result.Verdict = VERDICT_SIMULATED;
  } else {
    result.Verdict = result.Judgement;
  }
  result.Reasons = std::move(reasons);
}

RunResult Run_Result_Take(const RunFacts& facts) {
  const MeasurementStoreData& store = MeasurementStore;
  RunResult result;
  RunIdentity& id = result.Identity;
  id.DeviceNumber = BoardNumber;
  const DriverIdentity driver = CurrentDriverIdentity(static_cast<uint32_t>(BoardNumber));
  // The board this run opened, by its number: DeviceName still holds the last board discovery
  // tried, which with several boards is another one. Only a library that lists no name for the
  // number leaves the engine's name.
  id.BoardName = driver.DeviceName.empty() ? DeviceName : driver.DeviceName;
  id.Library = DriverDescription();
  id.Simulated = driver.Simulated;
  id.DeviceFile = driver.DeviceFile;
  id.ProgramVersion = facts.ProgramVersion;
  id.Station = sHost_Name();
  id.Start = sLocal_Time_Iso(facts.StartSeconds);
  id.End = sLocal_Time_Iso(facts.EndSeconds);
  id.EndSeconds = facts.EndSeconds;
  // Made once here, so every record of this run and every reprint of it carry the same key, and
  // no other run on any station shares it (runs of other boards or processes may end the same
  // second).
  result.RunKey = NewArchiveUid();

  const int last = std::min(std::clamp<int>(store.ReadIndex, -1, CYCLE_CAPACITY - 1), facts.LastStoredCycle);
  const int first = std::clamp(facts.FirstStoredCycle, 0, CYCLE_CAPACITY);
  result.Series = RunSeries{&store, first, std::max(0, last - first + 1)};
  result.CyclesStored = result.Series.Count;
  result.RequestedRateHz = facts.RequestedRateHz;
  result.NoticeRateHz = facts.RateLowered ? facts.NoticeRateHz : facts.RequestedRateHz;
  result.RateLowered = facts.RateLowered;
  result.AchievedRateHz = facts.LoopMicroseconds > 0
                              ? result.CyclesStored * 1e6 / static_cast<double>(facts.LoopMicroseconds)
                              : 0.0;
  result.ClearedDuringRun = facts.ClearedDuringRun;
  result.Interrupted = facts.Interrupted;
  result.DriverFailures = facts.DriverFailures;

  result.Tolerances = {store.ToleranceOffsetAccounts, store.ToleranceDeltaAverages, store.ToleranceDeltas,
                       store.ToleranceInputs};
  RunChoices& choices = result.Choices;
  choices.StopOnTolerance = bBox_Checked("CheckBox_Settings_Stop");
  choices.Background = store.BackgroundMode;
  choices.OffsetZeroMode = store.OffsetZeroMode;
  choices.GainsCalculate = bBox_Checked("CheckBox_Settings_Gains_Calculate");
  choices.Sound = bBox_Checked("CheckBox_Settings_Sound");
  if (const TComboBox* range = tcFind<TComboBox>("ComboBox_Settings_Board_Gain"))
    choices.DefaultRange = range->Text();

  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    ChannelResult c;
    c.Channel = ch;
    // As the grid judges: during a run only the channels it shows, at the end of a background
    // run every one whose stop box is ticked.
    c.Judged = bBox_Checked("CheckBox_Stop_Channel" + std::to_string(ch)) &&
               (store.BackgroundMode || bBox_Checked("CheckBox_Check_Channel" + std::to_string(ch)));
    c.Expected = store.AccountVoltages[ch];
    c.Range = sLabel_Caption("Label_Gains_Channel" + std::to_string(ch));
    c.RangeCode = store.GainCodes[ch];
    c.Scale = store.MultiplierAverages[ch];
    result.Channels.push_back(std::move(c));
  }
  // The run loop's totals hold the stored rows when the run ran from its cycle 0 to its end.
  vRun_Result_Judge(result, facts.TotalsKept ? &RunTotals : nullptr);
  return result;
}
