// What a batch run refuses before it opens the board: a settings file that does not read, an
// archive that cannot be right or does not open. A refusal costs no test and writes nothing; what
// is right (a bare settings name, a server that is away) runs.
#include "app/batch/batch_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/archive_station.h"
#include "app/settings_file.h"
#include "support/app_fixture.h"
#include "support/batch_beside_window.h"

namespace {

class BatchChecks : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    if (const char* saved = std::getenv("KIVMAR_ARCHIVE")) saved_archive_ = saved;
    unsetenv("KIVMAR_ARCHIVE");
    std::ofstream(Folder / "station.ini") << "[Settings_CheckBox]\nCheckBox_Settings_BackGround=1\n";
  }
  void TearDown() override {
    vArchive_Set_Option("");
    vSettings_Set_File("");
    if (saved_archive_) setenv("KIVMAR_ARCHIVE", saved_archive_->c_str(), 1);
    AppFixture::TearDown();
  }

  // The batch run as the program entry makes it, on a fresh copy of the scenario, with the
  // fixture's own window set aside meanwhile.
  int iBatch(const SimScenario& scenario, const std::function<void(CommandLine&)>& change) {
    InstallScenario(scenario);
    CommandLine line;
    line.Batch = true;
    line.Json = true;
    line.SettingsFile = (Folder / "station.ini").string();
    line.OutFolder = (Folder / "out").string();
    line.Serial = "SN-8";
    change(line);
    vArchive_Set_Option(line.ArchiveUrl);
    std::ostringstream json, err;
    const int status = iBatch_Beside_Window(line, json, err);
    Json = json.str();
    Err = err.str();
    return status;
  }

  // A run whose second read fails: a short run that still writes every output.
  static SimScenario ShortRun() {
    SimScenario scenario = DefaultSimScenario();
    scenario.Devices[0].VoltageStatus = 4122;
    scenario.Devices[0].VoltageFailsFromCall = 3;
    return scenario;
  }

  bool bOut_Empty() const {
    std::error_code ignored;
    return !std::filesystem::exists(Folder / "out") || std::filesystem::is_empty(Folder / "out", ignored);
  }

  std::string Json, Err;
  std::optional<std::string> saved_archive_;
};

TEST_F(BatchChecks, SettingsThatDoNotReadEndWithStatusTwoBeforeTheBoardIsOpened) {
  const std::filesystem::path big = Folder / "big.ini";
  std::ofstream(big) << "[Settings_CheckBox]\nCheckBox_Settings_BackGround=1\n";
  std::filesystem::resize_file(big, (16u << 20) + 1);  // sparse: costs no disk
  std::filesystem::create_directory(Folder / "folder.ini");
  ASSERT_EQ(mkfifo((Folder / "pipe.ini").c_str(), 0600), 0);
  struct Case {
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {(Folder / "missing.ini").string(), "\" не найден"},
      {big.string(), "\" не читается: файл больше 16 МБ"},
      {(Folder / "folder.ini").string(), "\" не читается: это папка, а не файл"},
      {(Folder / "pipe.ini").string(), "\" не читается: это не обычный файл"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(iBatch(DefaultSimScenario(), [&](CommandLine& line) { line.SettingsFile = c.file; }),
              BATCH_USAGE);
    EXPECT_NE(Err.find("Kivmar_ADC: файл настроек \"" + c.file + c.reason), std::string::npos) << Err;
    EXPECT_EQ(Board->TotalCalls(), 0) << "the board was reached";
    EXPECT_EQ(Json, "");
    EXPECT_TRUE(bOut_Empty());
  }
}

TEST_F(BatchChecks, AnArchiveThatCannotBeRightEndsWithStatusTwoBeforeTheBoardIsOpened) {
  ASSERT_EQ(mkfifo((Folder / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string url;
    std::string reason;
  };
  const Case cases[] = {
      {":memory:", "хранится в файле"},
      {Folder.string(), "это папка, а не файл"},
      {"/dev/null", "это устройство, а не файл"},
      {(Folder / "pipe").string(), "это именованный канал, а не файл"},
      {"postgresql://kivmar:Sekr3t@archive-host/kivmar", "~/.pgpass"},
      {"postgresql://kivmar%3ASekr3t@archive-host/kivmar", "~/.pgpass"},
      {"postgresql://archive-host/kivmar?PassWord=Sekr3t", "~/.pgpass"},
      {"postgresql:///kivmar", "не указан узел сервера"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(iBatch(DefaultSimScenario(), [&](CommandLine& line) { line.ArchiveUrl = c.url; }), BATCH_USAGE);
    EXPECT_NE(Err.find("Kivmar_ADC: архив проверок не принят: "), std::string::npos) << Err;
    EXPECT_NE(Err.find(c.reason), std::string::npos) << Err;
    EXPECT_EQ(Err.find("Sekr3t"), std::string::npos) << Err;
    EXPECT_EQ(Board->TotalCalls(), 0) << "the board was reached";
    EXPECT_TRUE(bOut_Empty());
  }
}

TEST_F(BatchChecks, AnArchiveThatDoesNotOpenEndsWithStatusFourBeforeTheBoardIsOpened) {
  const std::filesystem::path not_an_archive = Folder / "notes.sqlite3";
  std::ofstream(not_an_archive) << std::string(4096, 'x');
  EXPECT_EQ(
      iBatch(DefaultSimScenario(), [&](CommandLine& line) { line.ArchiveUrl = not_an_archive.string(); }),
      BATCH_OUTPUT);
  EXPECT_NE(Err.find("Kivmar_ADC: архив проверок не открыт: "), std::string::npos) << Err;
  EXPECT_EQ(Board->TotalCalls(), 0) << "the board was reached";
  EXPECT_TRUE(bOut_Empty());
}

// A line's server that is away takes no test from the station: the entry waits in the spool.
TEST_F(BatchChecks, AServerThatIsAwayIsNoRefusal) {
  const std::string url =
      "postgresql://kivmar@/kivmar?host=" + (Folder / "no-server").string() + "&connect_timeout=1";
  std::filesystem::create_directory(Folder / "no-server");
  EXPECT_EQ(iBatch(ShortRun(), [&](CommandLine& line) { line.ArchiveUrl = url; }), BATCH_FAILED) << Err;
  EXPECT_NE(Err.find(ARCHIVE_SPOOLED_TEXT), std::string::npos) << Err;
  EXPECT_GT(Board->TotalCalls(), 0);
  EXPECT_FALSE(bOut_Empty());
}

// A bare settings name is the file in the current folder: the records and the archive go there
// (never to "" and "/"), and so do outputs of a relative --out, named absolutely.
TEST_F(BatchChecks, BareNamesMeanTheCurrentFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path here = std::filesystem::canonical(Folder);
  ASSERT_EQ(chdir(here.c_str()), 0);
  const int status = iBatch(ShortRun(), [](CommandLine& line) {
    line.SettingsFile = "station.ini";
    line.OutFolder.clear();
  });
  const std::filesystem::path records_folder_archive = here / "archive.sqlite3";
  const std::string records_err = Err;
  const int relative_status = iBatch(ShortRun(), [](CommandLine& line) {
    line.SettingsFile = "station.ini";
    line.OutFolder = "out";
  });
  std::filesystem::current_path(before);
  EXPECT_EQ(status, BATCH_FAILED) << records_err;
  EXPECT_TRUE(std::filesystem::exists(records_folder_archive)) << records_err;
  EXPECT_EQ(relative_status, BATCH_FAILED) << Err;
  const nlohmann::json result = nlohmann::json::parse(Json);
  ASSERT_FALSE(result["files"].empty()) << Json;
  for (const auto& file : result["files"]) {
    EXPECT_EQ(std::filesystem::path(file.get<std::string>()).parent_path(), here / "out") << file;
    EXPECT_TRUE(std::filesystem::exists(file.get<std::string>())) << file;
  }
}

// The window has no exit status to give: it says why in its own box when the archive is used,
// and shows no journal of an archive that cannot be right.
TEST_F(BatchChecks, TheWindowSaysWhyAnArchiveIsRefused) {
  RunStage2();
  TMenuItem* journal = Form->MainMenu_Main ? Form->MainMenu_Main->Find("MenuItem_Journal") : nullptr;
  ASSERT_NE(journal, nullptr);
  struct Case {
    std::string url;
    std::string reason;
  };
  const Case cases[] = {
      {":memory:", "хранится в файле"},
      {"/dev/null", "это устройство, а не файл"},
      {"postgresql://kivmar%3ASekr3t@archive-host/kivmar", "~/.pgpass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Backend->Boxes.clear();
    vArchive_Set_Option(c.url);
    ASSERT_TRUE(journal->Click());
    EXPECT_TRUE(Views->Journals.empty());
    ASSERT_EQ(Backend->Boxes.size(), 1u);
    EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
    EXPECT_EQ(Backend->Boxes[0].Text.rfind("Архив проверок не открыт: ", 0), 0u) << Backend->Boxes[0].Text;
    EXPECT_NE(Backend->Boxes[0].Text.find(c.reason), std::string::npos) << Backend->Boxes[0].Text;
    EXPECT_EQ(Backend->Boxes[0].Text.find("Sekr3t"), std::string::npos) << Backend->Boxes[0].Text;
  }
}

}  // namespace
