// Whole runs on the real window, driven as the technician drives it: boxes ticked, texts typed,
// buttons pressed, message boxes answered, and the window used while a run goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/app_fixture.h"

namespace {

constexpr unsigned ALARM_HZ = 2000;
constexpr unsigned ALARM_MS = 200;
constexpr unsigned STOP_MS = 500;
constexpr unsigned INDICATOR_MS = 50;

const char* const SELF_TEST_CAPTION = "Самоконтроль платы.";
const char* const RATE_LOWERED_TEXT =
    "Из-за потерь времени на элементах интерфейса и/или функциях съема данных, частота съема данных была "
    "снижена до реальной ~";

std::string sFile_Text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int iBeeps(const std::vector<BeepCall>& beeps, unsigned ms) {
  return static_cast<int>(std::count(beeps.begin(), beeps.end(), BeepCall{ALARM_HZ, ms}));
}

// The nominal ladder of the divider fixture.
double dLadder_Volts(int ch) {
  return 0.15 * (ch + 1);
}

// The spread verdict the self-test must give for the stored readings, worked out the plain way:
// (largest step - smallest step) / (largest + smallest) x 100 over every pair and cycle.
struct SpreadVerdict {
  bool Shown = false;
  unsigned Icon = 0;
  std::string Text;
  double Percent = 0;
};

SpreadVerdict SpreadVerdictOfStore() {
  const MeasurementStoreData& s = MeasurementStore;
  double smallest = 1e300, largest = -1;
  for (int k = 0; k + 1 < CHANNEL_COUNT; ++k) {
    for (int i = 0; i <= s.ReadIndex; ++i) {
      const double d = std::fabs(double(s.InputSeries[k][i]) - double(s.InputSeries[k + 1][i]));
      smallest = std::min(smallest, d);
      largest = std::max(largest, d);
    }
  }
  SpreadVerdict v;
  v.Percent = (largest - smallest) / (largest + smallest) * 100;
  const std::string p = std::to_string(std::llround(v.Percent));
  const std::string head = "Разброс девиации напряжений между каналами больше ";
  if (v.Percent > 15) {
    v = {true, MB_ICONERROR,
         head + "15% (" + p +
             "%) - разброс номинала резисторов больше 30% - дальнейшая работа с платой невозможна.",
         v.Percent};
  } else if (v.Percent > 10) {
    v = {true, MB_ICONWARNING, head + "10% (" + p + "%) - разброс номинала резисторов больше 20%.",
         v.Percent};
  } else if (v.Percent > 2.5) {
    v = {true, MB_ICONWARNING, head + "2.5% (" + p + "%) - разброс номинала резисторов больше 5%.",
         v.Percent};
  } else if (v.Percent > 0.5) {
    v = {true, MB_ICONWARNING, head + "0.5% (" + p + "%) - разброс номинала резисторов больше 1%.",
         v.Percent};
  }
  return v;
}

class FullRunTest : public AppFixture {
 protected:
  // The window opens on this fixture and finds its board; nothing heard or shown so far counts.
  void vOpen_On(const SimScenario& scenario) {
    InstallScenario(scenario);
    RunStage2();
    ASSERT_TRUE(Backend->Boxes.empty());
    ASSERT_EQ(Form->ComboBox_Settings_Board_Number->Items().Count(), 1);
    Beeps.clear();
  }

  // The technician presses a button; a greyed one cannot be pressed.
  static void vPress(TButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->Enabled()) << button->Name() << " is greyed";
    button->Click();
  }

  // A click on a check box.
  static void vTick(TCheckBox* box) {
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->Enabled()) << box->Name() << " is greyed";
    box->Toggle();
  }

  // The whole text of an edit typed over, the caret left at its end.
  static void vType(TEdit& edit, const std::string& text) {
    edit.UserEdit(text, static_cast<int>(text.size()));
    ASSERT_EQ(edit.Text(), text) << edit.Name() << " refused " << text;
  }

  // A run is over and the window is idle again.
  void vExpect_Idle_After_Run() {
    EXPECT_EQ(Form->Button_Settings_Start_Stop->Caption(), "ПУСК");
    EXPECT_FALSE(MeasurementStore.RunActive);
    EXPECT_TRUE(MeasurementStore.StopRequested);
    EXPECT_FALSE(Board->IsOpen(0));
    EXPECT_TRUE(Form->Edit_Settings_Board_Frequency->Enabled());
    EXPECT_TRUE(Form->CheckBox_Settings_Gains_Calculate->Enabled());
  }

  // A complete background run has just ended without any overlong cycle.
  void vExpect_Complete_Run() {
    vExpect_Idle_After_Run();
    EXPECT_EQ(MeasurementStore.ReadIndex, CYCLE_CAPACITY - 1);
    EXPECT_TRUE(Form->Button_Settings_SelfTest->Enabled());
    EXPECT_EQ(iBeeps(Beeps, STOP_MS), 1);
    EXPECT_EQ(iBeeps(Beeps, ALARM_MS), 0);
    EXPECT_TRUE(Backend->Boxes.empty());
    EXPECT_EQ(Backend->ProcessMessagesCalls, 0) << "a background run processes no messages";
  }

  // Starts a run in which `on_cycle` runs at each message processing, numbered from 1.
  int iRun_With(const std::function<void(int)>& on_cycle) {
    int cycles = 0;
    Backend->OnProcessMessages = [&] { on_cycle(++cycles); };
    vPress(Form->Button_Settings_Start_Stop);
    Backend->OnProcessMessages = nullptr;
    return cycles;
  }
};

// --- A healthy fixture: complete runs, expected voltages from the averages, the self-test ------

TEST_F(FullRunTest, HealthyFixtureTwoRunsAndSelfTestReportNoFault) {
  vOpen_On(DefaultSimScenario());
  EXPECT_FALSE(Form->Button_Settings_SelfTest->Enabled());
  vTick(Form->CheckBox_Settings_BackGround);
  ASSERT_TRUE(MeasurementStore.BackgroundMode);

  vPress(Form->Button_Settings_Start_Stop);
  vExpect_Complete_Run();
  EXPECT_EQ(Form->Label_Settings_ReadCounter->Caption(), "0") << "a background run leaves the counter";

  std::vector<std::string> averages;
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    averages.push_back(Get<TLabel>("Label_Input_Averages_Channel" + std::to_string(ch)).Caption());
    // One 12-bit step of 0-10 V is 2.44 mV; the average lies within half a step plus the noise.
    EXPECT_NEAR(std::stod(averages.back()), dLadder_Volts(ch), 0.0015) << "channel " << ch;
  }

  vPress(Form->Button_Settings_Copy_Averages_To_Accounts);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
    EXPECT_EQ(Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch)).Text(), averages[ch])
        << "channel " << ch;

  Beeps.clear();
  vPress(Form->Button_Settings_Start_Stop);
  vExpect_Complete_Run();
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
    EXPECT_FLOAT_EQ(MeasurementStore.AccountVoltages[ch], std::stof(averages[ch])) << "channel " << ch;

  const SpreadVerdict spread = SpreadVerdictOfStore();
  // The 12-bit steps and the noise alone keep the steps' spread well inside 10%.
  EXPECT_LT(spread.Percent, 10.0);
  Backend->Answers = {IDYES};
  vPress(Form->Button_Settings_SelfTest);

  ASSERT_FALSE(Backend->Boxes.empty());
  EXPECT_EQ(Backend->Boxes[0].Caption, SELF_TEST_CAPTION);
  EXPECT_EQ(Backend->Boxes[0].Buttons(), MB_YESNO);
  EXPECT_EQ(Backend->Boxes[0].Icon(), MB_ICONINFORMATION);
  ASSERT_EQ(Backend->Boxes.size(), spread.Shown ? 2u : 1u) << "only the question and the spread verdict";
  if (spread.Shown) {
    EXPECT_EQ(Backend->Boxes[1].Text, spread.Text) << "spread " << spread.Percent << "%";
    EXPECT_EQ(Backend->Boxes[1].Icon(), MB_ICONWARNING);
    EXPECT_EQ(Backend->Boxes[1].Caption, SELF_TEST_CAPTION);
  }
  for (const auto& box : Backend->Boxes) {
    EXPECT_NE(box.Icon(), MB_ICONERROR) << box.Text;
    EXPECT_EQ(box.Text.find("Разница между напряжениями"), std::string::npos) << box.Text;
    EXPECT_EQ(box.Text.find("канал "), std::string::npos) << box.Text;
  }
  // The self-test only reads: the store and the button stay as they were.
  EXPECT_EQ(MeasurementStore.ReadIndex, CYCLE_CAPACITY - 1);
  EXPECT_TRUE(Form->Button_Settings_SelfTest->Enabled());
}

TEST_F(FullRunTest, SelfTestButtonFollowsHowTheLastRunEnded) {
  vOpen_On(DefaultSimScenario());
  auto stop_at = [this](int k) {
    return [this, k](int cycle) {
      if (cycle == k) Form->Button_Settings_Start_Stop->Click();
    };
  };

  EXPECT_EQ(iRun_With(stop_at(3)), 3);
  EXPECT_EQ(MeasurementStore.ReadIndex, 2);
  EXPECT_FALSE(Form->Button_Settings_SelfTest->Enabled()) << "a stopped run";
  EXPECT_EQ(Form->Label_Settings_ReadCounter->Caption(), "2");

  vTick(Form->CheckBox_Settings_BackGround);
  vPress(Form->Button_Settings_Start_Stop);
  EXPECT_EQ(MeasurementStore.ReadIndex, CYCLE_CAPACITY - 1);
  EXPECT_TRUE(Form->Button_Settings_SelfTest->Enabled()) << "a complete run";

  // Clearing keeps it; only the end of the next run decides again, even while that run goes on.
  vPress(Form->Button_Settings_Delete_Values);
  EXPECT_TRUE(Form->Button_Settings_SelfTest->Enabled());
  vTick(Form->CheckBox_Settings_BackGround);
  bool enabled_during_run = false;
  iRun_With([&](int cycle) {
    if (cycle == 1) enabled_during_run = Form->Button_Settings_SelfTest->Enabled();
    if (cycle == 2) Form->Button_Settings_Start_Stop->Click();
  });
  EXPECT_TRUE(enabled_during_run);
  EXPECT_EQ(MeasurementStore.ReadIndex, 1);
  EXPECT_FALSE(Form->Button_Settings_SelfTest->Enabled());
  EXPECT_EQ(iBeeps(Beeps, STOP_MS), 3);
  EXPECT_TRUE(Backend->Boxes.empty());
}

// --- A broken divider: the self-test names exactly its pairs and its channel --------------------

TEST_F(FullRunTest, BrokenDividerIsNamedByItsPairsAndChannel) {
  SimScenario broken = DefaultSimScenario();
  broken.Devices[0].Volts[12] = 2.5;  // 1.95 V on the ladder
  vOpen_On(broken);
  // The technician expects the ladder.
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    std::ostringstream volts;
    volts << dLadder_Volts(ch);
    vType(Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch)), volts.str());
  }
  vTick(Form->CheckBox_Settings_BackGround);
  vPress(Form->Button_Settings_Start_Stop);
  vExpect_Complete_Run();

  const SpreadVerdict spread = SpreadVerdictOfStore();
  ASSERT_TRUE(spread.Shown);
  EXPECT_EQ(spread.Icon, MB_ICONERROR) << "a 0.7 V step beside 0.15 V ones";
  Backend->Answers = {IDYES};
  vPress(Form->Button_Settings_SelfTest);

  struct Expected {
    unsigned Icon;
    std::string Text;
  };
  // 0.7 V and 0.4 V steps, and 0.55 V away from the expected voltage, rounded to whole volts.
  const std::vector<Expected> expected = {
      {spread.Icon, spread.Text},
      {MB_ICONERROR, "Разница между напряжениями каналов неисправна (1В, №11-12)."},
      {MB_ICONERROR, "Разница между напряжениями каналов неисправна (0В, №12-13)."},
      {MB_ICONWARNING, "Разброс напряжений в рамках канала больше ±0.0287В (1В, канал 12)."},
  };
  ASSERT_EQ(Backend->Boxes.size(), 1 + expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& box = Backend->Boxes[i + 1];
    EXPECT_EQ(box.Text, expected[i].Text);
    EXPECT_EQ(box.Icon(), expected[i].Icon) << box.Text;
    EXPECT_EQ(box.Buttons(), MB_OK) << box.Text;
    EXPECT_EQ(box.Caption, SELF_TEST_CAPTION);
  }
}

TEST_F(FullRunTest, SelfTestAnsweredNoShowsNothingMore) {
  SimScenario broken = DefaultSimScenario();
  broken.Devices[0].Volts[12] = 2.5;
  vOpen_On(broken);
  vTick(Form->CheckBox_Settings_BackGround);
  vPress(Form->Button_Settings_Start_Stop);
  Backend->Answers = {IDNO};
  vPress(Form->Button_Settings_SelfTest);
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, SELF_TEST_CAPTION);
}

// --- The window closed in the middle of a run -----------------------------------------------------

// What the technician does at message processing number `cycle` (1 = the first cycle, index 0).
struct CloseScript {
  const char* Name;
  int ClearAt;  // "Очистить все" pressed; 0: never
  int StopAt;   // "СТОП" pressed; 0: never
  int CloseAt;  // the window closed
  int32_t ReadIndexAfter;
};

class CloseDuringRunTest : public FullRunTest, public ::testing::WithParamInterface<CloseScript> {};

TEST_P(CloseDuringRunTest, RunEndsOnceSettingsSavedWindowReleased) {
  const CloseScript& script = GetParam();
  vOpen_On(DefaultSimScenario());
  vType(*Form->Edit_Settings_Tolerance_Inputs, "0.25");
  vType(*Form->Edit_Settings_Board_Frequency, "50000");

  bool run_active_at_close = true;
  const int cycles = iRun_With([&](int cycle) {
    if (cycle == script.ClearAt) vPress(Form->Button_Settings_Delete_Values);
    if (cycle == script.StopAt) vPress(Form->Button_Settings_Start_Stop);
    if (cycle == script.CloseAt) {
      run_active_at_close = MeasurementStore.RunActive;
      Form->Close();
    }
  });

  EXPECT_EQ(cycles, script.CloseAt) << "no cycle after the close";
  if (script.ClearAt > 0) {
    EXPECT_FALSE(run_active_at_close) << "the clearing left the run without RunActive";
  }
  EXPECT_EQ(iBeeps(Beeps, STOP_MS), 1) << "the run stopped exactly once";
  EXPECT_EQ(iBeeps(Beeps, ALARM_MS), 0);
  EXPECT_TRUE(Backend->Boxes.empty());
  EXPECT_TRUE(Backend->Exceptions.empty());
  EXPECT_EQ(MeasurementStore.ReadIndex, script.ReadIndexAfter);
  EXPECT_TRUE(MeasurementStore.StopRequested);
  EXPECT_FALSE(MeasurementStore.RunActive);
  EXPECT_FALSE(Board->IsOpen(0));

  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_EQ(Form->Button_Settings_Start_Stop, nullptr);
  EXPECT_EQ(Form->SettingsIni, nullptr);

  // Saved with what the window held at the close.
  const std::string saved = sFile_Text(SettingsPath());
  EXPECT_NE(saved.find("Edit_Settings_Tolerance_Inputs=0.25\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Edit_Settings_Board_Frequency=50000\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("CheckBox_Progress_Read=1\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("CheckBox_Settings_BackGround=0\n"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(Scripts, CloseDuringRunTest,
                         ::testing::Values(CloseScript{"AtTheFirstCycle", 0, 0, 1, 0},
                                           CloseScript{"AtCycle40", 0, 0, 40, 39},
                                           CloseScript{"AfterClearingEarlier", 3, 0, 6, 3},
                                           CloseScript{"RightAfterClearingInOneCycle", 4, 0, 4, 0},
                                           CloseScript{"RightAfterStopInOneCycle", 0, 5, 5, 4}),
                         [](const ::testing::TestParamInfo<CloseScript>& info) {
                           return std::string(info.param.Name);
                         });

// --- An alarm stops the run -----------------------------------------------------------------------

struct DropCase {
  const char* Name;
  const char* Account5;  // the expected voltage typed for channel 5; none: left as it was
  int AlarmBeeps;
  bool SpreadRed;
};

class DropAlarmTest : public FullRunTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropAlarmTest, ChannelBelowItsNeighbourStopsTheRunAtCycleZero) {
  const DropCase& c = GetParam();
  SimScenario drop = DefaultSimScenario();
  drop.Devices[0].Volts[5] = drop.Devices[0].Volts[4] - 0.2;  // 0.55 V under 0.75 V
  drop.Devices[0].Noise = 0;
  vOpen_On(drop);
  ASSERT_TRUE(Form->CheckBox_Settings_Stop->Checked());
  ASSERT_EQ(Form->Edit_Settings_Tolerance_Inputs->Text(), "0.17");
  vTick(&Get<TCheckBox>("CheckBox_Stop_Channel5"));
  if (c.Account5) vType(Get<TEdit>("Edit_Accounts_Channel5"), c.Account5);

  const int cycles = iRun_With([](int) {});

  EXPECT_EQ(cycles, 1) << "the alarming cycle still processes its messages, then the loop ends";
  EXPECT_EQ(MeasurementStore.ReadIndex, 0);
  std::vector<BeepCall> expected_beeps = {{ALARM_HZ, INDICATOR_MS}};  // "Получение данных" ticked
  for (int i = 0; i < c.AlarmBeeps; ++i) expected_beeps.push_back({ALARM_HZ, ALARM_MS});
  expected_beeps.push_back({ALARM_HZ, STOP_MS});
  expected_beeps.push_back({2000, 100});  // the sound box's tone: a value left its tolerance
  EXPECT_EQ(Beeps, expected_beeps);
  vExpect_Idle_After_Run();
  EXPECT_FALSE(Form->Button_Settings_SelfTest->Enabled());
  EXPECT_TRUE(Backend->Boxes.empty());
  EXPECT_EQ(Form->Edit_Settings_Board_Frequency->Text(), "100000");
  EXPECT_EQ(Form->Label_Settings_ReadCounter->Caption(), "0");

  EXPECT_EQ(Form->Edit_Settings_Tolerance_Inputs->Color(), clRed);
  EXPECT_EQ(Get<TLabel>("Label_Inputs_Channel4").Color(), clRed);
  EXPECT_EQ(Get<TLabel>("Label_Inputs_Channel5").Color(), clRed);
  EXPECT_EQ(Get<TLabel>("Label_Inputs_Channel6").Color(), clBtnFace) << "channel 6 is not judged";
  EXPECT_EQ(Get<TLabel>("Label_Deltas_Channel5").Color(), c.SpreadRed ? clRed : clBtnFace);
  EXPECT_EQ(Get<TLabel>("Label_Delta_Averages_Channel5").Color(), clBtnFace) << "not before cycle 11";

  // The next run clears the labels' marks; the tolerance edit stays red.
  vTick(&Get<TCheckBox>("CheckBox_Stop_Channel5"));
  iRun_With([this](int cycle) {
    if (cycle == 2) Form->Button_Settings_Start_Stop->Click();
  });
  EXPECT_EQ(MeasurementStore.ReadIndex, 1);
  EXPECT_EQ(Get<TLabel>("Label_Inputs_Channel4").Color(), clBtnFace);
  EXPECT_EQ(Get<TLabel>("Label_Inputs_Channel5").Color(), clBtnFace);
  EXPECT_EQ(Form->Edit_Settings_Tolerance_Inputs->Color(), clRed);
}

INSTANTIATE_TEST_SUITE_P(Accounts, DropAlarmTest,
                         ::testing::Values(DropCase{"OnlyTheDropIsOut", "0.55", 1, false},
                                           DropCase{"SpreadOutToo", nullptr, 2, true}),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                           return std::string(info.param.Name);
                         });

// --- Overlong cycles --------------------------------------------------------------------------------

// Each scan takes two reads of 150 ms: a cycle lasts 300 ms, slower than the 10 Hz asked for.
SimScenario SlowScanScenario() {
  SimScenario slow = DefaultSimScenario();
  slow.Devices[0].ScanMicroseconds = 150000;
  return slow;
}

TEST_F(FullRunTest, OverlongCyclesOfACompleteRunAreReportedWithTheAchievedRate) {
  vOpen_On(SlowScanScenario());
  vType(*Form->Edit_Settings_Board_Frequency, "10");
  vTick(Form->CheckBox_Settings_BackGround);

  std::string rate_shown_at_box;
  size_t beeps_at_box = 0;
  Backend->OnMessageBox = [&](const THeadlessBackend::Box&) {
    rate_shown_at_box = Form->Edit_Settings_Board_Frequency->Text();
    beeps_at_box = Beeps.size();
  };
  vPress(Form->Button_Settings_Start_Stop);

  ASSERT_EQ(Backend->Boxes.size(), 1u);
  const auto& box = Backend->Boxes[0];
  EXPECT_EQ(box.Caption, "Уведомление");
  EXPECT_EQ(box.Text, std::string(RATE_LOWERED_TEXT) + "3Гц.");
  EXPECT_EQ(box.Icon(), MB_ICONWARNING);
  EXPECT_EQ(box.Buttons(), MB_OK);
  EXPECT_EQ(rate_shown_at_box, "3");
  ASSERT_GE(beeps_at_box, 1u);
  EXPECT_EQ(Beeps[beeps_at_box - 1], (BeepCall{ALARM_HZ, STOP_MS})) << "the stop beeps before it tells";

  EXPECT_EQ(Form->Edit_Settings_Board_Frequency->Text(), "10") << "the requested rate is shown again";
  EXPECT_EQ(Form->Edit_Settings_Board_Frequency->Tag(), 10);
  EXPECT_EQ(MeasurementStore.SampleRateHz, 10);
  EXPECT_EQ(MeasurementStore.ReadIndex, CYCLE_CAPACITY - 1);
  EXPECT_TRUE(Form->Button_Settings_SelfTest->Enabled());
  EXPECT_EQ(iBeeps(Beeps, STOP_MS), 1);
  vExpect_Idle_After_Run();
}

// The edit shows the rate of the latest overlong cycle; the cycle the stop came in leaves it.
TEST_F(FullRunTest, ShownRateFollowsTheLatestOverlongCycle) {
  vOpen_On(SlowScanScenario());
  vType(*Form->Edit_Settings_Board_Frequency, "10");

  std::vector<std::string> shown;
  const int cycles = iRun_With([&](int cycle) {
    shown.push_back(Form->Edit_Settings_Board_Frequency->Text());
    if (cycle == 2) Board->Device(0).ScanMicroseconds = 100000;  // from the next cycle: 200 ms
    if (cycle == 4) {
      Clock.Elapse(300000);  // a slow stop: this cycle would show 1 Hz, and must not
      Form->Button_Settings_Start_Stop->Click();
    }
  });
  EXPECT_EQ(cycles, 4);
  EXPECT_EQ(shown, (std::vector<std::string>{"10", "3", "3", "4"}));
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Text, std::string(RATE_LOWERED_TEXT) + "4Гц.");
  EXPECT_EQ(Form->Edit_Settings_Board_Frequency->Text(), "10");
  EXPECT_EQ(MeasurementStore.SampleRateHz, 10);
  vExpect_Idle_After_Run();
}

// --- The sound box: one tone at the end of a run in which a value left its tolerance ----------

struct SoundCase {
  const char* Name;
  bool Sound;  // "Звук при выходе разброса за допуск"
  bool Stop;   // "Стоп при выходе за допуск"
  bool Background;
  bool Fault;  // channel 5 reads 0.2 V under channel 4, judged
  const char* Period;
  const char* Gamma;
  std::vector<BeepCall> Tail;  // what sounds after the stop beep
};

class SoundBoxTest : public FullRunTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundBoxTest, EndOfRunToneFollowsTheBoxAndTheFindings) {
  const SoundCase& c = GetParam();
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].Noise = 0;
  if (c.Fault) scenario.Devices[0].Volts[5] = scenario.Devices[0].Volts[4] - 0.2;
  vOpen_On(scenario);
  vType(Get<TEdit>("Edit_Accounts_Channel5"), "0.9");  // the ladder's value: only a fault is out
  vTick(&Get<TCheckBox>("CheckBox_Stop_Channel5"));
  if (Form->CheckBox_Settings_Stop->Checked() != c.Stop) vTick(Form->CheckBox_Settings_Stop);
  if (Form->CheckBox_Settings_BackGround->Checked() != c.Background)
    vTick(Form->CheckBox_Settings_BackGround);
  vType(*Form->Edit_Settings_Sound_Period, c.Period);
  vType(*Form->Edit_Settings_Sound_Gamma, c.Gamma);
  if (Form->CheckBox_Settings_Sound->Checked() != c.Sound) vTick(Form->CheckBox_Settings_Sound);
  Beeps.clear();

  iRun_With([this](int cycle) {
    if (cycle == 3) Form->Button_Settings_Start_Stop->Click();
  });

  auto stop = std::find(Beeps.begin(), Beeps.end(), BeepCall{ALARM_HZ, STOP_MS});
  ASSERT_NE(stop, Beeps.end());
  EXPECT_EQ(std::vector<BeepCall>(stop + 1, Beeps.end()), c.Tail);
  EXPECT_EQ(iBeeps(Beeps, STOP_MS), 1);

  // The next run starts clean: no finding, no tone.
  if (c.Fault && c.Sound) {
    if (c.Background) vTick(Form->CheckBox_Settings_BackGround);
    vTick(&Get<TCheckBox>("CheckBox_Stop_Channel5"));
    Beeps.clear();
    iRun_With([this](int cycle) {
      if (cycle == 2) Form->Button_Settings_Start_Stop->Click();
    });
    ASSERT_FALSE(Beeps.empty());
    EXPECT_EQ(Beeps.back(), (BeepCall{ALARM_HZ, STOP_MS}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundBoxTest,
    ::testing::Values(
        SoundCase{"FaultWithStopOff", true, false, false, true, "300", "1500", {{1500, 300}}},
        SoundCase{"FaultWithStopOn", true, true, false, true, "100", "2000", {{2000, 100}}},
        SoundCase{"FaultInTheBackground", true, false, true, true, "250", "880.5", {{880, 250}}},
        SoundCase{"BoxClear", false, false, false, true, "300", "1500", {}},
        SoundCase{"NoFault", true, false, false, false, "300", "1500", {}},
        SoundCase{"OverlongToneIsCut", true, false, false, true, "600000", "1000", {{1000, 5000}}},
        SoundCase{"NegativePitchIsSilentForItsLength", true, false, false, true, "100", "-5", {{0, 100}}}),
    [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.Name); });

}  // namespace
