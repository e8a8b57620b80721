/*
 * Drives whole measurement runs on the headless window and checks how they start, stop, get
 * cleared and end. A test schedules actions with AtCycle and then calls StartRun, which returns
 * once the run is over, so the expectations after it see the final state. The scheduled actions
 * run nested inside a cycle's message processing, where a press or a changed board voltage takes
 * effect in the middle of the run. Three tests skip the run: they fill the global store by hand
 * and call vTest_Stop or vTest_Prepare directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/discovery.h"
#include "measure/run_control.h"
#include "measure_fixture.h"
#include "store/measurement_store.h"

namespace {

// A reference to the global store, not a copy: writes through it set the state that the run works
// on.
MeasurementStoreData& S = MeasurementStore;

// The notice up to the achieved rate; a test appends the number and unit, such as "4000Гц.".
const std::string kNotice =
    "Из-за потерь времени на элементах интерфейса и/или функциях съема данных, частота съема данных была "
    "снижена до реальной ~";

class RunControl : public MeasureFixture {
 protected:
  TButton& StartStop() { return Get<TButton>("Button_Settings_Start_Stop"); }
  TButton& SelfTest() { return Get<TButton>("Button_Settings_SelfTest"); }
  // In background mode no messages are processed, so AtCycle actions do not fire and a run cannot
  // be stopped through them.
  void Background() { Get<TCheckBox>("CheckBox_Settings_BackGround").SetChecked(true); }
};

// Nothing interrupts this run, so it fills the series: one voltage read per cycle, and ReadIndex
// ends on the last valid index, one below the capacity.
TEST_F(RunControl, CompleteRunStoresEveryCycleAndEnablesTheSelfTest) {
  Background();
  // Drops any beep made before the start, so the counts below belong to the run alone.
  Beeps.clear();
  StartRun();
  EXPECT_EQ(S.ReadIndex, CYCLE_CAPACITY - 1);
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), CYCLE_CAPACITY);
  EXPECT_NE(S.InputSeries[31][CYCLE_CAPACITY - 1], 0.0f);
  EXPECT_TRUE(SelfTest().Enabled());
  EXPECT_EQ(StartStop().Caption(), "ПУСК");
  EXPECT_EQ(BeepsOf(2000, 500), 1);
  EXPECT_TRUE(Backend->Boxes.empty());
  EXPECT_EQ(Calls, 0);  // background: the window processed nothing
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_FALSE(S.RunActive);
  EXPECT_TRUE(Get<TCheckBox>("CheckBox_Progress_Read").Checked());
  EXPECT_EQ(Frequency().Text(), "100000");
}

TEST_F(RunControl, StartSetsUpTheRunInOrder) {
  // These values hold only while the run is on, so they are checked from inside cycle 0. The press
  // at the end stops the run, which would otherwise go on to full capacity.
  AtCycle(0, [this] {
    EXPECT_EQ(StartStop().Caption(), "СТОП");
    EXPECT_EQ(Frequency().Tag(), 100000);
    EXPECT_EQ(S.SampleRateHz, 100000);
    EXPECT_FALSE(Frequency().Enabled());
    EXPECT_FALSE(Get<TCheckBox>("CheckBox_Settings_Gains_Calculate").Enabled());
    EXPECT_TRUE(S.RunActive);
    EXPECT_TRUE(Board->IsOpen(0));
    EXPECT_TRUE(Get<TCheckBox>("CheckBox_Progress_Read").Checked());
    Press("Button_Settings_Start_Stop");
  });
  StartRun();
  EXPECT_TRUE(Frequency().Enabled());
  EXPECT_TRUE(Get<TCheckBox>("CheckBox_Settings_Gains_Calculate").Enabled());
  // The progress box of reading sounds once, in the first cycle; the stop beeps once.
  EXPECT_EQ(BeepsOf(2000, 50), 1);
  EXPECT_EQ(BeepsOf(2000, 500), 1);
}

// AtCycle(7) fires in the 8th processing, hence Calls is 8. The scan of cycle 7 is kept and index
// 8 stays empty, so ReadIndex names the last stored cycle, not the number of cycles.
TEST_F(RunControl, StopPressedDuringCycleKLeavesReadIndexK) {
  AtCycle(7, [this] { Press("Button_Settings_Start_Stop"); });
  StartRun();
  EXPECT_EQ(S.ReadIndex, 7);
  EXPECT_NE(S.InputSeries[0][7], 0.0f);
  EXPECT_EQ(S.InputSeries[0][8], 0.0f);
  EXPECT_FALSE(SelfTest().Enabled());
  EXPECT_EQ(StartStop().Caption(), "ПУСК");
  EXPECT_EQ(BeepsOf(2000, 500), 1);
  EXPECT_EQ(Calls, 8);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_EQ(Get<TLabel>("Label_Settings_ReadCounter").Caption(), "7");
}

TEST_F(RunControl, AlarmStopsTheRunInItsCycle) {
  AccountsFromFixture();
  Get<TCheckBox>("CheckBox_Stop_Channel5").SetChecked(true);
  // Cycle 2 has already taken its scan when its messages are processed, so the new voltage is
  // first read in cycle 3.
  AtCycle(2, [this] { Board->Device(0).Volts[5] = 0.4; });  // from cycle 3 on, 0.35 V below channel 4
  StartRun();
  EXPECT_EQ(S.ReadIndex, 3);
  // Two tests of channel 5 fail in cycle 3: the maximum spread and the drop.
  EXPECT_EQ(BeepsOf(2000, 200), 2);
  EXPECT_EQ(BeepsOf(2000, 500), 1);
  EXPECT_EQ(Label("Label_Deltas_Channel", 5).Color(), clRed);
  EXPECT_EQ(Label("Label_Inputs_Channel", 5).Color(), clRed);
  EXPECT_EQ(Get<TEdit>("Edit_Settings_Tolerance_Inputs").Color(), clRed);
  EXPECT_EQ(StartStop().Caption(), "ПУСК");
  EXPECT_FALSE(SelfTest().Enabled());
  EXPECT_EQ(Calls, 4);  // the alarm's cycle still processed its messages; no cycle followed
}

// At 100000 Hz a cycle may take 10 us; one of 250 us gives 1000000 / 250 = 4000 Hz, the rate in
// the notice.
TEST_F(RunControl, OverlongCycleEndsWithTheNoticeAndTheRequestedRateBack) {
  // With 1 us per query, the cycle's two time queries and 249 us more make 250 us.
  AtCycle(2, [this] { Clock.Elapse(249); });
  // Stopping two cycles later lets cycle 3 run on time, which must not wipe out the rate recorded
  // by cycle 2.
  AtCycle(4, [this] { Press("Button_Settings_Start_Stop"); });
  std::string shown_rate;
  // The edit gets the requested rate back before StartRun returns, so the achieved one has to be
  // captured while the box is up.
  Backend->OnMessageBox = [&](const THeadlessBackend::Box&) { shown_rate = Frequency().Text(); };
  StartRun();
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Уведомление");
  EXPECT_EQ(Backend->Boxes[0].Text, kNotice + "4000Гц.");
  EXPECT_EQ(Backend->Boxes[0].Icon(), MB_ICONWARNING);
  EXPECT_EQ(Backend->Boxes[0].Buttons(), MB_OK);
  EXPECT_EQ(shown_rate, "4000");
  EXPECT_EQ(Frequency().Text(), "100000");
}

TEST_F(RunControl, SelfTestButtonFollowsTheLastStoredCycle) {
  struct Row {
    int read_index;
    bool enabled;
  };
  // 31999 is the last index of a full series; 31998 is one cycle short and must leave the button
  // disabled.
  for (Row row : {Row{31999, true}, Row{31998, false}, Row{0, false}}) {
    S.ReadIndex = row.read_index;
    vTest_Stop(Form);
    EXPECT_EQ(SelfTest().Enabled(), row.enabled) << row.read_index;
  }
}

TEST_F(RunControl, FullPrepareClearsTheStoreAndEveryLabelColour) {
  S.ReadIndex = 100;
  S.StopRequested = true;
  S.RunActive = true;
  S.InputSeries[3][50] = 1.0f;
  S.CodeSeries[3][31999] = 7.0f;
  S.OffsetSeries[31][0] = 2.0f;
  S.LastVoltages[2] = 1.0f;
  S.LastCodes[2] = 99;
  S.GainCodes[2] = 17;
  S.MultiplierAverages[2] = 3.0f;
  Label("Label_Deltas_Channel", 9).SetColor(clRed);
  Get<TLabel>("Label_Settings_ReadCounter").SetColor(clRed);
  Get<TEdit>("Edit_Settings_Tolerance_Inputs").SetColor(clRed);
  Get<TEdit>("Edit_Accounts_Channel6").SetText("1.5");
  Get<TEdit>("Edit_Settings_Tolerance_Deltas").SetText("0.5");
  // Zeroed after the edit was set, so the 0.5 expected below can only come from vTest_Prepare
  // reading the edit again.
  S.ToleranceDeltas = 0;

  vTest_Prepare(true);

  EXPECT_EQ(S.ReadIndex, 0);
  EXPECT_FALSE(S.StopRequested);
  EXPECT_FALSE(S.RunActive);
  EXPECT_EQ(S.InputSeries[3][50], 0.0f);
  EXPECT_EQ(S.CodeSeries[3][31999], 0.0f);
  EXPECT_EQ(S.OffsetSeries[31][0], 0.0f);
  EXPECT_EQ(S.LastVoltages[2], 0.0f);
  EXPECT_EQ(S.MultiplierAverages[2], 0.0f);
  EXPECT_EQ(S.LastCodes[2], 99);  // codes of the scan and ranges stay
  EXPECT_EQ(S.GainCodes[2], 17);
  EXPECT_EQ(S.AccountVoltages[6], 1.5f);
  EXPECT_EQ(S.AccountVoltages[7], 7.0f);
  EXPECT_EQ(S.ToleranceDeltas, 0.5f);
  EXPECT_EQ(Label("Label_Deltas_Channel", 9).Color(), clBtnFace);
  EXPECT_EQ(Get<TLabel>("Label_Settings_ReadCounter").Color(), clBtnFace);
  // Only labels get their colour back; an edit marked red stays red through a full prepare.
  EXPECT_EQ(Get<TEdit>("Edit_Settings_Tolerance_Inputs").Color(), clRed);
}

// The index, stop flag, series and label colour are seeded with values that a full prepare would
// reset, so their survival tells the two modes apart.
TEST_F(RunControl, PrepareNotFullOnlyReloadsTolerancesAndClearsRunActive) {
  S.ReadIndex = 100;
  S.StopRequested = true;
  S.RunActive = true;
  S.InputSeries[3][50] = 1.0f;
  Label("Label_Deltas_Channel", 9).SetColor(clRed);
  Get<TEdit>("Edit_Settings_Tolerance_Offset_Accounts").SetText("0.002");
  // Cleared after the edit was set, so that the reload itself is what gets tested.
  S.ToleranceOffsetAccounts = 0;
  vTest_Prepare(false);
  EXPECT_EQ(S.ReadIndex, 100);
  EXPECT_TRUE(S.StopRequested);
  EXPECT_FALSE(S.RunActive);
  EXPECT_EQ(S.InputSeries[3][50], 1.0f);
  EXPECT_EQ(Label("Label_Deltas_Channel", 9).Color(), clRed);
  EXPECT_EQ(S.ToleranceOffsetAccounts, 0.002f);
}

TEST_F(RunControl, ClearAllDuringARunRestartsTheSeriesAndSilencesAlarms) {
  AccountsFromFixture();
  Get<TCheckBox>("CheckBox_Stop_Channel5").SetChecked(true);
  // The clear comes after this cycle's scan was stored, so index 0 ends up empty. The loop then
  // advances from the reset index, and the 5th, 6th and 7th processings belong to indexes 1, 2 and
  // 3.
  AtCycle(3, [this] {
    Press("Button_Settings_Delete_Values");
    EXPECT_EQ(S.ReadIndex, 0);
    EXPECT_FALSE(S.RunActive);
  });
  // Cycles go on from index 1. A drop that would alarm during a run no longer stops it.
  AtCycle(4, [this] { Board->Device(0).Volts[5] = 0.4; });
  AtCycle(6, [this] { Press("Button_Settings_Start_Stop"); });  // the 7th processing: cycle index 3
  StartRun();
  EXPECT_EQ(S.ReadIndex, 3);
  EXPECT_EQ(Calls, 7);
  EXPECT_EQ(S.InputSeries[0][0], 0.0f);
  EXPECT_NE(S.InputSeries[0][1], 0.0f);
  EXPECT_NE(S.InputSeries[0][3], 0.0f);
  EXPECT_EQ(S.InputSeries[0][4], 0.0f);
  EXPECT_EQ(BeepsOf(2000, 200), 0);
  EXPECT_EQ(BeepsOf(2000, 500), 1);
  EXPECT_EQ(StartStop().Caption(), "ПУСК");
}

// The clear has set RunActive to false while the loop still turns, so closing must end the run
// without relying on that flag. StopRequested has to be set, or another cycle would follow on
// released controls.
TEST_F(RunControl, ClosingTheWindowAfterClearAllEndsTheRunAndSavesTheSettings) {
  AtCycle(3, [this] { Press("Button_Settings_Delete_Values"); });
  AtCycle(5, [this] { Form->Close(); });
  StartRun();
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_TRUE(S.StopRequested);
  EXPECT_FALSE(S.RunActive);
  // AtCycle(5) closes the window in the 6th processing, so a count above 6 would mean a further
  // cycle.
  EXPECT_EQ(Calls, 6);  // no cycle ran after the close
  EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
}

// Whatever the close query does, a run whose window has released its controls ends at once,
// closes the board and touches no control (ASan sees any use of a released one).
TEST_F(RunControl, RunEndsQuietlyWhenTheWindowReleasedItsControls) {
  // Resets the index to 0 in the 4th processing; the 5th is then index 1 and the 6th, where the
  // controls go, is index 2.
  AtCycle(3, [this] { Press("Button_Settings_Delete_Values"); });
  AtCycle(5, [this] {
    TCloseAction action = TCloseAction::caHide;
    Form->FormClose(Form, action);  // the release without the close query
  });
  StartRun();
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_EQ(S.ReadIndex, 2);  // cycle index 2 was the last stored one
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_TRUE(S.StopRequested);
  EXPECT_FALSE(S.RunActive);
  // Unlike a stop by button or alarm, this end gives no stop beep.
  EXPECT_EQ(BeepsOf(2000, 500), 0);
  EXPECT_EQ(Calls, 6);
  EXPECT_TRUE(Backend->Boxes.empty());
}

}  // namespace
