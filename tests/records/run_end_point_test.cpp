// Where a run ends, and what its result then says: a stop asked for by what supervises the run
// lands on the cycle just stored, as the operator's "СТОП" does; a result taken after "Очистить
// все" agrees with itself; a channel hidden during the run is judged as the grid judges it.
#include <gtest/gtest.h>

#include <string>

#include "measure/run_control.h"
#include "records_fixture.h"

namespace {

class RunEndPoint : public RecordsFixture {
 protected:
  void TearDown() override {
    RunCycleHook = nullptr;
    RecordsFixture::TearDown();
  }

  void vOpen() {
    vOpen_On(DefaultSimScenario());
    Form->Button_Settings_Change_Stops->Click();  // every channel judged
    Form->CheckBox_Settings_Stop->SetChecked(false);
    vAccounts_Ladder();
  }

  // Every channel expected on the fixture's ladder.
  void vAccounts_Ladder() {
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      const std::string volts = std::to_string(0.15 * (ch + 1));
      Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch))
          .UserEdit(volts, static_cast<int>(volts.size()));
    }
  }

  // The run's grid, result and store tell the same cycles: the last one stored is the grid's
  // last reading, the result's last reading and row count, and its scale is the grid's.
  void vExpect_Grid_And_Result_Agree(int last_cycle, const std::string& how) {
    ASSERT_TRUE(RunRecord.Result.has_value()) << how;
    const RunResult& result = *RunRecord.Result;
    EXPECT_EQ(MeasurementStore.ReadIndex, last_cycle) << how;
    EXPECT_EQ(result.CyclesStored, last_cycle + 1) << how;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      const ChannelResult& c = result.Channels[static_cast<size_t>(ch)];
      const std::string at = how + " channel " + std::to_string(ch);
      const float last = MeasurementStore.InputSeries[ch][last_cycle];
      EXPECT_NE(last, 0.0f) << at;
      EXPECT_EQ(c.LastInput, last) << at;
      EXPECT_EQ(fParse(Get<TLabel>("Label_Inputs_Channel" + std::to_string(ch)).Caption()), last) << at;
      EXPECT_EQ(c.Scale, MeasurementStore.MultiplierAverages[ch]) << at;
      EXPECT_EQ(c.Scale, c.Expected / c.Average) << at;
    }
  }
};

int g_hook_calls = 0;
int g_hook_stop_at = 0;

// What the batch mode does on a termination request: "СТОП" pressed from the run's hook.
void vHook_Stop() {
  if (++g_hook_calls != g_hook_stop_at) return;
  TButton* button = Form_Main ? tcGet_Control<TButton>("Button_Settings_Start_Stop") : nullptr;
  if (button && button->Caption() == "СТОП") button->Click();
}

TEST_F(RunEndPoint, AStopFromTheRunsHookLandsWhereTheOperatorsStopDoes) {
  vOpen();
  vRun_Stopped_At(50);  // during the message processing of cycle 49
  vExpect_Grid_And_Result_Agree(49, "the operator's stop");

  for (const bool background : {false, true}) {
    Form->CheckBox_Settings_BackGround->SetChecked(background);
    g_hook_calls = 0;
    g_hook_stop_at = 50;
    RunCycleHook = vHook_Stop;
    Form->Button_Settings_Start_Stop->Click();
    RunCycleHook = nullptr;
    vExpect_Grid_And_Result_Agree(49, background ? "the hook's stop in the background" : "the hook's stop");
  }
}

// Cleared in the 40th message processing, stopped in the 90th: the result holds cycles 1 to 50, and its scale
// is the one of its own average, whatever the grid (which averages the cleared cycle 0 in) shows.
TEST_F(RunEndPoint, AResultClearedMidwayPrintsTheScaleOfItsOwnAverage) {
  vOpen();
  vRun_With([&](int cycle) {
    if (cycle == 40) Form->Button_Settings_Delete_Values->Click();
    if (cycle == 90) Form->Button_Settings_Start_Stop->Click();
  });
  ASSERT_TRUE(RunRecord.Result.has_value());
  const RunResult& result = *RunRecord.Result;
  ASSERT_TRUE(result.ClearedDuringRun);
  ASSERT_EQ(result.Series.First, 1);
  ASSERT_EQ(result.CyclesStored, 50);
  for (const ChannelResult& c : result.Channels) {
    EXPECT_EQ(c.Scale, c.Expected / c.Average) << c.Channel;
    EXPECT_NE(c.Scale, MeasurementStore.MultiplierAverages[c.Channel])
        << c.Channel << ": the grid's holds cycle 0";
  }
}

// "СТОП" and then "Очистить все" in one message processing: the run loop is still on the stack
// when the store is cleared, so the result is of a cleared run, not of one zeroed cycle.
TEST_F(RunEndPoint, StopAndClearInOneMessageProcessingGiveAClearedResult) {
  vOpen();
  vRun_With([&](int cycle) {
    if (cycle != 30) return;
    Form->Button_Settings_Start_Stop->Click();
    Form->Button_Settings_Delete_Values->Click();
  });
  ASSERT_TRUE(RunRecord.Result.has_value());
  const RunResult& result = *RunRecord.Result;
  EXPECT_TRUE(result.ClearedDuringRun);
  EXPECT_EQ(result.CyclesStored, 0);
  const auto& reasons = result.Reasons;
  EXPECT_NE(std::find(reasons.begin(), reasons.end(), "Во время прогона нажата кнопка \"Очистить все\"."),
            reasons.end());
  for (const ChannelResult& c : result.Channels) EXPECT_EQ(c.Status(), "не измерен") << c.Channel;
}

// Channel 12 reads 50 mV off its expected volts (its spreads out of tolerance, no drop to or from
// it). Shown, the grid judges it and so does the result; hidden during the run, neither does.
TEST_F(RunEndPoint, AChannelHiddenDuringTheRunIsJudgedAsTheGridJudgesIt) {
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].Volts[12] += 0.05;
  for (const bool shown : {true, false}) {
    RunRecord = RunRecordData{};
    vOpen_On(scenario);
    if (!Get<TCheckBox>("CheckBox_Stop_Channel0").Checked()) Form->Button_Settings_Change_Stops->Click();
    Form->CheckBox_Settings_Stop->SetChecked(false);
    vAccounts_Ladder();
    Get<TCheckBox>("CheckBox_Check_Channel12").SetChecked(shown);
    vRun_Stopped_At(60);
    ASSERT_TRUE(RunRecord.Result.has_value());
    const ChannelResult& c = RunRecord.Result->Channels[12];
    const bool grid_red = Get<TLabel>("Label_Deltas_Channel12").Color() == clRed;
    EXPECT_EQ(grid_red, shown);
    EXPECT_EQ(c.Failed(), grid_red) << (shown ? "shown" : "hidden");
    EXPECT_EQ(c.Status(), shown ? "не годен" : "не проверялся");
    for (const ChannelResult& other : RunRecord.Result->Channels) {
      if (other.Channel == 12) continue;
      EXPECT_FALSE(other.Failed()) << other.Channel;
    }
    RestartProgram();
  }
}

}  // namespace
