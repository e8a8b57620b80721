// A close asked while a box is open or a handler runs, a request to end from outside the window
// (what a termination signal does), and a board whose open fails at the start of a run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/app_fixture.h"

namespace {

std::string sFile_Text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool bContains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const char* const kNoticeCaption = "Уведомление";

class CloseRequestTest : public AppFixture {
 protected:
  // One board whose every scan takes 100 us: at 100000 Hz each cycle lowers the shown rate.
  void SlowBoard() {
    SimScenario slow = DefaultSimScenario();
    slow.Devices[0].ScanMicroseconds = 100;
    InstallScenario(slow);
  }

  // The window on screen, as the message loop shows it, and its deferred start-up stage.
  void OpenWindow() {
    Form->Show();
    RunStage2();
  }

  // Runs the action inside the message processing of the (n)-th cycle.
  void AtProcessing(int n, std::function<void()> action) {
    Backend->OnProcessMessages = [this, n, action] {
      if (++Processings == n) action();
    };
  }

  int Processings = 0;
};

// ---- the end requested while a box is open

struct BoxCase {
  const char* Name;
  bool FirstRequestInTheRun;  // Ctrl+C during the run, then again while the run stops
};

class EndDuringTheNotice : public CloseRequestTest, public ::testing::WithParamInterface<BoxCase> {};

// СТОП at a rate the board cannot keep: the notice about the lowered rate is open when the
// request arrives. The close waits until the box is answered and the stop has put the requested
// rate back, so that is what Settings.ini keeps; no released control is touched (ASan).
TEST_P(EndDuringTheNotice, WaitsForTheBoxAndTheStopThenClosesAndSavesTheRequestedRate) {
  SlowBoard();
  OpenWindow();
  ASSERT_TRUE(Backend->Boxes.empty());
  const BoxCase& c = GetParam();
  AtProcessing(5, [this, c] {
    if (c.FirstRequestInTheRun) {
      Application->RequestEnd();
    } else {
      Form->Button_Settings_Start_Stop->Click();
    }
  });
  int requests_in_box = 0;
  std::string rate_in_box;
  Backend->OnMessageBox = [&](const THeadlessBackend::Box& box) {
    if (box.Caption != kNoticeCaption) return;
    rate_in_box = Form->Edit_Settings_Board_Frequency->Text();
    ++requests_in_box;
    Application->RequestEnd();
    EXPECT_EQ(Form->ComponentCount(), 430) << "nothing is released while the box is open";
  };
  testing::internal::CaptureStderr();
  Form->Button_Settings_Start_Stop->Click();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 5);
  if (c.FirstRequestInTheRun) {
    // Requested from outside before the stop: the notice waits for nobody and goes to stderr.
    EXPECT_TRUE(Backend->Boxes.empty());
    EXPECT_TRUE(err.starts_with("Уведомление: Из-за потерь времени на элементах интерфейса")) << err;
    EXPECT_TRUE(err.ends_with("Гц.\n")) << err;
    EXPECT_FALSE(bContains(err, "~100000Гц.")) << "the notice named a lowered rate";
  } else {
    ASSERT_EQ(Backend->Boxes.size(), 1u);
    EXPECT_EQ(Backend->Boxes[0].Caption, kNoticeCaption);
    EXPECT_EQ(requests_in_box, 1);
    EXPECT_NE(rate_in_box, "100000") << "the box named a lowered rate";
    EXPECT_EQ(err, "");
  }
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_EQ(Form->SettingsIni, nullptr);
  EXPECT_FALSE(Board->IsOpen(0));
  const std::string saved = sFile_Text(SettingsPath());
  EXPECT_TRUE(bContains(saved, "Edit_Settings_Board_Frequency=100000\n")) << saved;
  EXPECT_TRUE(Backend->Exceptions.empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, EndDuringTheNotice,
                         ::testing::Values(BoxCase{"AfterStop", false}, BoxCase{"DuringTheRun", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A driver's message during discovery: the close waits until discovery has finished, then goes
// the ordinary way.
TEST_F(CloseRequestTest, EndDuringADiscoveryMessageClosesOnceDiscoveryIsDone) {
  SimScenario two = DefaultSimScenario();
  two.Devices.push_back(DefaultSimDevice(1));
  two.Devices[0].OpenStatus = DRIVER_BOARD_NOT_PRESENT;
  InstallScenario(two);
  int releases_seen_in_box = -1;
  Backend->OnMessageBox = [&](const THeadlessBackend::Box&) {
    Application->RequestEnd();
    releases_seen_in_box = 430 - Form->ComponentCount();
  };
  OpenWindow();

  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_TRUE(
      Backend->Boxes[0].Text.starts_with("Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №0"));
  EXPECT_EQ(releases_seen_in_box, 0);
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_OPEN), 2) << "discovery went on to the second board";
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_TRUE(bContains(sFile_Text(SettingsPath()), "Edit_Settings_Board_Frequency=100000\n"));
}

// The resolution question during creation: the window is not there yet, so the request ends
// the program as a refusal does, without writing Settings.ini.
class EndDuringCreation : public CloseRequestTest {
 public:
  EndDuringCreation() { CreateFormInSetUp = false; }
};

TEST_F(EndDuringCreation, EndDuringTheResolutionQuestionEndsTheProgram) {
  Backend->screen = {1024, 768};
  Backend->OnMessageBox = [&](const THeadlessBackend::Box&) { Application->RequestEnd(); };
  Backend->Answers = {IDYES};  // somebody still answers the box after the request
  CreateMainForm();
  EXPECT_TRUE(Application->Terminated());
  Application->Run();
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_GET_LIST), 0);
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
  EXPECT_EQ(Application->ExitCode(), 0);
}

// ---- the end requested when Settings.ini refuses the save

TEST_F(CloseRequestTest, RefusedSaveOnRequestedEndGoesToStandardErrorAndEndsWithCode1) {
  OpenWindow();
  std::filesystem::create_directory(SettingsPath());  // refuses every write, whoever runs the test
  testing::internal::CaptureStderr();
  Application->RequestEnd();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(err, "Unable to write to " + SettingsPath().string() + "\n");
  EXPECT_TRUE(Backend->Exceptions.empty()) << "no box waits for nobody";
  EXPECT_TRUE(Backend->Boxes.empty());
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 1);
}

TEST_F(CloseRequestTest, OperatorCloseRefusedThenRequestedEndEndsWithCode1) {
  OpenWindow();
  std::filesystem::create_directory(SettingsPath());
  Form->Close();  // the operator's own close: the window stays, the refusal is shown
  ASSERT_EQ(Backend->Exceptions.size(), 1u);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);

  testing::internal::CaptureStderr();
  Application->RequestEnd();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to write to " + SettingsPath().string() + "\n");
  EXPECT_EQ(Backend->Exceptions.size(), 1u);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 1);
}

// ---- a board that opened at discovery and fails at the start of the run

// Discovery opens board 0 and closes it (the good one), then opens board 1, which cannot be
// closed and stays open. At the run, board 0 no longer opens: its reads must fail on their own
// and never reach board 1 through the handle discovery left behind.
TEST_F(CloseRequestTest, FailedOpenAtRunStartReadsNoOtherBoard) {
  SimScenario two = DefaultSimScenario();
  two.Devices.push_back(DefaultSimDevice(1));
  two.Devices[0].OpenStatus = DRIVER_BOARD_NOT_PRESENT;
  two.Devices[0].OpenFailsFromCall = 2;
  two.Devices[1].CloseStatus = 5;
  InstallScenario(two);
  RunStage2();
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_TRUE(
      Backend->Boxes[0].Text.starts_with("Драйвер: ошибка функции DRV_DeviceClose при закрытии платы №1"));
  ASSERT_EQ(Form->ComboBox_Settings_Board_Number->Text(), "0");
  ASSERT_TRUE(Board->IsOpen(1)) << "discovery left board 1 open";
  Backend->Boxes.clear();
  Board->ResetCalls();

  Form->Button_Settings_Start_Stop->Click();

  ASSERT_EQ(Backend->Boxes.size(), 2u);
  EXPECT_EQ(
      Backend->Boxes[0].Text,
      "Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №0Плата отсутствует в разъеме, или "
      "неисправна, или не установлены драйверы в системе.  (PCI-1713 BoardID=1). Board missing from its "
      "slot or driver not installed. ");
  EXPECT_EQ(
      Backend->Boxes[1].Text,
      "Драйвер: ошибка функции DRV_MAIVoltageIn при считывании напряжения с платы №0 (PCI-1713 BoardID=1). "
      "Invalid device handle: the device is not open. ");
  EXPECT_EQ(DeviceHandle, -1);
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 1) << "the run ended at its first failed read";
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_BINARY_IN), 0);
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_CLOSE), 0) << "no board of this run to close";
  EXPECT_EQ(MeasurementStore.ReadIndex, 0);
  for (int ch : {0, 5, 31}) {
    EXPECT_EQ(MeasurementStore.InputSeries[ch][0], 0.0f) << ch;
    EXPECT_EQ(MeasurementStore.CodeSeries[ch][0], 0.0f) << ch;
    EXPECT_EQ(MeasurementStore.LastVoltages[ch], 0.0f) << ch;
  }
  EXPECT_EQ(Form->Button_Settings_Start_Stop->Caption(), "ПУСК");
  EXPECT_TRUE(Board->IsOpen(1));
}

}  // namespace
