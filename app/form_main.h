// The main window: the settings panel made at design time, the channel grid made at start-up,
// the start-up stages, the close path and every handler of the panel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/exit_status.h"  // EXIT_NO_BOARD, the end without a good board
#include "platform/forms/forms.h"
#include "records/run_result.h"

class TForm_Main : public TForm {
 public:
  explicit TForm_Main(TComponent* AOwner);
  ~TForm_Main() override;

  // Design-time controls, in the window's component order.
  TGroupBox* GroupBox_Settings = nullptr;
  TCheckBox* CheckBox_Settings_Sound = nullptr;
  TLabel* Label_Settings_Sound_Period = nullptr;
  TEdit* Edit_Settings_Sound_Period = nullptr;
  TLabel* Label_Settings_Sound_Gamma = nullptr;
  TEdit* Edit_Settings_Sound_Gamma = nullptr;
  TCheckBox* CheckBox_Settings_Stop = nullptr;
  TLabel* Label_Settings_Tolerance_Deltas = nullptr;
  TEdit* Edit_Settings_Tolerance_Deltas = nullptr;
  TLabel* Label_Settings_Board_Number = nullptr;
  TComboBox* ComboBox_Settings_Board_Number = nullptr;
  TLabel* Label_Settings_Board_Frequency = nullptr;
  TEdit* Edit_Settings_Board_Frequency = nullptr;
  TCheckBox* CheckBox_Settings_BackGround = nullptr;
  TCheckBox* CheckBox_Settings_Gains_Calculate = nullptr;
  TLabel* Label_Settings_Board_Gain = nullptr;
  TComboBox* ComboBox_Settings_Board_Gain = nullptr;
  TLabel* Label_Settings_Tolerance_Offset_Accounts = nullptr;
  TEdit* Edit_Settings_Tolerance_Offset_Accounts = nullptr;
  TLabel* Label_Settings_Tolerance_Delta_Averages = nullptr;
  TEdit* Edit_Settings_Tolerance_Delta_Averages = nullptr;
  TGroupBox* GroupBox_Progress = nullptr;
  TCheckBox* CheckBox_Progress_Offset_Mode = nullptr;
  TCheckBox* CheckBox_Progress_Gains_Accuracy = nullptr;
  TCheckBox* CheckBox_Progress_Read = nullptr;
  TLabel* Label_Settings_ReadCounter = nullptr;
  TLabel* Label_Settings_Tolerance_Inputs = nullptr;
  TEdit* Edit_Settings_Tolerance_Inputs = nullptr;
  TButton* Button_Settings_SelfTest = nullptr;
  TButton* Button_Settings_Start_Stop = nullptr;
  TButton* Button_Settings_Change_Channels = nullptr;
  TButton* Button_Settings_Change_Stops = nullptr;
  TButton* Button_Settings_Copy_Zeroes_To_Accounts = nullptr;
  TButton* Button_Settings_Copy_Averages_To_Accounts = nullptr;
  TButton* Button_Settings_Delete_Values = nullptr;
  TTimer* Timer_PostOpen = nullptr;

  // The settings file; open from the settings load of start-up to the end of the close.
  std::unique_ptr<TIniFile> SettingsIni;

  // Window events.
  void FormCreate(TObject* Sender);
  void Timer_PostOpenTimer(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);

  // The stages of FormCreate that build the grid, callable one by one.
  void vGrid_Create();
  void vComponents_Walk();
  void vGrid_Columns_Name();
  void vWindow_Size_Fit();
  void vGains_List_Fill();

  // Published: bound to every expected-voltage edit of the grid by name.
  void vDinamic_Edit_Change(TObject* Sender);

  // Settings panel.
  void CheckBox_Settings_SoundClick(TObject* Sender);
  void Edit_Settings_Sound_PeriodChange(TObject* Sender);
  void Edit_Settings_Sound_GammaChange(TObject* Sender);
  void Edit_Settings_Tolerance_Offset_AccountsChange(TObject* Sender);
  void Edit_Settings_Tolerance_Delta_AveragesChange(TObject* Sender);
  void Edit_Settings_Tolerance_DeltasChange(TObject* Sender);
  void Edit_Settings_Tolerance_InputsChange(TObject* Sender);
  void Edit_Settings_Board_FrequencyChange(TObject* Sender);
  void ComboBox_Settings_Board_GainChange(TObject* Sender);
  void CheckBox_Settings_BackGroundClick(TObject* Sender);
  void CheckBox_Settings_Gains_CalculateClick(TObject* Sender);
  void Button_Settings_SelfTestClick(TObject* Sender);
  void Button_Settings_Start_StopClick(TObject* Sender);
  void Button_Settings_Change_ChannelsClick(TObject* Sender);
  void Button_Settings_Change_StopsClick(TObject* Sender);
  void Button_Settings_Copy_Zeroes_To_AccountsClick(TObject* Sender);
  void Button_Settings_Copy_Averages_To_AccountsClick(TObject* Sender);
  void Button_Settings_Delete_ValuesClick(TObject* Sender);

  // Progress indicators: each change is heard.
  void GroupBox_ProgressClick(TObject* Sender);
  void CheckBox_Progress_Offset_ModeClick(TObject* Sender);
  void CheckBox_Progress_Gains_AccuracyClick(TObject* Sender);
  void CheckBox_Progress_ReadClick(TObject* Sender);
  void Label_Settings_ReadCounterClick(TObject* Sender);

  // The menu bar and the grid's pop-up menu: the run's records.
  std::unique_ptr<TMainMenu> MainMenu_Main;
  std::unique_ptr<TPopupMenu> PopupMenu_Grid;
  void vRecords_Menu_Create();
  // The record items are enabled only when no run goes on and a run's cycles are stored.
  void vRecords_Menu_Enable();
  void MenuItem_Records_SaveClick(TObject* Sender);
  void MenuItem_Records_ReportClick(TObject* Sender);
  void MenuItem_JournalClick(TObject* Sender);
  void MenuItem_ExitClick(TObject* Sender);
  void MenuItem_Records_PlotClick(TObject* Sender);
  void MenuItem_AboutClick(TObject* Sender);
  void PopupMenu_GridPopup(TObject* Sender);
  void MenuItem_Grid_PlotClick(TObject* Sender);

  // Extents of the controls found by the component walk.
  int GridRight() const { return extent_right_; }
  int GridBottom() const { return extent_bottom_; }

 private:
  void vDesign_Controls_Create();
  void vPublished_Methods_Register();
  void vDesign_Controls_Forget();
  void vSettings_Edit_Check(TObject* Sender);
  void vChannel_Boxes_Toggle(const std::string& prefix);
  void vArchive_Report(const RunResult& result);

  std::vector<TGroupBox*> columns_;  // the grid's columns in creation order
  int extent_right_ = 0;
  int extent_bottom_ = 0;
  int popup_channel_ = -1;  // the channel the grid's pop-up menu was asked for over
};
