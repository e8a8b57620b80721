/*
 * Fills the measurement store by hand, refreshes the form through vData_To_Interface and compares
 * captions, colours, recorded beeps and run state with values worked out in the test. QuietRun has
 * to come before a test's own readings and offsets, since it writes cycles 0 to k of every
 * channel. Evaluate drops the recorded beeps and the carried sums but keeps colours, box states
 * and the store, so a second Evaluate in the same test starts from what the first one left. Two
 * table-driven suites cover random statistics and exact tolerance limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "board/discovery.h"
#include "measure/evaluation.h"
#include "measure_fixture.h"
#include "store/measurement_store.h"

namespace {

MeasurementStoreData& S = MeasurementStore;

class Evaluation : public MeasureFixture {
 protected:
  // QuietRun's data passes these limits: its offsets of 0.001 lie below 0.00114, 0.0138 and
  // 0.0217, and its readings rise from channel to channel. Lowering a limit here can redden
  // channels that a test expects to stay quiet.
  void SetUp() override {
    MeasureFixture::SetUp();
    S.ToleranceOffsetAccounts = 0.00114f;
    S.ToleranceDeltaAverages = 0.0138f;
    S.ToleranceDeltas = 0.0217f;
    S.ToleranceInputs = 0.17f;
  }

  // A run in progress at cycle k with every channel in tolerance: a falling-free ladder.
  void QuietRun(int k) {
    S.RunActive = true;
    S.ReadIndex = k;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      for (int i = 0; i <= k; ++i) {
        // Channel 4 reads 0.75 and channel 5 reads 0.9, so previous minus current is -0.15 and the
        // drop test passes.
        S.InputSeries[ch][i] = 0.15f * static_cast<float>(ch + 1);
        S.OffsetSeries[ch][i] = 0.001f;
      }
    }
  }

  void Judged(int ch, bool on = true) {
    Get<TCheckBox>("CheckBox_Stop_Channel" + std::to_string(ch)).SetChecked(on);
  }
  void Shown(int ch, bool on) {
    Get<TCheckBox>("CheckBox_Check_Channel" + std::to_string(ch)).SetChecked(on);
  }
  // When off, a failed test still colours its label but neither beeps nor stops the run, so
  // RunActive stays set for a second Evaluate.
  void StopOnAlarm(bool on) { Get<TCheckBox>("CheckBox_Settings_Stop").SetChecked(on); }
  bool Red(const std::string& prefix, int ch) { return Label(prefix, ch).Color() == clRed; }
  bool Face(const std::string& prefix, int ch) { return Label(prefix, ch).Color() == clBtnFace; }
  // The store is filled by hand here, behind the back of the sums carried between calls.
  void Evaluate() {
    Beeps.clear();
    vEvaluation_Cache_Reset();
    vData_To_Interface(Form);
  }
};

// ---- statistics and texts against a straightforward computation -------------------------

struct StatsRow {
  const char* name;
  int read_index;
  bool run_active;
  bool offset_zero;
  unsigned seed;
};

class EvaluationStatistics : public Evaluation, public ::testing::WithParamInterface<StatsRow> {};

// Repeats each statistic with plain float loops and demands exact equality, so the additions here
// must keep the type and cycle order of the refresh.
TEST_P(EvaluationStatistics, LabelsShowTheStatisticsOfEveryStoredCycle) {
  const StatsRow row = GetParam();
  std::mt19937 random(row.seed);
  std::uniform_real_distribution<float> volts(-2.0f, 6.0f);
  std::uniform_real_distribution<float> spread(0.0f, 0.05f);
  std::uniform_int_distribution<int> code(0, 4095);
  S.ReadIndex = row.read_index;
  S.RunActive = row.run_active;
  S.OffsetZeroMode = row.offset_zero;
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    S.AccountVoltages[ch] = volts(random);
    // Shows whether the refresh kept the old factor: channel 9 reads 0 in every cycle, so its sum
    // is 0 and the 9 must survive unless offset-zero mode sets 1.
    S.MultiplierAverages[ch] = 9.0f;
    for (int i = 0; i <= row.read_index + 3; ++i) {  // cycles past ReadIndex must not count
      S.InputSeries[ch][i] = ch == 9 ? 0.0f : volts(random);
      S.OffsetSeries[ch][i] = spread(random);
      S.CodeSeries[ch][i] = static_cast<float>(code(random));
    }
  }
  Evaluate();

  const int n = row.read_index + 1;
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    SCOPED_TRACE(ch);
    float sum = 0, max = -2147483648.0f, offset_sum = 0;
    for (int i = 0; i < n; ++i) {
      sum = sum + S.InputSeries[ch][i];
      max = std::fmax(max, S.OffsetSeries[ch][i]);
      offset_sum = offset_sum + S.OffsetSeries[ch][i];
    }
    const float average = sum / static_cast<float>(n);
    const float spread_average = offset_sum / static_cast<float>(n);
    // An expected 3 V against an average of 2 V gives 1.5. A zero sum would mean dividing by zero,
    // so the earlier factor stands; the mode check comes afterwards and overrides either result.
    float multiplier = sum != 0.0f ? S.AccountVoltages[ch] / average : 9.0f;  // zero sum keeps it
    if (row.offset_zero) multiplier = 1.0f;
    EXPECT_EQ(S.MultiplierAverages[ch], multiplier);
    EXPECT_EQ(Label("Label_Inputs_Channel", ch).Caption(), FloatToStr(S.InputSeries[ch][row.read_index]));
    EXPECT_EQ(Label("Label_ADC_Channel", ch).Caption(), FloatToStr(S.CodeSeries[ch][row.read_index]));
    EXPECT_EQ(Label("Label_Deltas_Channel", ch).Caption(), FloatToStr(max));
    EXPECT_EQ(Label("Label_Input_Averages_Channel", ch).Caption(), FloatToStr(average));
    EXPECT_EQ(Label("Label_Delta_Averages_Channel", ch).Caption(),
              FloatToStrF(spread_average, TFloatFormat::ffFixed, 15, 7));
    EXPECT_EQ(Label("Label_Multiplier_Averages_Channel", ch).Caption(), FloatToStr(multiplier));
    EXPECT_EQ(Label("Label_Offset_Accounts_Channel", ch).Caption(),
              row.offset_zero ? FloatToStrF(spread_average, TFloatFormat::ffFixed, 15, 7) : "-2147483647");
  }
  // The counter shows the index, not the number of cycles: 7 after eight cycles.
  EXPECT_EQ(Get<TLabel>("Label_Settings_ReadCounter").Caption(), std::to_string(row.read_index));
}

// The longest row fills cycles 0 to 3002, three past its index, so each series must hold at least
// 3003 entries.
INSTANTIATE_TEST_SUITE_P(Table, EvaluationStatistics,
                         ::testing::Values(StatsRow{"OneCycleIdle", 0, false, false, 1},
                                           StatsRow{"FewCyclesRunning", 7, true, false, 2},
                                           StatsRow{"ManyCyclesRunning", 2999, true, false, 3},
                                           StatsRow{"OffsetZeroMode", 40, true, true, 4},
                                           StatsRow{"OffsetZeroIdle", 12, false, true, 5}),
                         [](const ::testing::TestParamInfo<StatsRow>& info) {
                           return std::string(info.param.name);
                         });

// Index 0 already counts as one cycle, so the averages are 0 / 1. The zero sum leaves the scale
// factor at its stored 0 until offset-zero mode forces it to 1.
TEST_F(Evaluation, EmptyStoreAfterStartShowsZeros) {
  S.ReadIndex = 0;
  Evaluate();
  EXPECT_EQ(Label("Label_Inputs_Channel", 4).Caption(), "0");
  EXPECT_EQ(Label("Label_ADC_Channel", 4).Caption(), "0");
  EXPECT_EQ(Label("Label_Deltas_Channel", 4).Caption(), "0");
  EXPECT_EQ(Label("Label_Input_Averages_Channel", 4).Caption(), "0");
  EXPECT_EQ(Label("Label_Delta_Averages_Channel", 4).Caption(), "0.0000000");
  EXPECT_EQ(Label("Label_Multiplier_Averages_Channel", 4).Caption(), "0");
  EXPECT_EQ(Label("Label_Offset_Accounts_Channel", 4).Caption(), "-2147483647");
  EXPECT_EQ(Get<TLabel>("Label_Settings_ReadCounter").Caption(), "0");
  S.OffsetZeroMode = true;
  Evaluate();
  EXPECT_EQ(Label("Label_Multiplier_Averages_Channel", 4).Caption(), "1");
  EXPECT_EQ(Label("Label_Offset_Accounts_Channel", 4).Caption(), "0.0000000");
}

// Each addition is rounded to single precision: small readings after a large one vanish.
TEST_F(Evaluation, SumsAreSinglePrecisionInCycleOrder) {
  S.ReadIndex = 9;
  // Just above 1.0 neighbouring floats lie about 1.2e-7 apart, so adding 3e-8 rounds back to 1.0
  // each time and the average is 1 / 10. If kept, the nine readings would add 2.7e-7 and move the
  // average by several float steps.
  for (int i = 0; i <= 9; ++i) S.InputSeries[1][i] = i == 0 ? 1.0f : 3e-8f;
  Evaluate();
  EXPECT_EQ(Label("Label_Input_Averages_Channel", 1).Caption(), FloatToStr(0.1f));
  // A wider sum would have kept the small readings and shown another number.
  EXPECT_NE(FloatToStr(0.1f), FloatToStr(static_cast<float>((1.0 + 9 * 3e-8) / 10.0)));
}

TEST_F(Evaluation, LocaleSeparatorInBothFormats) {
  SetDecimalSeparator(',');
  S.ReadIndex = 0;
  S.InputSeries[2][0] = 0.5f;
  S.OffsetSeries[2][0] = 0.02f;
  Evaluate();
  EXPECT_EQ(Label("Label_Inputs_Channel", 2).Caption(), "0,5");
  EXPECT_EQ(Label("Label_Delta_Averages_Channel", 2).Caption(), "0,0200000");
  SetDecimalSeparator('.');
}

// ---- colours and alarms -----------------------------------------------------------------

TEST_F(Evaluation, MaximumSpreadEqualToItsToleranceStaysInTolerance) {
  QuietRun(3);
  Judged(6);
  // One raised cycle sets the maximum. The average is not judged yet at index 3, so the maximum
  // alone decides the alarm.
  S.OffsetSeries[6][2] = S.ToleranceDeltas;
  Evaluate();
  EXPECT_TRUE(Face("Label_Deltas_Channel", 6));
  S.OffsetSeries[6][2] = std::nextafter(S.ToleranceDeltas, 1.0f);
  Evaluate();
  EXPECT_TRUE(Red("Label_Deltas_Channel", 6));
  EXPECT_EQ(BeepsOf(2000, 200), 1);
  EXPECT_TRUE(S.StopRequested);  // the alarm ended the run
}

// Index 11 is the twelfth cycle. The offset 0.015 lies above the average limit but below the
// maximum limit of 0.0217, so the maximum raises no alarm of its own.
TEST_F(Evaluation, AverageSpreadIsJudgedFromCycleIndex11On) {
  StopOnAlarm(false);
  Judged(8);
  for (int k : {10, 11}) {
    QuietRun(k);
    for (int i = 0; i <= k; ++i) S.OffsetSeries[8][i] = 0.015f;  // above 0.0138 from the first cycle
    Evaluate();
    EXPECT_EQ(Red("Label_Delta_Averages_Channel", 8), k == 11) << k;
  }
  EXPECT_TRUE(Beeps.empty());  // stopping is off: only coloured
  EXPECT_FALSE(S.StopRequested);
}

TEST_F(Evaluation, NeighbourDropMarksBothLabelsAndTheEditBeepsOnceAndStops) {
  QuietRun(0);
  Judged(5);
  // Channel 4 reads 0.75, so channel 5 gets 0.55 and the drop of 0.2 exceeds 0.17.
  S.InputSeries[5][0] = S.InputSeries[4][0] - 0.2f;
  Evaluate();
  EXPECT_TRUE(Red("Label_Inputs_Channel", 4));
  EXPECT_TRUE(Red("Label_Inputs_Channel", 5));
  EXPECT_EQ(Get<TEdit>("Edit_Settings_Tolerance_Inputs").Color(), clRed);
  // Three controls turn red, yet they belong to one failed test, hence one alarm tone.
  EXPECT_EQ(BeepsOf(2000, 200), 1);
  EXPECT_EQ(BeepsOf(2000, 500), 1);  // vTest_Stop ran
  EXPECT_TRUE(S.StopRequested);
  EXPECT_FALSE(S.RunActive);
  EXPECT_EQ(Get<TButton>("Button_Settings_Start_Stop").Caption(), "ПУСК");
}

TEST_F(Evaluation, DropEqualToToleranceIsInTolerance) {
  QuietRun(0);
  StopOnAlarm(false);
  Judged(5);
  // Quarters are exact in binary, so the drop meets the limit without any rounding.
  S.ToleranceInputs = 0.25f;
  S.InputSeries[4][0] = 1.0f;
  S.InputSeries[5][0] = 0.75f;  // 1.0 - 0.75 = 0.25 exactly
  Evaluate();
  EXPECT_TRUE(Face("Label_Inputs_Channel", 5));
  EXPECT_NE(Get<TEdit>("Edit_Settings_Tolerance_Inputs").Color(), clRed);
}

// Channels 2, 3 and 4 read 0.45, 0.15 and 0.25. Channel 2 passes, then channel 3 fails and reddens
// itself and channel 2. Channel 4 passes and would clear channel 3, but finds channel 2 red and
// leaves it. The outcome depends on judging the channels in ascending order.
TEST_F(Evaluation, LabelAfterADropKeepsItsRedWhenTheNextChannelIsInTolerance) {
  QuietRun(0);
  StopOnAlarm(false);
  for (int ch = 2; ch <= 4; ++ch) Judged(ch);
  S.InputSeries[3][0] = S.InputSeries[2][0] - 0.3f;  // drop into channel 3
  S.InputSeries[4][0] = S.InputSeries[3][0] + 0.1f;  // channel 4 above it: in tolerance
  Evaluate();
  EXPECT_TRUE(Red("Label_Inputs_Channel", 2));
  EXPECT_TRUE(Red("Label_Inputs_Channel", 3));  // N-2 is red: N-1 keeps its colour
  EXPECT_TRUE(Face("Label_Inputs_Channel", 4));
}

// Channel 3 itself is not judged; it loses its red because a passing test at channel 4 also clears
// the channel before it, provided channel 2 is not red.
TEST_F(Evaluation, StaleRedIsClearedByTheNextChannelsTest) {
  QuietRun(0);
  Judged(4);
  Label("Label_Inputs_Channel", 3).SetColor(clRed);  // from an earlier cycle; channel 2 is not red
  Evaluate();
  EXPECT_TRUE(Face("Label_Inputs_Channel", 3));
  EXPECT_TRUE(Face("Label_Inputs_Channel", 4));
}

// Channel 0 has no channel before it and so no drop test of its own, which leaves an old red in
// place. Channel 1's passing test clears it; there is no N-2 to hold that back.
TEST_F(Evaluation, ChannelZeroIsColouredOnlyByChannelOnesTest) {
  QuietRun(0);
  Judged(0);
  Label("Label_Inputs_Channel", 0).SetColor(clRed);
  Evaluate();
  EXPECT_TRUE(Red("Label_Inputs_Channel", 0));
  Judged(1);
  Evaluate();
  EXPECT_TRUE(Face("Label_Inputs_Channel", 0));
}

// Index 11 is the earliest at which all three tests apply. The average and maximum are 0.5, and
// the last reading falls from 0.75 on channel 4 to 0, so one refresh raises three alarms; the
// first does not cut the others short.
TEST_F(Evaluation, EveryFailedTestOfAChannelBeeps) {
  QuietRun(11);
  Judged(5);
  for (int i = 0; i <= 11; ++i) S.OffsetSeries[5][i] = 0.5f;
  S.InputSeries[5][11] = 0.0f;
  Evaluate();
  EXPECT_EQ(BeepsOf(2000, 200), 3);
  EXPECT_TRUE(Red("Label_Delta_Averages_Channel", 5));
  EXPECT_TRUE(Red("Label_Deltas_Channel", 5));
  EXPECT_TRUE(Red("Label_Inputs_Channel", 5));
}

// Hiding wins over judging: the stop box is ticked and the offset 1.0 is far out, yet nothing is
// coloured. The factor still becomes 2.4 / 1.2, about 2.
TEST_F(Evaluation, UncheckedChannelIsNeitherShownNorJudgedButItsScaleFactorUpdates) {
  QuietRun(2);
  Judged(7);
  Shown(7, false);
  S.AccountVoltages[7] = 2.4f;
  for (int i = 0; i <= 2; ++i) S.OffsetSeries[7][i] = 1.0f;
  Label("Label_Inputs_Channel", 7).SetCaption("old");
  Evaluate();
  EXPECT_EQ(Label("Label_Inputs_Channel", 7).Caption(), "old");
  EXPECT_TRUE(Face("Label_Deltas_Channel", 7));
  EXPECT_TRUE(Beeps.empty());
  const float reading = 0.15f * 8.0f;
  const float sum = reading + reading + reading;
  EXPECT_EQ(S.MultiplierAverages[7], 2.4f / (sum / 3.0f));
  EXPECT_NE(Label("Label_Inputs_Channel", 6).Caption(), "old");
}

TEST_F(Evaluation, ChannelWithoutStopBoxIsShownButNotJudged) {
  QuietRun(0);
  S.OffsetSeries[3][0] = 1.0f;
  Evaluate();
  EXPECT_TRUE(Face("Label_Deltas_Channel", 3));
  EXPECT_EQ(Label("Label_Deltas_Channel", 3).Caption(), "1");
  EXPECT_FALSE(S.StopRequested);
}

TEST_F(Evaluation, IdleCallShowsEverythingAndChangesNoColour) {
  QuietRun(4);
  // Set after QuietRun, which turns the run on. When idle, the check box hides nothing and no
  // judging happens, so the deserved red on channel 3 and the stale one on channel 4 both stay.
  S.RunActive = false;
  Judged(3);
  Shown(3, false);
  S.OffsetSeries[3][0] = 1.0f;
  Label("Label_Deltas_Channel", 3).SetColor(clRed);
  Label("Label_Deltas_Channel", 4).SetColor(clRed);
  S.OffsetSeries[4][0] = 0.0f;
  Evaluate();
  EXPECT_EQ(Label("Label_Deltas_Channel", 3).Caption(), "1");
  EXPECT_TRUE(Red("Label_Deltas_Channel", 3));
  EXPECT_TRUE(Red("Label_Deltas_Channel", 4));
  EXPECT_EQ(Get<TLabel>("Label_Settings_ReadCounter").Caption(), "4");
}

// With RunActive off, BackgroundMode keeps the judging going but mutes its alarm: the label
// reddens without a beep, a stop request or a new counter text.
TEST_F(Evaluation, EndOfABackgroundRunJudgesSilentlyAndLeavesTheCounter) {
  QuietRun(4);
  S.RunActive = false;
  S.BackgroundMode = true;
  Judged(3);
  S.OffsetSeries[3][1] = 1.0f;
  Get<TLabel>("Label_Settings_ReadCounter").SetCaption("(счетчик)");
  Evaluate();
  EXPECT_TRUE(Red("Label_Deltas_Channel", 3));
  EXPECT_TRUE(Beeps.empty());
  EXPECT_FALSE(S.StopRequested);
  EXPECT_EQ(Get<TLabel>("Label_Settings_ReadCounter").Caption(), "(счетчик)");
}

// The smallest offset times the factor 1 is compared with 0.00114: equal passes, 0.002 fails. The
// maximum of 0.5 stays uncoloured both times because this mode skips the spread tests.
TEST_F(Evaluation, OffsetZeroModeJudgesOnlyTheOffset) {
  QuietRun(3);
  S.OffsetZeroMode = true;
  StopOnAlarm(false);
  Judged(2);
  for (int i = 0; i <= 3; ++i) S.OffsetSeries[2][i] = 0.5f;  // far beyond every spread tolerance
  S.OffsetSeries[2][1] = 0.00114f;                           // the smallest equals the tolerance
  Evaluate();
  EXPECT_TRUE(Face("Label_Offset_Accounts_Channel", 2));
  EXPECT_TRUE(Face("Label_Deltas_Channel", 2));
  S.OffsetSeries[2][1] = 0.002f;
  Evaluate();
  EXPECT_TRUE(Red("Label_Offset_Accounts_Channel", 2));
  EXPECT_TRUE(Face("Label_Deltas_Channel", 2));
  EXPECT_EQ(Label("Label_Multiplier_Averages_Channel", 2).Caption(), "1");
}

}  // namespace

// ---- judgements at their tolerance, worked out by hand ------------------------------------
//
// Channel 2 judged on a run at cycle index 11 (n = 12 cycles), every value a short binary
// fraction so that each sum and average is exact: readings 1.25 V in every cycle against an
// expected 2.5 V, channel 1 reading 1.5 V before it (a drop of exactly 0.25 V). Offsets: six of
// 1/32 and six of 3/32 give a sum of 0.75, an average of exactly 0.0625 and a maximum of 0.09375.

namespace {

// One judged refresh: the inputs and tolerances come first, then what channel 2 must show. DropRed
// also covers channel 1 and the tolerance edit, and Beeps above 0 means a stop request too.
struct ToleranceRow {
  const char* Name;
  bool OffsetZero;
  float LowOffset;             // the six smaller offsets (the first is the run's minimum)
  float AverageTolerance;      // ToleranceDeltaAverages
  float MaximumTolerance;      // ToleranceDeltas
  float DropTolerance;         // ToleranceInputs
  float OffsetTolerance;       // ToleranceOffsetAccounts
  const char* Deltas;          // Label_Deltas_Channel2
  const char* DeltaAverages;   // Label_Delta_Averages_Channel2
  const char* OffsetAccounts;  // Label_Offset_Accounts_Channel2
  const char* Multiplier;      // Label_Multiplier_Averages_Channel2
  bool AverageRed, MaximumRed, DropRed, OffsetRed;
  int Beeps;
};

constexpr float kLow = 1.0f / 32;
// A power of two, so shifting a value or limit by it stays exact: 0.09375 - 1/1024 = 0.0927734375.
constexpr float kNudge = 1.0f / 1024;

// AverageJustAbove raises an offset; the other rows named JustAbove lower the limit instead, which
// leaves the captions as they were. The limits of tests that the mode skips are 0, which the data
// exceeds, so judging one of them anyway would show as an unexpected red.
const ToleranceRow kToleranceRows[] = {
    {"EveryValueExactlyAtItsTolerance", false, kLow, 0.0625f, 0.09375f, 0.25f, 0.0f, "0.09375", "0.0625000",
     "-2147483647", "2", false, false, false, false, 0},
    // One smaller offset 1/1024 larger: the sum is 0.7509765625, the average 0.06258138...
    {"AverageJustAbove", false, kLow + kNudge, 0.0625f, 0.09375f, 0.25f, 0.0f, "0.09375", "0.0625814",
     "-2147483647", "2", true, false, false, false, 1},
    {"MaximumJustAbove", false, kLow, 0.0625f, 0.09375f - kNudge, 0.25f, 0.0f, "0.09375", "0.0625000",
     "-2147483647", "2", false, true, false, false, 1},
    {"DropJustAbove", false, kLow, 0.0625f, 0.09375f, 0.25f - kNudge, 0.0f, "0.09375", "0.0625000",
     "-2147483647", "2", false, false, true, false, 1},
    {"AllThreeJustAbove", false, kLow, 0.0625f - kNudge, 0.09375f - kNudge, 0.25f - kNudge, 0.0f, "0.09375",
     "0.0625000", "-2147483647", "2", true, true, true, false, 3},
    // Offset-zero mode judges the smallest offset alone (the average and the maximum lie far
    // above this tolerance), with the scale factor 1.
    {"OffsetMinimumExactlyAtItsTolerance", true, kLow, 0.0f, 0.0f, 0.0f, kLow, "0.09375", "0.0625000",
     "0.0625000", "1", false, false, false, false, 0},
    {"OffsetMinimumJustAbove", true, kLow, 0.0f, 0.0f, 0.0f, kLow - kNudge, "0.09375", "0.0625000",
     "0.0625000", "1", false, false, false, true, 1},
};

class EvaluationAtTolerance : public Evaluation, public ::testing::WithParamInterface<ToleranceRow> {};

TEST_P(EvaluationAtTolerance, AValueEqualToItsToleranceStaysInTolerance) {
  const ToleranceRow& row = GetParam();
  QuietRun(11);
  Judged(2);
  S.OffsetZeroMode = row.OffsetZero;
  S.ToleranceDeltaAverages = row.AverageTolerance;
  S.ToleranceDeltas = row.MaximumTolerance;
  S.ToleranceInputs = row.DropTolerance;
  S.ToleranceOffsetAccounts = row.OffsetTolerance;
  S.AccountVoltages[2] = 2.5f;
  for (int i = 0; i <= 11; ++i) {
    S.InputSeries[1][i] = 1.5f;
    S.InputSeries[2][i] = 1.25f;
    // Even cycles take the low offset and odd ones 3/32, six of each. LowOffset goes into cycle 0
    // alone, so with kLow + kNudge there the other five still hold the minimum at 1/32.
    S.OffsetSeries[2][i] = i % 2 == 0 ? (i == 0 ? row.LowOffset : kLow) : 3.0f / 32;
  }
  Evaluate();

  EXPECT_EQ(Label("Label_Inputs_Channel", 2).Caption(), "1.25");
  EXPECT_EQ(Label("Label_Input_Averages_Channel", 2).Caption(), "1.25");
  EXPECT_EQ(Label("Label_Deltas_Channel", 2).Caption(), row.Deltas);
  EXPECT_EQ(Label("Label_Delta_Averages_Channel", 2).Caption(), row.DeltaAverages);
  EXPECT_EQ(Label("Label_Offset_Accounts_Channel", 2).Caption(), row.OffsetAccounts);
  EXPECT_EQ(Label("Label_Multiplier_Averages_Channel", 2).Caption(), row.Multiplier);
  EXPECT_EQ(Red("Label_Delta_Averages_Channel", 2), row.AverageRed);
  EXPECT_EQ(Red("Label_Deltas_Channel", 2), row.MaximumRed);
  EXPECT_EQ(Red("Label_Inputs_Channel", 2), row.DropRed);
  EXPECT_EQ(Red("Label_Inputs_Channel", 1), row.DropRed);
  EXPECT_EQ(Get<TEdit>("Edit_Settings_Tolerance_Inputs").Color() == clRed, row.DropRed);
  EXPECT_EQ(Red("Label_Offset_Accounts_Channel", 2), row.OffsetRed);
  EXPECT_EQ(BeepsOf(2000, 200), row.Beeps);
  EXPECT_EQ(S.StopRequested, row.Beeps > 0);
}

INSTANTIATE_TEST_SUITE_P(Table, EvaluationAtTolerance, ::testing::ValuesIn(kToleranceRows),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
