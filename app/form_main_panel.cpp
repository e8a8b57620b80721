// The settings panel's handlers: checked edits feeding the tolerances, the offset-zero mode,
// copying averages, selecting all channels or stops, clearing, background mode, the sound
// box, the self-test and start buttons, the range list, and the progress indicators.
#include <string>
#include <vector>

#include "app/form_main.h"
#include "board/range_choice.h"
#include "measure/evaluation.h"
#include "measure/run_control.h"
#include "platform/os/beep.h"
#include "records/run_record.h"
#include "records/run_state.h"
#include "selftest/self_test.h"
#include "store/measurement_store.h"
#include "util/main_window_controls.h"
#include "util/numeric_text.h"

namespace {

// The rule each panel edit is checked with; a bound of 0 is no bound. Tolerance edits also
// feed their tolerance of the store.
struct TEditRule {
  TEdit* TForm_Main::*Edit;
  bool IntegerOnly;
  double Lower;
  double Upper;
  float MeasurementStoreData::*Tolerance;
};

using F = TForm_Main;
using S = MeasurementStoreData;
const TEditRule EDIT_RULES[] = {
    {&F::Edit_Settings_Sound_Period, true, 100, 0, nullptr},
    {&F::Edit_Settings_Sound_Gamma, false, 0, 0, nullptr},
    {&F::Edit_Settings_Tolerance_Offset_Accounts, false, 0.00001, 0, &S::ToleranceOffsetAccounts},
    {&F::Edit_Settings_Tolerance_Delta_Averages, false, 0.00001, 0, &S::ToleranceDeltaAverages},
    {&F::Edit_Settings_Tolerance_Deltas, false, 0, 0, &S::ToleranceDeltas},
    {&F::Edit_Settings_Tolerance_Inputs, false, 0.16999, 0, &S::ToleranceInputs},
    {&F::Edit_Settings_Board_Frequency, true, 1, 100000, nullptr},
};

// Expected voltages of the grid: -10 to 20 volts.
constexpr double ACCOUNT_LOWER = -10;
constexpr double ACCOUNT_UPPER = 20;

constexpr unsigned INDICATOR_BEEP_HZ = 2000;
constexpr unsigned INDICATOR_BEEP_MS = 50;

std::string sChannel_Name(const char* prefix, int channel) {
  return prefix + std::to_string(channel);
}

}  // namespace

void TForm_Main::vSettings_Edit_Check(TObject* Sender) {
  for (const TEditRule& rule : EDIT_RULES) {
    TEdit* edit = this->*rule.Edit;
    if (!edit || edit != Sender) continue;
    vEdit_Number_Check(edit, rule.IntegerOnly, rule.Lower, rule.Upper);
    // The text after the check: the accepted one, or the last accepted one put back.
    if (rule.Tolerance) MeasurementStore.*rule.Tolerance = static_cast<float>(dString_To_Float(edit->Text()));
    return;
  }
}

void TForm_Main::vDinamic_Edit_Change(TObject* Sender) {
  if (auto* edit = dynamic_cast<TEdit*>(Sender))
    vEdit_Number_Check(edit, false, ACCOUNT_LOWER, ACCOUNT_UPPER);
}

void TForm_Main::Edit_Settings_Sound_PeriodChange(TObject* Sender) {
  vSettings_Edit_Check(Sender);
}
void TForm_Main::Edit_Settings_Sound_GammaChange(TObject* Sender) {
  vSettings_Edit_Check(Sender);
}
void TForm_Main::Edit_Settings_Tolerance_Offset_AccountsChange(TObject* Sender) {
  vSettings_Edit_Check(Sender);
}
void TForm_Main::Edit_Settings_Tolerance_Delta_AveragesChange(TObject* Sender) {
  vSettings_Edit_Check(Sender);
}
void TForm_Main::Edit_Settings_Tolerance_DeltasChange(TObject* Sender) {
  vSettings_Edit_Check(Sender);
}
void TForm_Main::Edit_Settings_Tolerance_InputsChange(TObject* Sender) {
  vSettings_Edit_Check(Sender);
}
void TForm_Main::Edit_Settings_Board_FrequencyChange(TObject* Sender) {
  vSettings_Edit_Check(Sender);
  // During a run only an overlong cycle writes here: the run's records keep the rate it shows.
  if (eRun_State() == RunState::Running) {
    const std::string& text = Edit_Settings_Board_Frequency->Text();
    if (!text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos)
      vRun_Record_Rate_Shown(std::stoi(text));
  }
}

void TForm_Main::CheckBox_Settings_SoundClick(TObject* /*Sender*/) {
  const bool on = CheckBox_Settings_Sound->Checked();
  Edit_Settings_Sound_Period->SetEnabled(on);
  Edit_Settings_Sound_Gamma->SetEnabled(on);
}

// Switches the 32 expected voltages between the operator's values and 0; the operator's
// values wait in the edits' stashed texts.
void TForm_Main::Button_Settings_Copy_Zeroes_To_AccountsClick(TObject* /*Sender*/) {
  for (int n = 0; n < CHANNEL_COUNT; ++n) {
    TEdit* edit = tcGet_Control<TEdit>(sChannel_Name("Edit_Accounts_Channel", n));
    if (!edit) continue;
    if (!MeasurementStore.OffsetZeroMode) {
      edit->SetStashedText(edit->Text());
      edit->SetText("0");
    } else {
      // The operator's value was the edit's accepted value before the mode: it is accepted
      // again as it stands, even where it lies outside the check (the grid starts channels
      // 21 to 31 at 21 to 31 V).
      edit->SetHint(edit->StashedText());
      edit->SetText(edit->StashedText());
    }
  }
  MeasurementStore.OffsetZeroMode = !MeasurementStore.OffsetZeroMode;
  CheckBox_Progress_Offset_Mode->SetChecked(!CheckBox_Progress_Offset_Mode->Checked());
  CheckBox_Progress_Offset_Mode->SetColor(MeasurementStore.OffsetZeroMode ? clRed : clBtnFace);
}

// A caption that is not an accepted voltage is refused by the edit's own check.
void TForm_Main::Button_Settings_Copy_Averages_To_AccountsClick(TObject* /*Sender*/) {
  for (int n = 0; n < CHANNEL_COUNT; ++n) {
    TEdit* edit = tcGet_Control<TEdit>(sChannel_Name("Edit_Accounts_Channel", n));
    TLabel* average = tcGet_Control<TLabel>(sChannel_Name("Label_Input_Averages_Channel", n));
    if (edit && average) edit->SetText(average->Caption());
  }
}

// Channel 0 alone decides: all 32 boxes take the opposite of its state, disabled ones too.
void TForm_Main::vChannel_Boxes_Toggle(const std::string& prefix) {
  TCheckBox* first = tcGet_Control<TCheckBox>(prefix + "0");
  if (!first) return;
  const bool checked = !first->Checked();
  for (int n = 0; n < CHANNEL_COUNT; ++n) {
    if (TCheckBox* box = tcGet_Control<TCheckBox>(sChannel_Name(prefix.c_str(), n))) box->SetChecked(checked);
  }
}

void TForm_Main::Button_Settings_Change_ChannelsClick(TObject* /*Sender*/) {
  vChannel_Boxes_Toggle("CheckBox_Check_Channel");
}

void TForm_Main::Button_Settings_Change_StopsClick(TObject* /*Sender*/) {
  vChannel_Boxes_Toggle("CheckBox_Stop_Channel");
}

void TForm_Main::Button_Settings_Delete_ValuesClick(TObject* /*Sender*/) {
  vRun_Record_Cleared(eRun_State() == RunState::Running);
  vTest_Prepare(true);
  vData_To_Interface(this);
  vRecords_Menu_Enable();
}

// In background mode no alarm stops a run, so the stop boxes are of no use.
void TForm_Main::CheckBox_Settings_BackGroundClick(TObject* /*Sender*/) {
  MeasurementStore.BackgroundMode = CheckBox_Settings_BackGround->Checked();
  for (int n = 0; n < CHANNEL_COUNT; ++n) {
    if (TCheckBox* box = tcGet_Control<TCheckBox>(sChannel_Name("CheckBox_Stop_Channel", n)))
      box->SetEnabled(!MeasurementStore.BackgroundMode);
  }
}

void TForm_Main::Button_Settings_SelfTestClick(TObject* /*Sender*/) {
  SelfTestCompleted = false;
  vBoard_Self_Test();
  // What it found belongs to the stored run's records when it ran through after that run.
  if (!SelfTestCompleted || ComponentCount() == 0 || !bRun_Records_Available()) return;
  std::vector<RunFinding> findings;
  for (const SelfTestFinding& f : SelfTestFindings) findings.push_back({f.Text, f.Icon == MB_ICONERROR});
  vRun_Record_Self_Test(std::move(findings));
}

// The caption is the only run state the button consults.
void TForm_Main::Button_Settings_Start_StopClick(TObject* /*Sender*/) {
  if (Button_Settings_Start_Stop->Caption() == "ПУСК") {
    vRun_Record_Start();
    vRecords_Menu_Enable();
    vTest_Start(this);
    // A close during the run has released the controls: its close query took the result.
    if (ComponentCount() == 0) return;
    if (!RunRecord.RunStored) vRun_Record_End(static_cast<int>(Edit_Settings_Board_Frequency->Tag()));
    vRecords_Menu_Enable();
  } else {
    vTest_Stop(this);
  }
}

void TForm_Main::ComboBox_Settings_Board_GainChange(TObject* /*Sender*/) {
  vGains_To_Interface(true);
}

// Automatic ranges replace the default one; without them the default applies to all channels.
void TForm_Main::CheckBox_Settings_Gains_CalculateClick(TObject* /*Sender*/) {
  const bool list_enabled = !CheckBox_Settings_Gains_Calculate->Checked();
  ComboBox_Settings_Board_Gain->SetEnabled(list_enabled);
  if (list_enabled) ComboBox_Settings_Board_GainChange(ComboBox_Settings_Board_Gain);
}

// The progress indicators are heard at every change of their state.
void TForm_Main::GroupBox_ProgressClick(TObject* /*Sender*/) {
  Beep(INDICATOR_BEEP_HZ, INDICATOR_BEEP_MS);
}
void TForm_Main::CheckBox_Progress_Offset_ModeClick(TObject* /*Sender*/) {
  Beep(INDICATOR_BEEP_HZ, INDICATOR_BEEP_MS);
}
void TForm_Main::CheckBox_Progress_Gains_AccuracyClick(TObject* /*Sender*/) {
  Beep(INDICATOR_BEEP_HZ, INDICATOR_BEEP_MS);
}
void TForm_Main::CheckBox_Progress_ReadClick(TObject* /*Sender*/) {
  Beep(INDICATOR_BEEP_HZ, INDICATOR_BEEP_MS);
}
void TForm_Main::Label_Settings_ReadCounterClick(TObject* /*Sender*/) {
  Beep(INDICATOR_BEEP_HZ, INDICATOR_BEEP_MS);
}
