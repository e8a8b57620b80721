// How a batch run ends: a termination signal stops it between two cycles, as "СТОП" would, so
// every output covers exactly the cycles stored; a read that fails late ends it with a result;
// a drop between two neighbouring channels fails the board.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>

#include "app/batch/batch_run.h"
#include "app/settings_file.h"
#include "measure/run_control.h"
#include "platform/driver/driver_status.h"
#include "platform/os/console.h"
#include "records/run_record.h"
#include "records/sinks/record_sinks.h"
#include "store/series_statistics.h"
#include "support/app_fixture.h"
#include "support/batch_beside_window.h"

namespace {

// The virtual clock that, at one scan of the run, does what a script or a person beside the
// station does meanwhile: sends SIGTERM (noted by the batch run's own handler while that read
// goes on), removes a folder.
class ScanActionClock : public VirtualClock {
 public:
  ScanActionClock() : VirtualClock(1000000000, 1000) {}
  using VirtualClock::ElapseOver;
  void ElapseOver(int64_t microseconds, void (*work)(void*), void* context) override {
    if (++scans_ == at_scan && action) action();
    VirtualClock::ElapseOver(microseconds, work, context);
  }
  int64_t at_scan = 0;
  std::function<void()> action;

 private:
  int64_t scans_ = 0;
};

// A standard output that takes nothing: closed, or a full disk.
class RefusingBuffer : public std::streambuf {
 protected:
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

class BatchEnd : public AppFixture {
 protected:
  void TearDown() override {
    vTermination_Request_Forget();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    AppFixture::TearDown();
  }

  // The station's settings: the channels given judged against the expected volts, the run in
  // the background.
  void vStation_Settings(const std::array<double, CHANNEL_COUNT>& expected, int first_judged,
                         int last_judged) {
    RunStage2();
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      std::ostringstream volts;
      volts << expected[static_cast<size_t>(ch)];
      Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch))
          .UserEdit(volts.str(), static_cast<int>(volts.str().size()));
      Get<TCheckBox>("CheckBox_Stop_Channel" + std::to_string(ch))
          .SetChecked(ch >= first_judged && ch <= last_judged);
    }
    Form->CheckBox_Settings_BackGround->Toggle();
    vSettings_Save(Form, *Form->SettingsIni);
  }

  // The batch run on that settings file and the scenario; its JSON parsed.
  int iBatch(const SimScenario& scenario, nlohmann::json& result) {
    std::ostringstream json;
    const int status = iBatch(scenario, json);
    result = json.str().empty() ? nlohmann::json() : nlohmann::json::parse(json.str());
    return status;
  }

  int iBatch(const SimScenario& scenario, std::ostream& json) {
    InstallScenario(scenario);
    CommandLine line;
    line.Batch = true;
    line.Json = true;
    line.SettingsFile = SettingsPath().string();
    line.OutFolder = (Folder / "batch").string();
    line.Serial = "SN-9";
    const int status = iBatch_Beside_Window(line, json, Err);
    return status;
  }

  static std::array<double, CHANNEL_COUNT> Ladder() {
    std::array<double, CHANNEL_COUNT> volts{};
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) volts[static_cast<size_t>(ch)] = 0.15 * (ch + 1);
    return volts;
  }

  std::ostringstream Err;
};

bool bReason_Starts(const nlohmann::json& result, const std::string& start) {
  for (const auto& reason : result["reasons"])
    if (reason.get<std::string>().starts_with(start)) return true;
  return false;
}

// SIGTERM during the read of cycle 300 (its two scans are 601 and 602): that cycle is stored and
// is the last. The grid's scale (the store's) is the one every output prints, and it agrees with
// the average printed beside it; the last readings are the cycle's own, the data file has a row
// for each cycle stored and nothing judges a cycle that was never read.
TEST_F(BatchEnd, ASignalStopsTheRunBetweenTwoCyclesAsStopWould) {
  ScanActionClock clock;
  SetPerformanceClock(&clock);
  vStation_Settings(Ladder(), 0, CHANNEL_COUNT - 1);
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].ScanMicroseconds = 1;
  clock.at_scan = 601;
  clock.action = [] { std::raise(SIGTERM); };
  nlohmann::json result;
  ASSERT_EQ(iBatch(scenario, result), BATCH_FAILED) << Err.str();
  SetPerformanceClock(&Clock);
  EXPECT_TRUE(result["interrupted"].get<bool>());
  ASSERT_EQ(result["cycles_stored"].get<int>(), 301) << "cycles 0 to 300";
  EXPECT_EQ(MeasurementStore.ReadIndex, 300);
  EXPECT_TRUE(bReason_Starts(result, "Прогон прерван сигналом завершения."));
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const nlohmann::json& c = result["channels"][static_cast<size_t>(ch)];
    const float scale = c["scale"].get<float>();
    EXPECT_EQ(scale, MeasurementStore.MultiplierAverages[ch]) << "the grid's scale, channel " << ch;
    EXPECT_EQ(scale, c["expected"].get<float>() / c["average"].get<float>()) << ch;
    EXPECT_EQ(c["last_input"].get<float>(), MeasurementStore.InputSeries[ch][300]) << ch;
    EXPECT_NE(c["last_input"].get<float>(), 0.0f) << ch;
    EXPECT_FALSE(c["failed"].get<bool>()) << ch;
  }
  // The data file: its header and one row per stored cycle.
  std::string data;
  for (const auto& file : result["files"])
    if (const std::string path = file.get<std::string>();
        path.ends_with(".csv") && !path.ends_with(".summary.csv") && !path.ends_with(".facts.csv"))
      data = path;
  ASSERT_FALSE(data.empty()) << result["files"];
  std::ifstream in(data);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines - 1, 301);
}

// A read failing at cycle 25000 after 25000 good ones: the run ends with its result, judged НЕ
// ГОДЕН with the driver's failure among its reasons, not as a board that never ran.
TEST_F(BatchEnd, AReadFailureLateInTheRunEndsWithAResult) {
  vStation_Settings(Ladder(), 0, CHANNEL_COUNT - 1);
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].VoltageStatus = DRIVER_INVALID_HANDLE;
  scenario.Devices[0].VoltageFailsFromCall = 25001;
  nlohmann::json result;
  ASSERT_EQ(iBatch(scenario, result), BATCH_FAILED) << Err.str();
  EXPECT_EQ(result["cycles_stored"].get<int>(), 25000);
  EXPECT_FALSE(result["interrupted"].get<bool>());
  EXPECT_TRUE(bReason_Starts(result, "Отказ при работе с платой: ")) << result["reasons"];
  EXPECT_TRUE(bReason_Starts(result, "Прогон не завершен: сохранено циклов 25000 из 32000."))
      << result["reasons"];
  for (const auto& c : result["channels"]) EXPECT_FALSE(c["failed"].get<bool>()) << c["index"];
}

// The board's only fault: channel 2 reads 0.2 V below channel 1 (and is expected there, so its
// spreads are small). With channels 1 to 3 judged the drop fails channel 2, and the board.
TEST_F(BatchEnd, AChannelDropOfPointTwoVoltsFailsTheBoard) {
  std::array<double, CHANNEL_COUNT> volts = Ladder();
  volts[2] = volts[1] - 0.2;
  vStation_Settings(volts, 1, 3);
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].Volts = volts;
  nlohmann::json result;
  ASSERT_EQ(iBatch(scenario, result), BATCH_FAILED) << Err.str();
  EXPECT_EQ(result["judgement"], "НЕ ГОДЕН");
  EXPECT_EQ(result["cycles_stored"].get<int>(), CYCLE_CAPACITY);
  EXPECT_TRUE(bReason_Starts(result, "Канал 2: вне допуска Uсчит.")) << result["reasons"];
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
    EXPECT_EQ(result["channels"][static_cast<size_t>(ch)]["failed"].get<bool>(), ch == 2) << ch;
}

// --json with a standard output that takes nothing: the outputs are written, and the status
// says the result did not reach the script.
TEST_F(BatchEnd, AJsonThatCannotBeWrittenEndsWithTheOutputStatus) {
  vStation_Settings(Ladder(), 0, CHANNEL_COUNT - 1);
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  EXPECT_EQ(iBatch(DefaultSimScenario(), out), BATCH_OUTPUT);
  EXPECT_NE(Err.str().find("не удалось вывести результат JSON"), std::string::npos) << Err.str();
}

// The output folder removed while the run goes on is made again for its files.
TEST_F(BatchEnd, AnOutputFolderRemovedDuringTheRunIsMadeAgain) {
  ScanActionClock clock;
  SetPerformanceClock(&clock);
  vStation_Settings(Ladder(), 0, CHANNEL_COUNT - 1);
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].ScanMicroseconds = 1;
  const std::filesystem::path out = Folder / "batch";
  clock.at_scan = 1001;
  bool removed = false;
  clock.action = [&] { removed = std::filesystem::remove_all(out) > 0; };
  nlohmann::json result;
  ASSERT_EQ(iBatch(scenario, result), BATCH_PASSED) << Err.str();
  SetPerformanceClock(&Clock);
  ASSERT_TRUE(removed) << "the folder was there at cycle 500 and went";
  ASSERT_EQ(result["files"].size(), Record_Sinks().size()) << Err.str();
  for (const auto& file : result["files"])
    EXPECT_TRUE(std::filesystem::exists(file.get<std::string>())) << file;
}

}  // namespace
