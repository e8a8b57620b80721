// The tolerance rule at each exact bound, and the verdict rules of a run's result, on a store
// filled by hand: the result judges what was stored, whatever the window showed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "records/run_result.h"

namespace {

// Gives the nearest float above the bound, so a "just above" case exceeds its limit by the
// smallest possible step. The second argument of nextafter only sets the direction, which holds
// for bounds below 1e9.
float Above(float bound) {
  return std::nextafter(bound, 1e9f);
}

struct RuleCase {
  const char* Name;
  // A lambda without captures converts to this plain pointer, so each row carries its own call and
  // runs it when the test asks, not while the table is built.
  bool (*Broken)();
  bool Expected;
};

// One table for the four judgements the grid's colours and the result share.
const RuleCase RULE_CASES[] = {
    {"spread max at its bound", [] { return bSpread_Max_Broken(0.0217f, 0.0217f); }, false},
    {"spread max just above", [] { return bSpread_Max_Broken(Above(0.0217f), 0.0217f); }, true},
    {"spread average at its bound", [] { return bSpread_Average_Broken(0.0138f, 0.0138f, 20); }, false},
    {"spread average above, index 10", [] { return bSpread_Average_Broken(1.0f, 0.0138f, 10); }, false},
    {"spread average above, index 11", [] { return bSpread_Average_Broken(1.0f, 0.0138f, 11); }, true},
    {"spread average just above, index 11",
     [] { return bSpread_Average_Broken(Above(0.0138f), 0.0138f, 11); }, true},
    {"offset zero at its bound", [] { return bOffset_Zero_Broken(0.5f, 2.0f, 1.0f); }, false},
    {"offset zero just above", [] { return bOffset_Zero_Broken(Above(0.5f), 2.0f, 1.0f); }, true},
    {"drop at its bound", [] { return bInput_Drop_Broken(1.17f, 1.0f, 1.17f - 1.0f); }, false},
    {"drop just above", [] { return bInput_Drop_Broken(Above(1.17f), 1.0f, 1.17f - 1.0f); }, true},
    {"a rise is no drop", [] { return bInput_Drop_Broken(1.0f, 5.0f, 0.17f); }, false},
};

TEST(ToleranceRules, EachJudgementAtItsExactBound) {
  for (const RuleCase& c : RULE_CASES) EXPECT_EQ(c.Broken(), c.Expected) << c.Name;
}

class RunVerdict : public ::testing::Test {
 protected:
  // The store is a global shared by the tests, so values left by one would be judged in the next.
  // Zeroing it also leaves every offset at 0 until a test writes some.
  void SetUp() override { std::memset(&MeasurementStore, 0, sizeof MeasurementStore); }

  // A real board's run of n stored cycles on the fixture's ladder, every channel judged.
  RunResult Result(int n, bool judged = true) {
    MeasurementStoreData& store = MeasurementStore;
    // The three limits stand both here and in result.Tolerances below; change them together, or
    // the store and the result disagree.
    store.ToleranceDeltas = 0.0217f;
    store.ToleranceDeltaAverages = 0.0138f;
    store.ToleranceInputs = 0.17f;
    RunResult result;
    result.Identity.Library = "comedilib";
    result.Tolerances = {0.00114f, 0.0138f, 0.0217f, 0.17f};
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      ChannelResult c;
      c.Channel = ch;
      c.Judged = judged;
      // Gives each channel its own level: 0.15 for channel 0, 0.75 for channel 4.
      c.Expected = 0.15f * static_cast<float>(ch + 1);
      // Every stored input equals its expected value, so the inputs give no cause for a failure.
      // With n = 0 nothing is written.
      for (int i = 0; i < n; ++i) store.InputSeries[ch][i] = c.Expected;
      result.Channels.push_back(c);
    }
    // The series points at the global store instead of copying it, so a test may still write rows
    // after Result() and have them judged.
    result.Series = RunSeries{&store, 0, n};
    result.CyclesStored = n;
    return result;
  }
};

TEST_F(RunVerdict, CompleteHealthyRunOfAJudgedBoardPasses) {
  RunResult result = Result(CYCLE_CAPACITY);
  vRun_Result_Judge(result);
  EXPECT_EQ(result.Verdict, "ГОДЕН");
  EXPECT_TRUE(result.Reasons.empty());
}

TEST_F(RunVerdict, NothingJudgedCertifiesNothing) {
  // The run is full length, so missing cycles cannot be the reason; comparing the whole list also
  // proves that no second reason is added.
  RunResult result = Result(CYCLE_CAPACITY, false);
  vRun_Result_Judge(result);
  EXPECT_EQ(result.Verdict, "НЕ ГОДЕН");
  EXPECT_EQ(result.Reasons, std::vector<std::string>{"Ни один канал не проверялся."});
  EXPECT_EQ(result.Channels[0].Status(), "не проверялся");
}

TEST_F(RunVerdict, OneCycleShortIsNotComplete) {
  // The capacity is 32000, so this stores 31999, the figure the reason must quote.
  RunResult result = Result(CYCLE_CAPACITY - 1);
  vRun_Result_Judge(result);
  EXPECT_EQ(result.Verdict, "НЕ ГОДЕН");
  EXPECT_EQ(result.Reasons, std::vector<std::string>{"Прогон не завершен: сохранено циклов 31999 из 32000."});
}

// The average spread counts from the 12th stored cycle (index 11) on, as on the grid.
TEST_F(RunVerdict, AverageSpreadIsJudgedFromTheTwelfthCycle) {
  // 11 cycles end at index 10, where the average is not yet judged; 12 end at index 11, where it
  // is.
  for (const auto& [cycles, judged] : {std::pair{11, false}, std::pair{12, true}}) {
    RunResult result = Result(cycles);
    // 0.02 lies between the average limit 0.0138 and the maximum limit 0.0217, so only the average
    // can break. The second pass overwrites the rows left by the first.
    for (int i = 0; i < cycles; ++i)
      MeasurementStore.OffsetSeries[4][i] = 0.02f;  // under the max, over the average
    vRun_Result_Judge(result);
    EXPECT_EQ(result.Channels[4].Broken[TOLERANCE_DELTA_AVERAGES], judged) << cycles << " cycles";
    EXPECT_FALSE(result.Channels[4].Broken[TOLERANCE_DELTAS]);
  }
}

TEST_F(RunVerdict, ADriverFailureIsAReasonAndUnreadChannelsAreNotMeasured) {
  RunResult result = Result(0);
  result.DriverFailures = {"Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №0"};
  vRun_Result_Judge(result);
  EXPECT_EQ(result.Verdict, "НЕ ГОДЕН");
  // Stops the test here if the list is empty, since reading element 0 would then be undefined.
  ASSERT_FALSE(result.Reasons.empty());
  EXPECT_EQ(result.Reasons[0],
            "Отказ при работе с платой: Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №0");
  // The channels are marked as judged, yet with no stored cycles the status tells of the missing
  // measurement.
  for (const ChannelResult& c : result.Channels) EXPECT_EQ(c.Status(), "не измерен") << c.Channel;
}

TEST_F(RunVerdict, ASimulatedRunIsNeverGoodButItsFiguresAreStillJudged) {
  RunResult result = Result(CYCLE_CAPACITY);
  result.Identity.Simulated = true;
  vRun_Result_Judge(result);
  EXPECT_EQ(result.Verdict, "ИМИТАЦИЯ");
  // Verdict and Judgement part here: the simulation replaces the verdict, while the judgement
  // keeps what the figures alone earn.
  EXPECT_EQ(result.Judgement, "ГОДЕН");
  EXPECT_FALSE(result.Passed());
}

}  // namespace
