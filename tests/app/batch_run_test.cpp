// The batch mode in the program's own process: its JSON holds exactly the grid's figures of the
// same scenario run in the window, and its exit statuses follow the verdict.
#include "app/batch/batch_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "app/archive_station.h"
#include "app/settings_file.h"
#include "platform/archive/sql_connection.h"
#include "records/run_json.h"
#include "records/run_record.h"
#include "support/app_fixture.h"

namespace {

class BatchRun : public AppFixture {
 protected:
  // Every channel judged against the ladder, in the background, as a station sets it up once.
  void vStation_Settings() {
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      std::ostringstream volts;
      volts << 0.15 * (ch + 1);
      Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch)).UserEdit(volts.str(), static_cast<int>(volts.str().size()));
    }
    Form->Button_Settings_Change_Stops->Click();
    Form->CheckBox_Settings_BackGround->Toggle();
    vSettings_Save(Form, *Form->SettingsIni);
  }

  // The batch run on the same settings file and a fresh copy of the scenario, with the fixture's
  // own window set aside meanwhile.
  int iBatch(const SimScenario& scenario, std::string& out) {
    InstallScenario(scenario);
    std::memset(&MeasurementStore, 0, sizeof MeasurementStore);
    vEvaluation_Cache_Reset();
    vBoard_Globals_Reset();
    TApplication* window_application = Application;
    TForm* window = Form_Main;
    CommandLine line;
    line.Batch = true;
    line.Json = true;
    line.SettingsFile = SettingsPath().string();
    line.OutFolder = (Folder / "batch").string();
    line.Serial = "SN-7";
    std::ostringstream json, err;
    const int status = iBatch_Run(line, json, err);
    Err = err.str();
    Application = window_application;
    Form_Main = window;
    vSettings_Set_File("");
    out = json.str();
    return status;
  }
  std::string Err;  // the last batch run's standard error
};

TEST_F(BatchRun, JsonHoldsTheGridsFiguresOfTheSameScenarioInTheWindow) {
  const SimScenario scenario = DefaultSimScenario();
  InstallScenario(scenario);
  RunStage2();
  vStation_Settings();
  Form->Button_Settings_Start_Stop->Click();
  ASSERT_EQ(MeasurementStore.ReadIndex, CYCLE_CAPACITY - 1);
  std::vector<std::string> averages, spreads;
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    averages.push_back(Get<TLabel>("Label_Input_Averages_Channel" + std::to_string(ch)).Caption());
    spreads.push_back(Get<TLabel>("Label_Deltas_Channel" + std::to_string(ch)).Caption());
  }

  std::string out;
  ASSERT_EQ(iBatch(scenario, out), BATCH_PASSED) << "the simulated healthy board passes on its figures";
  const nlohmann::json result = nlohmann::json::parse(out);
  EXPECT_EQ(result["verdict"], "ИМИТАЦИЯ");
  EXPECT_EQ(result["judgement"], "ГОДЕН");
  EXPECT_EQ(result["serial"], "SN-7");
  ASSERT_EQ(result["channels"].size(), static_cast<size_t>(CHANNEL_COUNT));
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const nlohmann::json& c = result["channels"][static_cast<size_t>(ch)];
    // The grid shows the float widened to 15 digits: read back, it is the same float.
    EXPECT_EQ(c["average"].get<float>(), static_cast<float>(std::stod(averages[static_cast<size_t>(ch)]))) << ch;
    EXPECT_EQ(c["spread_max"].get<float>(), static_cast<float>(std::stod(spreads[static_cast<size_t>(ch)]))) << ch;
  }
}

TEST_F(BatchRun, ABrokenDividerFailsWithItsChannelNamed) {
  RunStage2();
  vStation_Settings();
  SimScenario broken = DefaultSimScenario();
  broken.Devices[0].Volts[12] = 2.5;
  std::string out;
  ASSERT_EQ(iBatch(broken, out), BATCH_FAILED);
  const nlohmann::json result = nlohmann::json::parse(out);
  bool named = false;
  for (const auto& reason : result["reasons"]) named = named || reason.get<std::string>().starts_with("Канал 12:");
  EXPECT_TRUE(named) << result["reasons"];
}

// Serials a person or a script may type come back exactly, whatever they hold.
TEST_F(BatchRun, HostileSerialsComeBackExactlyFromTheJson) {
  RunStage2();
  vStation_Settings();
  Form->Button_Settings_Start_Stop->Click();
  ASSERT_TRUE(RunRecord.Result.has_value());
  for (const std::string& serial : {std::string("'); DROP TABLE runs; --"), std::string("a\"b\\c\nd\te\x01"),
                                    std::string(10000, 'S'), std::string("Заводской №5")}) {
    RunResult result = *RunRecord.Result;
    result.Serial = serial;
    result.Operator = serial;
    const nlohmann::json parsed = nlohmann::json::parse(sRun_Json(result));
    EXPECT_EQ(parsed["serial"].get<std::string>(), serial);
    EXPECT_EQ(parsed["operator"].get<std::string>(), serial);
  }
}

// An archive that takes no entry: the run's other outputs are written, and the script hears of
// the missing entry by the exit status.
TEST_F(BatchRun, AnArchiveThatCannotBeWrittenEndsTheRunWithStatus4) {
  RunStage2();
  vStation_Settings();
  const std::string path = (Folder / "refusing.sqlite3").string();
  std::string error;
  ASSERT_TRUE(OpenArchive(path, "", error)) << error;
  {
    auto connection = ArchiveConnection::OpenSqlite(path, 1000, error);
    ASSERT_TRUE(connection) << error;
    ASSERT_TRUE(connection->Exec("CREATE TRIGGER refuse BEFORE INSERT ON archive_entries "
                                 "BEGIN SELECT RAISE(ABORT, 'no entries here'); END", {}, error)) << error;
  }
  vArchive_Set_Option(path);
  std::string out;
  const int status = iBatch(DefaultSimScenario(), out);
  vArchive_Set_Option("");
  EXPECT_EQ(status, BATCH_OUTPUT);
  EXPECT_NE(Err.find("не внесен в архив"), std::string::npos) << Err;
  EXPECT_NE(Err.find(path), std::string::npos) << Err;
  const nlohmann::json result = nlohmann::json::parse(out);
  for (const auto& file : result["files"]) EXPECT_TRUE(std::filesystem::exists(file.get<std::string>())) << file;
}

}  // namespace
