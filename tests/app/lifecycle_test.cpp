// Start-up in two stages and the close path of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "app/environment_guards.h"
#include "support/app_fixture.h"

namespace {

// A file that cannot be opened gives an empty string here, so the find() checks on saved settings
// then fail as plain test failures.
std::string sFile_Text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void vFile_Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// Pitch and length must both match, which keeps the 50 ms beep of an indicator apart from the 500
// ms beep that marks the end of a run.
int iBeeps(const std::vector<BeepCall>& beeps, unsigned hz, unsigned ms) {
  return static_cast<int>(std::count(beeps.begin(), beeps.end(), BeepCall{hz, ms}));
}

class LifecycleTest : public AppFixture {};

TEST_F(LifecycleTest, CreationArmsThePostOpenTimerAndLeavesBoardsForLater) {
  EXPECT_TRUE(Form->Timer_PostOpen->Enabled());
  EXPECT_EQ(Form->Caption(), "Кивмар PCI-1713x v.1.3.0.0 [симуляция]");
  ASSERT_NE(Form->SettingsIni, nullptr);
  EXPECT_EQ(Form->SettingsIni->FileName(), SettingsPath().string());
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_GET_LIST), 0) << "boards are found only after the window opens";
  EXPECT_TRUE(Backend->Boxes.empty());
}

TEST_F(LifecycleTest, KnownProgramNameIsRaisedDuringCreation) {
  // The process list has to be in place before RestartProgram(), because the search for a known
  // program name happens while the window is being created. Of the two entries just 4242 may be
  // raised.
  Processes.Processes = {{4242, "Kivmar_ADC.exe"}, {4343, "bash"}};
  RestartProgram();
  EXPECT_EQ(Processes.RaisedPids, std::vector<int32_t>{4242});
}

TEST_F(LifecycleTest, StageTwoRunsOnceAndPreparesTheWindow) {
  // Ticking the indicator first gives stage two something to clear. The tick beeps as well, so the
  // log is emptied after it and the one 2000 Hz, 50 ms beep counted below can come from the
  // clearing alone.
  Form->CheckBox_Progress_Offset_Mode->SetState(TCheckBoxState::cbChecked);
  Beeps.clear();

  RunStage2();
  EXPECT_FALSE(Form->Timer_PostOpen->Enabled());
  EXPECT_FALSE(Form->CheckBox_Progress_Offset_Mode->Checked());
  EXPECT_EQ(iBeeps(Beeps, 2000, 50), 1) << "the indicator's clearing is heard";
  EXPECT_EQ(Form->ActiveControl(), Form->Button_Settings_Start_Stop);
  EXPECT_EQ(Form->ComboBox_Settings_Board_Number->Items().Count(), 1);
  EXPECT_EQ(Form->ComboBox_Settings_Board_Number->ItemIndex(), 0);
  for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(MeasurementStore.GainCodes[ch], 16) << "0-10В on every channel";
  EXPECT_EQ(Get<TLabel>("Label_Gains_Channel31").Caption(), "0-10В");
  // An account edit starts with its own channel number as text, so channel 7 is expected to hold 7
  // V once stage two has filled the store.
  EXPECT_FLOAT_EQ(MeasurementStore.AccountVoltages[7], 7.0f);
  EXPECT_FLOAT_EQ(MeasurementStore.ToleranceInputs, 0.17f);
  EXPECT_TRUE(Backend->Boxes.empty());

  // The timer is off by now, so a second firing serves nothing, and the device list count of 1
  // shows that the search for boards was not repeated.
  EXPECT_EQ(Backend->FireTimers(), 0);
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_GET_LIST), 1);
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(LifecycleTest, MessageLoopRunsStageTwo) {
  Application->Run();  // the headless loop serves timers until nothing is pending
  EXPECT_TRUE(Form->Showing());
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_GET_LIST), 1);
  EXPECT_FALSE(Form->Timer_PostOpen->Enabled());
}

TEST_F(LifecycleTest, NoBoardClosesTheWindowThroughTheOrdinaryPathSettingsWritten) {
  // Taking the default scenario and emptying its device list leaves the board search as the one
  // thing that differs from an ordinary start.
  SimScenario none = DefaultSimScenario();
  none.Devices.clear();
  InstallScenario(none);
  Form->CheckBox_Progress_Offset_Mode->SetChecked(true);

  RunStage2();
  // ASSERT rather than EXPECT, since back() on an empty vector is undefined.
  ASSERT_FALSE(Backend->Boxes.empty());
  EXPECT_NE(Backend->Boxes.back().Text.find("Программа завершает работу."), std::string::npos);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), EXIT_NO_BOARD) << "a launcher tells this end from a close";
  EXPECT_NE(EXIT_NO_BOARD, 0);
  // The Form object can still be read after the close, but its controls are gone and its pointers
  // to them and to SettingsIni are null.
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_EQ(Form->SettingsIni, nullptr);
  EXPECT_EQ(Form->Button_Settings_Start_Stop, nullptr);

  const std::string saved = sFile_Text(SettingsPath());
  EXPECT_NE(saved.find("CheckBox_Progress_Offset_Mode=0"), std::string::npos) << "cleared by stage 2 first";
  EXPECT_NE(saved.find("Edit_Accounts_Channel31=31"), std::string::npos);
  // With no device found the board list has no selection, and -1 is what the save writes for that.
  EXPECT_NE(saved.find("ComboBox_Settings_Board_Number=-1"), std::string::npos);
}

TEST_F(LifecycleTest, ClosingWhileIdleSavesReleasesAndDoesNotStop) {
  RunStage2();
  // Beeps from stage two are dropped so that the count below covers the close alone.
  Beeps.clear();
  Form->Close();
  EXPECT_EQ(iBeeps(Beeps, 2000, 500), 0) << "no run, no stop";
  EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(LifecycleTest, ClosingDuringARunStopsItBeforeSaving) {
  RunStage2();
  int cycles = 0;
  // The run calls this hook from inside its loop, so Close() arrives while Click() below is still
  // on the stack. Click() returns after the run has ended, which is why the checks can follow it
  // directly.
  Backend->OnProcessMessages = [&] {
    if (++cycles == 5) Form->Close();
  };
  Form->Button_Settings_Start_Stop->Click();

  EXPECT_EQ(cycles, 5) << "the loop ends after the cycle the close came in";
  EXPECT_EQ(iBeeps(Beeps, 2000, 500), 1);
  EXPECT_FALSE(MeasurementStore.RunActive);
  EXPECT_EQ(Form->ComponentCount(), 0);
  const std::string saved = sFile_Text(SettingsPath());
  EXPECT_NE(saved.find("Edit_Settings_Board_Frequency=100000"), std::string::npos);
  EXPECT_NE(saved.find("CheckBox_Progress_Read=1"), std::string::npos) << "saved after the run's first cycle";
  EXPECT_FALSE(Board->IsOpen(0));
}

// "Очистить все" in the middle of a run clears RunActive; the close must still end the run
// while the controls exist, and still save.
TEST_F(LifecycleTest, ClosingAfterClearAllInARunStillStopsTheRun) {
  RunStage2();
  int cycles = 0;
  Backend->OnProcessMessages = [&] {
    ++cycles;
    // Clearing on cycle 3 and closing on cycle 6 leaves cycles between the two, which shows that
    // the run goes on although RunActive is already false.
    if (cycles == 3) Form->Button_Settings_Delete_Values->Click();
    if (cycles == 6) {
      ASSERT_FALSE(MeasurementStore.RunActive);
      Form->Close();
    }
  };
  Form->Button_Settings_Start_Stop->Click();

  EXPECT_EQ(cycles, 6);
  EXPECT_EQ(iBeeps(Beeps, 2000, 500), 1) << "the run ended through its ordinary stop";
  EXPECT_TRUE(MeasurementStore.StopRequested);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
}

TEST_F(LifecycleTest, RefusedSettingsWriteKeepsTheWindowOpen) {
  RunStage2();
  // A folder in the file's place refuses every write, whoever runs the test.
  std::filesystem::create_directory(SettingsPath());
  Form->Close();

  // The failed write does not leave Close() as an exception; it reaches the application's
  // exception handling, which the headless backend records.
  ASSERT_EQ(Backend->Exceptions.size(), 1u);
  EXPECT_EQ(Backend->Exceptions[0], "Unable to write to " + SettingsPath().string());
  EXPECT_FALSE(Application->Terminated());
  // The full set of controls is still there, so the save must come before the release of the
  // components. In the opposite order a refused write would leave an empty window.
  EXPECT_EQ(Form->ComponentCount(), 430);
  ASSERT_NE(Form->SettingsIni, nullptr);
  EXPECT_NE(Form->Button_Settings_Start_Stop, nullptr);

  // The operator frees the file and closes again.
  std::filesystem::remove(SettingsPath());
  Form->Close();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(SettingsPath()));
}

// An exception escaping a handler run by the settings load ends FormCreate there.
class BrokenCreationTest : public AppFixture {
 public:
  // The flag is cleared in the constructor because GoogleTest runs that before SetUp(), where the
  // fixture would otherwise create the form.
  BrokenCreationTest() { CreateFormInSetUp = false; }
};

TEST_F(BrokenCreationTest, StageTwoNeverRunsWhenCreationStoppedEarly) {
  // The stored 1 differs from the box's initial state, so loading it runs the change handler,
  // whose beep throws from the handler installed below.
  vFile_Write(SettingsPath(), "[Settings_CheckBox]\nCheckBox_Progress_Read=1\n");
  SetBeepHandler([](unsigned, unsigned) { throw Exception("speaker failed"); });
  CreateMainForm();
  // Recording is put back once creation is over, so a later beep cannot throw again.
  SetBeepHandler([this](unsigned hz, unsigned ms) { Beeps.push_back({hz, ms}); });

  EXPECT_EQ(Backend->Exceptions, std::vector<std::string>{"speaker failed"});
  // Arming the timer is the last step of creation. Being cut short in the settings load leaves it
  // off, and the raising of another program's window is not reached either.
  EXPECT_FALSE(Form->Timer_PostOpen->Enabled());
  EXPECT_EQ(Backend->FireTimers(), 0);
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_GET_LIST), 0);
  EXPECT_TRUE(Processes.RaisedPids.empty());
  EXPECT_EQ(Processes.ThreadRaises, 0);
}

TEST_F(BrokenCreationTest, RefusedResolutionEndsWithoutWritingSettings) {
  Backend->screen = {1024, 768};
  // The answer is queued before creation, since the question about the screen size is asked and
  // answered inside CreateMainForm().
  Backend->Answers = {IDNO};
  CreateMainForm();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(Form->Timer_PostOpen->Enabled()) << "creation still runs to its last step";
  // The timer is armed, yet the loop must not serve it once the program is terminated: no board
  // search takes place and no settings file appears.
  Application->Run();
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_GET_LIST), 0);
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

}  // namespace
