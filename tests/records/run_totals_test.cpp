// A run's result takes its figures from the totals its cycles kept when they cover its rows:
// they must be exactly the figures judged afresh from the stored rows alone, however the run
// went (stopped, in the background, cleared midway, alarms on the way).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "records_fixture.h"
#include "store/measurement_store.h"

namespace {

uint32_t Bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

class RunTotalsTest : public RecordsFixture {
 protected:
  // A fixture with a broken divider and a noisy board: spreads and drops out of tolerance.
  void vOpen() {
    SimScenario scenario = DefaultSimScenario();
    scenario.Devices[0].Volts[12] = 2.5;
    scenario.Devices[0].Noise = 0.02;
    vOpen_On(scenario);
    Form->Button_Settings_Change_Stops->Click();  // every channel judged
    Form->CheckBox_Settings_Stop->SetChecked(false);
  }

  void vExpect_Fresh_Judgement_Agrees(const std::string& how) {
    ASSERT_TRUE(RunRecord.Result.has_value()) << how;
    const RunResult& kept = *RunRecord.Result;
    ASSERT_GT(kept.CyclesStored, 0) << how;
    RunResult fresh = kept;
    vRun_Result_Judge(fresh);
    EXPECT_EQ(fresh.Reasons, kept.Reasons) << how;
    EXPECT_EQ(fresh.Verdict, kept.Verdict) << how;
    bool any_broken = false;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      const ChannelResult& a = kept.Channels[static_cast<size_t>(ch)];
      const ChannelResult& b = fresh.Channels[static_cast<size_t>(ch)];
      const std::string at = how + " channel " + std::to_string(ch);
      EXPECT_EQ(Bits(a.Average), Bits(b.Average)) << at;
      EXPECT_EQ(Bits(a.Minimum), Bits(b.Minimum)) << at;
      EXPECT_EQ(Bits(a.Maximum), Bits(b.Maximum)) << at;
      EXPECT_EQ(Bits(a.SpreadMax), Bits(b.SpreadMax)) << at;
      EXPECT_EQ(Bits(a.SpreadAverage), Bits(b.SpreadAverage)) << at;
      EXPECT_EQ(Bits(a.SpreadMin), Bits(b.SpreadMin)) << at;
      EXPECT_EQ(a.Broken, b.Broken) << at;
      any_broken = any_broken || a.AnyBroken();
    }
    EXPECT_TRUE(any_broken) << how << ": the broken divider shows";
    // The average straight from the store, in cycle order as the grid sums it.
    float sum = 0.0f;
    const int first = kept.Series.First;
    for (int i = 0; i < kept.CyclesStored; ++i) sum += MeasurementStore.InputSeries[12][first + i];
    EXPECT_EQ(Bits(kept.Channels[12].Average), Bits(sum / static_cast<float>(kept.CyclesStored))) << how;
  }
};

TEST_F(RunTotalsTest, StoppedLiveRun) {
  vOpen();
  vRun_Stopped_At(137);
  vExpect_Fresh_Judgement_Agrees("stopped at 137");
}

TEST_F(RunTotalsTest, WholeBackgroundRun) {
  vOpen();
  Form->CheckBox_Settings_BackGround->SetChecked(true);
  ASSERT_TRUE(MeasurementStore.BackgroundMode);
  vRun_With([](int) {});
  ASSERT_EQ(MeasurementStore.ReadIndex, CYCLE_CAPACITY - 1);
  vExpect_Fresh_Judgement_Agrees("background");
}

TEST_F(RunTotalsTest, RunClearedMidway) {
  vOpen();
  vRun_With([&](int cycle) {
    if (cycle == 40) Form->Button_Settings_Delete_Values->Click();
    if (cycle == 90) Form->Button_Settings_Start_Stop->Click();
  });
  ASSERT_EQ(RunRecord.Result->Series.First, 1);
  vExpect_Fresh_Judgement_Agrees("cleared at 40");
}

}  // namespace
