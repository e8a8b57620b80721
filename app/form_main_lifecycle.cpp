// Start-up in two stages, and the close: what the window does from creation to its end.
#include <memory>

#include "app/environment_guards.h"
#include "app/form_main.h"
#include "app/settings_file.h"
#include "board/discovery.h"
#include "board/range_choice.h"
#include "measure/evaluation.h"
#include "measure/run_control.h"
#include "platform/driver/backend.h"
#include "records/run_record.h"
#include "records/run_state.h"
#include "store/measurement_store.h"

// Stage 1, while the window is being created; the order is binding.
void TForm_Main::FormCreate(TObject* /*Sender*/) {
  vScreen_Resolution_Check();
  vGrid_Create();
  vComponents_Walk();
  vGrid_Columns_Name();
  vWindow_Size_Fit();
  vRecords_Menu_Create();
  // The device library says when it is not a real board, so a simulated run never passes for a test.
  SetCaption(Application->Title() + " v." + sFile_Version() + DriverCaptionNote());
  vGains_List_Fill();
  RunRecord.ProgramVersion = sFile_Version();
  const std::string& read_only = sSettings_Read_Only_File();
  SettingsIni = std::make_unique<TIniFile>(read_only.empty() ? sSettings_Path() : read_only);
  vSettings_Load(this, *SettingsIni);
  // A file named at the start is only read: the close then writes no settings anywhere.
  if (!read_only.empty()) SettingsIni.reset();
  // An end asked from outside whose close could not save the settings ends with the window's status.
  Application->SetEndRefusedExitCode(EXIT_END_UNSAVED);
  vProcess_Priority_Raise();
  Timer_PostOpen->SetEnabled(true);
}

// Stage 2, once the loop runs and the window is on screen.
void TForm_Main::Timer_PostOpenTimer(TObject* /*Sender*/) {
  Timer_PostOpen->SetEnabled(false);
  CheckBox_Progress_Offset_Mode->SetChecked(false);
  vTest_Prepare(true);
  vGains_To_Interface(true);
  vData_To_Interface(this);
  SetFocus();
  Button_Settings_Start_Stop->SetFocus();
  if (bBoards_Find()) return;
  Application->SetExitCode(EXIT_NO_BOARD);
  Close();  // the timer may be gone after this: touch nothing more
}

// A run is stopped before the window goes. "Running" covers a run loop on the stack with no stop
// requested yet besides RunActive: "Очистить все" clears RunActive in the middle of a run, and
// that run must end here too, before the close releases the controls its later cycles would use.
void TForm_Main::FormCloseQuery(TObject* /*Sender*/, bool& /*CanClose*/) {
  if (eRun_State() == RunState::Running) {
    vTest_Stop(this);
    // The run ends with the window: its result is taken while the controls that judged it remain.
    if (!RunRecord.RunStored) vRun_Record_End(static_cast<int>(Edit_Settings_Board_Frequency->Tag()));
  }
}

void TForm_Main::FormClose(TObject* /*Sender*/, TCloseAction& Action) {
  if (SettingsIni) {
    try {
      vSettings_Save(this, *SettingsIni);
    } catch (const EIniFileException& e) {
      // The file refused the write: the window stays as it is, so the operator can close again.
      Application->ShowException(e);
      Action = TCloseAction::caNone;
      return;
    }
  }
  vDesign_Controls_Forget();
  while (ComponentCount() > 0) delete Components(0);
  SettingsIni.reset();
}
