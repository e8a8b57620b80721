// The settings panel's handlers as the operator drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "selftest/self_test.h"
#include "support/app_fixture.h"

namespace {

// Matches pitch and length together, so the 50 ms indicator beeps of a run are not counted with
// the 500 ms beep at its end.
int iBeeps(const std::vector<BeepCall>& beeps, unsigned hz, unsigned ms) {
  return static_cast<int>(std::count(beeps.begin(), beeps.end(), BeepCall{hz, ms}));
}

class SettingsPanelTest : public AppFixture {
 protected:
  // Finds the edit by its name; n runs from 0 to 31, as the channel numbers do in the control
  // names.
  TEdit& Account(int n) { return Get<TEdit>("Edit_Accounts_Channel" + std::to_string(n)); }
  TCheckBox& Box(const std::string& prefix, int n) { return Get<TCheckBox>(prefix + std::to_string(n)); }
  // The operator selects the whole text and types a new one.
  static void vType(TEdit& edit, const std::string& text) {
    edit.UserEdit(text, static_cast<int>(text.size()));
  }
};

// One text typed into one edit. The rows probe both sides of a bound: the sound period refuses 99
// and takes 100, and the frequency takes 1 and 100000 but refuses 0 and 100001. A comma is
// accepted as the decimal sign, so "0,5" gives 0.5.
struct EditCase {
  const char* Edit;
  const char* Typed;
  bool Accepted;
  float Tolerance;  // the edit's tolerance afterwards; NAN for an edit that feeds none
};

// Each row starts from where the row before left the same edit.
const EditCase EDIT_CASES[] = {
    {"Edit_Settings_Sound_Period", "5", false, NAN},
    {"Edit_Settings_Sound_Period", "99", false, NAN},
    {"Edit_Settings_Sound_Period", "100", true, NAN},
    {"Edit_Settings_Sound_Period", "150.5", false, NAN},
    {"Edit_Settings_Sound_Gamma", "-3.5", true, NAN},
    {"Edit_Settings_Sound_Gamma", "1e3", false, NAN},
    {"Edit_Settings_Board_Frequency", "100000", true, NAN},
    {"Edit_Settings_Board_Frequency", "100001", false, NAN},
    {"Edit_Settings_Board_Frequency", "1", true, NAN},
    {"Edit_Settings_Board_Frequency", "0", false, NAN},
    {"Edit_Settings_Tolerance_Offset_Accounts", "0", false, 0.00114f},
    {"Edit_Settings_Tolerance_Offset_Accounts", "0.00002", true, 0.00002f},
    {"Edit_Settings_Tolerance_Offset_Accounts", "-1", false, 0.00002f},
    {"Edit_Settings_Tolerance_Delta_Averages", "0", false, 0.0138f},
    {"Edit_Settings_Tolerance_Delta_Averages", "0,5", true, 0.5f},
    {"Edit_Settings_Tolerance_Deltas", "-0.5", true, -0.5f},
    {"Edit_Settings_Tolerance_Deltas", "0", true, 0.0f},
    {"Edit_Settings_Tolerance_Deltas", "x", false, 0.0f},
    {"Edit_Settings_Tolerance_Inputs", "0.16999", false, 0.17f},
    {"Edit_Settings_Tolerance_Inputs", "0.17", true, 0.17f},
    {"Edit_Settings_Tolerance_Inputs", "0.3", true, 0.3f},
    {"Edit_Settings_Tolerance_Inputs", "0.1", false, 0.3f},
};

// An unknown name falls through to the inputs tolerance. Rows for edits that feed no tolerance
// must therefore carry NAN, or they would be compared with that value.
float fTolerance_Of(const std::string& edit) {
  if (edit == "Edit_Settings_Tolerance_Offset_Accounts") return MeasurementStore.ToleranceOffsetAccounts;
  if (edit == "Edit_Settings_Tolerance_Delta_Averages") return MeasurementStore.ToleranceDeltaAverages;
  if (edit == "Edit_Settings_Tolerance_Deltas") return MeasurementStore.ToleranceDeltas;
  return MeasurementStore.ToleranceInputs;
}

TEST_F(SettingsPanelTest, EditsKeepOnlyTextsWithinTheirBoundsAndFeedTheirTolerances) {
  for (const EditCase& c : EDIT_CASES) {
    SCOPED_TRACE(std::string(c.Edit) + " <- " + c.Typed);
    auto& edit = Get<TEdit>(c.Edit);
    // The hint holds the last accepted text. It has to be read before typing, because an accepted
    // text may replace it.
    const std::string last_accepted = edit.Hint();
    vType(edit, c.Typed);
    // A refused text is not left in the edit: the edit goes back to what the hint held.
    EXPECT_EQ(edit.Text(), c.Accepted ? std::string(c.Typed) : last_accepted);
    // NAN is unequal even to itself, so the marker has to be tested with isnan and not with a
    // comparison.
    if (!std::isnan(c.Tolerance)) {
      EXPECT_FLOAT_EQ(fTolerance_Of(c.Edit), c.Tolerance);
    }
  }
  EXPECT_TRUE(Backend->Boxes.empty()) << "refusals are silent";
}

TEST_F(SettingsPanelTest, ZeroModeTwiceGivesBackTheOperatorsVoltages) {
  vType(Account(3), "1.5");
  vType(Account(30), "-2");
  // The texts are kept for all 32 channels, the two changed ones and the untouched defaults, so
  // the second click can be checked for restoring both sorts.
  std::vector<std::string> before;
  for (int n = 0; n < 32; ++n) before.push_back(Account(n).Text());
  // Typing is over, so the two beeps compared at the end belong to the two switches: one as the
  // indicator is ticked, one as it is cleared.
  Beeps.clear();

  Form->Button_Settings_Copy_Zeroes_To_Accounts->Click();
  EXPECT_TRUE(MeasurementStore.OffsetZeroMode);
  EXPECT_TRUE(Form->CheckBox_Progress_Offset_Mode->Checked());
  EXPECT_EQ(Form->CheckBox_Progress_Offset_Mode->Color(), clRed);
  for (int n = 0; n < 32; ++n) EXPECT_EQ(Account(n).Text(), "0") << n;
  vType(Account(3), "4");  // typed while the mode is on: lost when it goes off

  Form->Button_Settings_Copy_Zeroes_To_Accounts->Click();
  EXPECT_FALSE(MeasurementStore.OffsetZeroMode);
  EXPECT_FALSE(Form->CheckBox_Progress_Offset_Mode->Checked());
  EXPECT_EQ(Form->CheckBox_Progress_Offset_Mode->Color(), clBtnFace);
  for (int n = 0; n < 32; ++n) EXPECT_EQ(Account(n).Text(), before[n]) << n;
  EXPECT_EQ(Form->Button_Settings_Copy_Zeroes_To_Accounts->Caption(), "Режим расчета смещений 0");
  EXPECT_EQ(Beeps, (std::vector<BeepCall>{{2000, 50}, {2000, 50}}))
      << "the indicator is heard at each switch";
}

TEST_F(SettingsPanelTest, CopyAveragesTakesEveryAcceptedCaptionAndLeavesTheRest) {
  // Channel 19 gets 19.25, the last caption of this row within the limit, and 20.25 on channel 20
  // is the first refused. A refused caption leaves the account edit with its default, the channel
  // number.
  for (int n = 0; n < 32; ++n)
    Get<TLabel>("Label_Input_Averages_Channel" + std::to_string(n)).SetCaption(std::to_string(n) + ".25");
  // Three channels that would otherwise be accepted are given a text that is no number, a value
  // above the limit, and a negative value that is still taken.
  Get<TLabel>("Label_Input_Averages_Channel4").SetCaption("нет");
  Get<TLabel>("Label_Input_Averages_Channel5").SetCaption("20.5");
  Get<TLabel>("Label_Input_Averages_Channel6").SetCaption("-10");

  Form->Button_Settings_Copy_Averages_To_Accounts->Click();
  for (int n = 0; n < 32; ++n) {
    SCOPED_TRACE(n);
    std::string expected = std::to_string(n) + ".25";               // 20.25 is already above 20 V
    if (n == 4 || n == 5 || n >= 20) expected = std::to_string(n);  // not a number, or above 20 V
    if (n == 6) expected = "-10";
    EXPECT_EQ(Account(n).Text(), expected);
  }
  EXPECT_TRUE(Backend->Boxes.empty());
}

// Pairs a button with the name prefix of the 32 boxes it switches, so one test body serves both
// groups.
struct ToggleCase {
  const char* Button;
  const char* Prefix;
};

TEST_F(SettingsPanelTest, SelectOrClearAllFollowsChannelZeroAlone) {
  for (const ToggleCase& c : {ToggleCase{"Button_Settings_Change_Channels", "CheckBox_Check_Channel"},
                              ToggleCase{"Button_Settings_Change_Stops", "CheckBox_Stop_Channel"}}) {
    SCOPED_TRACE(c.Button);
    auto& button = Get<TButton>(c.Button);
    // 0 is divisible by 3, so channel 0 starts ticked and the first click has to clear the whole
    // group, including boxes that were already clear.
    for (int n = 0; n < 32; ++n) Box(c.Prefix, n).SetChecked(n % 3 == 0);  // channel 0 checked, others mixed
    button.Click();
    for (int n = 0; n < 32; ++n) EXPECT_FALSE(Box(c.Prefix, n).Checked()) << n;
    // Now channel 7 is ticked and channel 0 is clear. A rule based on whether some box is ticked
    // would clear the group here; following channel 0 ticks all of it.
    Box(c.Prefix, 7).SetChecked(true);
    button.Click();
    for (int n = 0; n < 32; ++n) EXPECT_TRUE(Box(c.Prefix, n).Checked()) << n;
  }
}

TEST_F(SettingsPanelTest, BackgroundModeDisablesStopsWhichTheButtonStillChanges) {
  Form->CheckBox_Settings_BackGround->SetChecked(true);
  EXPECT_TRUE(MeasurementStore.BackgroundMode);
  for (int n = 0; n < 32; ++n) EXPECT_FALSE(Box("CheckBox_Stop_Channel", n).Enabled()) << n;
  EXPECT_TRUE(Box("CheckBox_Check_Channel", 0).Enabled());

  // The stop boxes are disabled but not locked against the program: channel 0 is clear, so the
  // button ticks all 32.
  Form->Button_Settings_Change_Stops->Click();
  for (int n = 0; n < 32; ++n) EXPECT_TRUE(Box("CheckBox_Stop_Channel", n).Checked()) << n;

  Form->CheckBox_Settings_BackGround->SetChecked(false);
  EXPECT_FALSE(MeasurementStore.BackgroundMode);
  for (int n = 0; n < 32; ++n) EXPECT_TRUE(Box("CheckBox_Stop_Channel", n).Enabled()) << n;
}

TEST_F(SettingsPanelTest, SoundBoxEnablesItsTwoEdits) {
  // Switching off and then on shows that the handler sets both edits from the box's state in
  // either direction.
  Form->CheckBox_Settings_Sound->SetChecked(false);
  EXPECT_FALSE(Form->Edit_Settings_Sound_Period->Enabled());
  EXPECT_FALSE(Form->Edit_Settings_Sound_Gamma->Enabled());
  Form->CheckBox_Settings_Sound->SetChecked(true);
  EXPECT_TRUE(Form->Edit_Settings_Sound_Period->Enabled());
  EXPECT_TRUE(Form->Edit_Settings_Sound_Gamma->Enabled());
}

TEST_F(SettingsPanelTest, EachIndicatorBeepsOncePerRealChange) {
  for (TCheckBox* box : {Form->CheckBox_Progress_Offset_Mode, Form->CheckBox_Progress_Gains_Accuracy,
                         Form->CheckBox_Progress_Read}) {
    SCOPED_TRACE(box->Name());
    Beeps.clear();
    // Five calls make three real changes: clear to ticked, ticked to grayed, grayed to clear. The
    // two repeated calls leave the state as it is and must stay silent.
    box->SetChecked(true);
    box->SetChecked(true);
    box->SetState(TCheckBoxState::cbGrayed);
    box->SetChecked(false);
    box->SetChecked(false);
    EXPECT_EQ(Beeps, (std::vector<BeepCall>{{2000, 50}, {2000, 50}, {2000, 50}}));
  }
  Beeps.clear();
  Form->Label_Settings_ReadCounter->SetCaption("17");
  EXPECT_TRUE(Beeps.empty()) << "the counter's text is silent";
  // A click on the group box or on the counter is heard as well, although neither changes a state.
  Form->GroupBox_Progress->Click();
  Form->Label_Settings_ReadCounter->Click();
  EXPECT_EQ(Beeps, (std::vector<BeepCall>{{2000, 50}, {2000, 50}}));
}

TEST_F(SettingsPanelTest, AutomaticRangesLockTheDefaultListAndClearingReappliesIt) {
  Form->ComboBox_Settings_Board_Gain->SetItemIndex(8);  // no handler runs on a program's selection
  // Stage two has not run and no handler has applied item 8, so the code is still the 0 it started
  // with.
  EXPECT_EQ(MeasurementStore.GainCodes[0], 0);

  Form->CheckBox_Settings_Gains_Calculate->SetChecked(true);
  EXPECT_FALSE(Form->ComboBox_Settings_Board_Gain->Enabled());
  EXPECT_EQ(MeasurementStore.GainCodes[0], 0) << "ticking changes nothing else";

  // Clearing the box applies the item selected now, number 8, to all channels, which turns the
  // codes from 0 into 3.
  Form->CheckBox_Settings_Gains_Calculate->SetChecked(false);
  EXPECT_TRUE(Form->ComboBox_Settings_Board_Gain->Enabled());
  for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(MeasurementStore.GainCodes[ch], 3) << "±0.625В";
  EXPECT_EQ(Get<TLabel>("Label_Gains_Channel12").Caption(), "±0.625В");

  // Unlike SetItemIndex, UserSelect runs the list's handler. The expected 0 proves a change, since
  // the code was 3 just before.
  Form->ComboBox_Settings_Board_Gain->UserSelect(5);
  EXPECT_EQ(MeasurementStore.GainCodes[31], 0) << "±5В";
}

TEST_F(SettingsPanelTest, ClearAllEmptiesTheStoreAndRepaintsTheGrid) {
  RunStage2();
  // Values are put straight into the store and a label is coloured by hand, so the test needs no
  // run to have something to clear.
  MeasurementStore.ReadIndex = 9;
  MeasurementStore.InputSeries[3][5] = 1.5f;
  vType(Account(3), "2.5");
  Get<TLabel>("Label_Deltas_Channel3").SetColor(clRed);

  Form->Button_Settings_Delete_Values->Click();
  EXPECT_EQ(MeasurementStore.ReadIndex, 0);
  EXPECT_EQ(MeasurementStore.InputSeries[3][5], 0.0f);
  // The account voltage survives the clearing: it comes from the operator's edit and is not a
  // measured value.
  EXPECT_FLOAT_EQ(MeasurementStore.AccountVoltages[3], 2.5f);
  EXPECT_EQ(Get<TLabel>("Label_Deltas_Channel3").Color(), clBtnFace);
}

TEST_F(SettingsPanelTest, StartButtonStartsAndThenStopsTheRun) {
  RunStage2();
  int cycles = 0;
  // The run calls this hook from inside its loop, so the second click happens while the first is
  // still being handled. The outer Click() returns after the run has stopped, on the cycle the
  // second click came in.
  Backend->OnProcessMessages = [&] {
    if (++cycles == 3) {
      EXPECT_EQ(Form->Button_Settings_Start_Stop->Caption(), "СТОП");
      Form->Button_Settings_Start_Stop->Click();
    }
  };
  Form->Button_Settings_Start_Stop->Click();
  EXPECT_EQ(cycles, 3);
  EXPECT_EQ(Form->Button_Settings_Start_Stop->Caption(), "ПУСК");
  EXPECT_EQ(iBeeps(Beeps, 2000, 500), 1);
  EXPECT_FALSE(MeasurementStore.RunActive);
  EXPECT_FALSE(Form->Button_Settings_SelfTest->Enabled());
}

TEST_F(SettingsPanelTest, SelfTestButtonOpensTheSelfTest) {
  Form->Button_Settings_SelfTest->SetEnabled(true);
  // The answer must be waiting before the click, because the question box is opened and answered
  // within it.
  Backend->Answers = {IDNO};
  Form->Button_Settings_SelfTest->Click();
  ASSERT_FALSE(Backend->Boxes.empty());
  EXPECT_EQ(Backend->Boxes[0].Caption, SELF_TEST_CAPTION);
  EXPECT_EQ(Backend->Boxes[0].Text, SELF_TEST_QUESTION);
}

// Through Settings.ini: what the operator set comes back at the next start, with the same
// handlers having run.
class SettingsRoundTripTest : public SettingsPanelTest {};

TEST_F(SettingsRoundTripTest, EveryStateComesBackWithItsHandlersRun) {
  RunStage2();
  vType(*Form->Edit_Settings_Tolerance_Deltas, "-0.5");
  vType(*Form->Edit_Settings_Tolerance_Inputs, "0.25");
  vType(*Form->Edit_Settings_Board_Frequency, "5000");
  vType(*Form->Edit_Settings_Sound_Period, "300");
  vType(Account(2), "1.25");
  Form->CheckBox_Settings_Sound->SetChecked(false);
  Form->CheckBox_Settings_Stop->SetChecked(false);
  Form->CheckBox_Settings_BackGround->SetChecked(true);
  Form->CheckBox_Settings_Gains_Calculate->SetChecked(true);
  // The list is already disabled by the automatic ranges ticked above, yet its selection has to be
  // saved and come back.
  Form->ComboBox_Settings_Board_Gain->UserSelect(8);
  Box("CheckBox_Check_Channel", 3).SetChecked(false);
  Box("CheckBox_Stop_Channel", 4).SetChecked(true);
  Form->Close();
  ASSERT_TRUE(Application->Terminated());

  // From here on a new form is checked; what it shows can have come from Settings.ini alone.
  RestartProgram();
  EXPECT_EQ(Form->Edit_Settings_Tolerance_Deltas->Text(), "-0.5");
  EXPECT_FLOAT_EQ(MeasurementStore.ToleranceDeltas, -0.5f);
  EXPECT_FLOAT_EQ(MeasurementStore.ToleranceInputs, 0.25f);
  EXPECT_EQ(Form->Edit_Settings_Board_Frequency->Text(), "5000");
  EXPECT_EQ(Form->Edit_Settings_Sound_Period->Text(), "300");
  EXPECT_EQ(Account(2).Text(), "1.25");
  EXPECT_EQ(Account(2).Hint(), "1.2500000") << "checked by its change handler on the way in";
  EXPECT_FALSE(Form->CheckBox_Settings_Sound->Checked());
  EXPECT_FALSE(Form->Edit_Settings_Sound_Period->Enabled());
  EXPECT_FALSE(Form->CheckBox_Settings_Stop->Checked());
  EXPECT_TRUE(MeasurementStore.BackgroundMode);
  // The boxes are disabled because loading the background setting ran its handler; their enabled
  // state is not stored in the file.
  EXPECT_FALSE(Box("CheckBox_Stop_Channel", 0).Enabled());
  EXPECT_FALSE(Form->ComboBox_Settings_Board_Gain->Enabled());
  EXPECT_EQ(Form->ComboBox_Settings_Board_Gain->ItemIndex(), 8);
  EXPECT_FALSE(Box("CheckBox_Check_Channel", 3).Checked());
  EXPECT_TRUE(Box("CheckBox_Check_Channel", 4).Checked());
  EXPECT_TRUE(Box("CheckBox_Stop_Channel", 4).Checked());

  // The load restores the selection, and stage two then applies it: item 8, the ±0.625В range, is
  // code 3 on all channels.
  RunStage2();
  for (int ch = 0; ch < 32; ++ch)
    EXPECT_EQ(MeasurementStore.GainCodes[ch], 3) << "the restored default range";
}

TEST_F(SettingsRoundTripTest, ZeroModeAtCloseKeepsTheSavedVoltages) {
  RunStage2();
  vType(Account(2), "1.25");
  // This first close puts 1.25 into the file, the value the second close must not overwrite.
  Form->Close();

  RestartProgram();
  RunStage2();
  // The account edits now show zeros, so a save that wrote them would lose the voltages. The
  // tolerance changed next shows that the second save did take place.
  Form->Button_Settings_Copy_Zeroes_To_Accounts->Click();
  vType(*Form->Edit_Settings_Tolerance_Deltas, "0.5");
  Form->Close();

  RestartProgram();
  EXPECT_EQ(Account(2).Text(), "1.25");
  // Channels 5 and 31 were not touched by hand: their defaults, saved at the first close, must
  // also outlast the zeros.
  EXPECT_EQ(Account(5).Text(), "5");
  EXPECT_EQ(Account(31).Text(), "31");
  EXPECT_EQ(Form->Edit_Settings_Tolerance_Deltas->Text(), "0.5") << "every other key is updated";
  EXPECT_FALSE(MeasurementStore.OffsetZeroMode);
}

}  // namespace
