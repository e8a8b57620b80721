// The batch mode in the program's own process: its JSON holds exactly the grid's figures of the
// same scenario run in the window, and its exit statuses follow the verdict.
#include "app/batch/batch_run.h"
#include "records/sinks/record_sinks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/archive_station.h"
#include "app/batch/batch_texts.h"
#include "app/settings_file.h"
#include "platform/archive/sql_connection.h"
#include "platform/driver/comedi/comedi_board.h"
#include "records/run_json.h"
#include "records/run_record.h"
#include "support/app_fixture.h"
#include "support/batch_beside_window.h"
#include "support/fake_comedi.h"

namespace {

class BatchRun : public AppFixture {
 protected:
  // Every channel judged against the ladder, in the background, as a station sets it up once.
  void vStation_Settings() {
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      std::ostringstream volts;
      volts << 0.15 * (ch + 1);
      Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch))
          .UserEdit(volts.str(), static_cast<int>(volts.str().size()));
    }
    Form->Button_Settings_Change_Stops->Click();
    Form->CheckBox_Settings_BackGround->Toggle();
    vSettings_Save(Form, *Form->SettingsIni);
  }

  // The batch run on the same settings file and a fresh copy of the scenario, with the fixture's
  // own window set aside meanwhile.
  int iBatch(const SimScenario& scenario, std::string& out) {
    return iBatch_On([&] { InstallScenario(scenario); }, "", out);
  }

  // The same on the device library `install` puts in place, testing the board `--board` names.
  int iBatch_On(const std::function<void()>& install, const std::string& board, std::string& out) {
    install();
    CommandLine line;
    line.Batch = true;
    line.Json = true;
    line.SettingsFile = SettingsPath().string();
    line.OutFolder = (Folder / "batch").string();
    line.Serial = "SN-7";
    line.Board = board;
    std::ostringstream json, err;
    const int status = iBatch_Beside_Window(line, json, err);
    Err = err.str();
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
    EXPECT_EQ(c["average"].get<float>(), static_cast<float>(std::stod(averages[static_cast<size_t>(ch)])))
        << ch;
    EXPECT_EQ(c["spread_max"].get<float>(), static_cast<float>(std::stod(spreads[static_cast<size_t>(ch)])))
        << ch;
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
  for (const auto& reason : result["reasons"])
    named = named || reason.get<std::string>().starts_with("Канал 12:");
  EXPECT_TRUE(named) << result["reasons"];
}

struct ChosenBoardCase {
  const char* Name;
  bool Comedi;
  int Boards;
  int Chosen;  // --board N
  const char* BoardName;
  const char* DeviceFile;  // empty: none
};

// With several boards, --board N names board N in every output, though discovery ended on the last.
TEST_F(BatchRun, TheBoardNamedByItsNumberIsTheBoardInEveryOutput) {
  RunStage2();
  vStation_Settings();
  const ChosenBoardCase cases[] = {
      {"first of two simulated", false, 2, 0, "PCI-1713 BoardID=0", ""},
      {"third of four simulated", false, 4, 2, "PCI-1713 BoardID=2", ""},
      {"second of four comedi", true, 4, 1, "pci1713 (/dev/comedi1)", "/dev/comedi1"},
      {"first of four comedi", true, 4, 0, "pci1713 (/dev/comedi0)", "/dev/comedi0"},
  };
  for (const ChosenBoardCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeComedi fake;
    SimScenario boards;
    for (int n = 0; n < c.Boards; ++n) {
      fake.Devices[static_cast<size_t>(n)] = FakeComediDevice{};
      boards.Devices.push_back(DefaultSimDevice(static_cast<uint32_t>(n)));
    }
    const auto install = [&] {
      if (c.Comedi) {
        Board = nullptr;
        SetDriverBackend(std::make_unique<ComediBoard>(FakeComediCalls(fake)));
      } else {
        InstallScenario(boards);
      }
    };
    std::string out;
    const size_t reports = Views->Reports.size();
    const int status = iBatch_On(install, std::to_string(c.Chosen), out);
    SetDriverBackend(nullptr);  // the comedi board goes before its fake
    ASSERT_TRUE(status == BATCH_PASSED || status == BATCH_FAILED) << status;
    const nlohmann::json result = nlohmann::json::parse(out);
    EXPECT_EQ(result["identity"]["board"], c.BoardName);
    EXPECT_EQ(result["identity"]["device_number"], c.Chosen);
    if (*c.DeviceFile) {
      EXPECT_EQ(result["identity"]["device_file"], c.DeviceFile);
    } else {
      EXPECT_TRUE(result["identity"]["device_file"].is_null());
    }
    ASSERT_EQ(Views->Reports.size(), reports + 1) << "the report page of the batch run";
    bool named = false;
    for (const TReportFact& fact : Views->Reports.back().Facts)
      named = named || (fact.Label == "Устройство" && fact.Value == c.BoardName);
    EXPECT_TRUE(named) << "the report names the board tested";
    std::ifstream facts(result["files"][2].get<std::string>());
    std::stringstream text;
    text << facts.rdbuf();
    EXPECT_NE(text.str().find(c.BoardName), std::string::npos) << "the facts beside the summary name it";
    const std::string last = c.Comedi ? "pci1713 (/dev/comedi" + std::to_string(c.Boards - 1) + ")"
                                      : "PCI-1713 BoardID=" + std::to_string(c.Boards - 1);
    if (c.Chosen != c.Boards - 1) {
      EXPECT_EQ(text.str().find(last), std::string::npos) << "nor another board";
    }
  }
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
    ASSERT_TRUE(
        connection->Exec("CREATE TRIGGER refuse BEFORE INSERT ON archive_entries "
                         "BEGIN SELECT RAISE(ABORT, 'no entries here'); END",
                         {}, error))
        << error;
  }
  vArchive_Set_Option(path);
  std::string out;
  const int status = iBatch(DefaultSimScenario(), out);
  vArchive_Set_Option("");
  EXPECT_EQ(status, BATCH_OUTPUT);
  EXPECT_NE(Err.find("не внесен в архив"), std::string::npos) << Err;
  EXPECT_NE(Err.find(path), std::string::npos) << Err;
  const nlohmann::json result = nlohmann::json::parse(out);
  for (const auto& file : result["files"])
    EXPECT_TRUE(std::filesystem::exists(file.get<std::string>())) << file;
}

// A serial or an operator that is not UTF-8 would not come back as typed: refused before the run,
// with status 2 and the reason.
TEST_F(BatchRun, ASerialOrOperatorThatIsNotUtf8IsRefused) {
  struct TextCase {
    const char* Serial;
    const char* Operator;
    const char* Named;  // nullptr: accepted
  };
  const TextCase cases[] = {
      {"SN-\xFF", "", "--serial"},      {"SN-1", "Иван\xD0", "--operator"},
      {"\xC0\xAF", "", "--serial"},      // an overlong "/"
      {"\xED\xA0\x80", "", "--serial"},  // a surrogate
      {"ПЛ-0007", "Иванов", nullptr},
  };
  for (const TextCase& c : cases) {
    CommandLine line;
    line.Batch = true;
    line.Serial = c.Serial;
    line.Operator = c.Operator;
    std::ostringstream err;
    EXPECT_EQ(bBatch_Texts_Valid(line, err), c.Named == nullptr) << c.Serial;
    if (c.Named) {
      EXPECT_NE(err.str().find(c.Named), std::string::npos) << err.str();
    }
  }
  RunStage2();
  vStation_Settings();
  InstallScenario(DefaultSimScenario());
  CommandLine line;
  line.Batch = true;
  line.OutFolder = (Folder / "refused").string();
  line.Serial = "SN-\xFF";
  std::ostringstream out, err;
  TApplication* window_application = Application;
  TForm* window = Form_Main;
  EXPECT_EQ(iBatch_Run(line, out, err), BATCH_USAGE);
  Application = window_application;
  Form_Main = window;
  EXPECT_NE(err.str().find("не текст в кодировке UTF-8"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(Folder / "refused")) << "refused before anything is written";
}

// A data CSV that cannot be written (a file-size limit stands for a full disk): exit 4, and the
// JSON lists only the files that are there.
TEST_F(BatchRun, AnOutputThatCannotBeWrittenExitsFourAndIsLeftOutOfTheList) {
  RunStage2();
  vStation_Settings();
  const std::filesystem::path json_path = Folder / "stdout.json";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{1 << 20, 1 << 20};  // the data CSV of 32000 cycles is some 30 MB
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string out;
    const int status = iBatch(DefaultSimScenario(), out);
    std::ofstream(json_path) << out;
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), BATCH_OUTPUT);
  std::ifstream in(json_path);
  const nlohmann::json result = nlohmann::json::parse(in);
  const std::vector<std::string> files = result["files"].get<std::vector<std::string>>();
  ASSERT_EQ(files.size(), Record_Sinks().size() - 1) << result["files"];
  for (const std::string& path : files) {
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_FALSE(path.ends_with(".csv") && !path.ends_with(".summary.csv") && !path.ends_with(".facts.csv"))
        << "the data CSV is not there: " << path;
  }
  size_t there = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder / "batch")) {
    ++there;
    EXPECT_NE(std::find(files.begin(), files.end(), entry.path().string()), files.end()) << entry.path();
  }
  EXPECT_EQ(there, files.size()) << "no half-written data CSV or temporary file is left";
}

}  // namespace
