// A batch run's set of files: runs whose names would be the same never replace each other's
// files, a set never mixes two runs, and the JSON names the files that are there.
#include "records/record_set.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <set>

#include "records/record_names.h"
#include "records_fixture.h"

namespace {

namespace fs = std::filesystem;

class RecordSetTest : public RecordsFixture {
 protected:
  RunResult Result(const std::string& serial, const std::string& operator_name) {
    RunResult result = *RunRecord.Result;
    result.Serial = serial;
    result.Operator = operator_name;
    return result;
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder / "out")) names.insert(entry.path().filename().string());
    return names;
  }

  void SetUp() override {
    RecordsFixture::SetUp();
    vOpen_On(DefaultSimScenario());
    vRun_Stopped_At(4);
    ASSERT_TRUE(RunRecord.Result.has_value());
    fs::create_directories(Folder / "out");
  }
};

// Three runs of one serial ending in the same second, after a file another run left under the
// first names: every file of every run is there, each set under its own copy number, each JSON
// naming its own files only.
TEST_F(RecordSetTest, RunsOfTheSameNamesEachKeepTheirOwnFiles) {
  const std::string out = (Folder / "out").string();
  RunResult probe = Result("ПЛ-0007", "");
  const std::string stranger = sRecord_File_Path(out, "report", "ПЛ-0007", probe.Identity.EndSeconds, ".pdf");
  std::ofstream(stranger) << "ANOTHER RUN'S REPORT";
  std::vector<std::vector<std::string>> files;
  for (const char* who : {"Иванов", "Петров", "Сидоров"}) {
    RunResult result = Result("ПЛ-0007", who);
    EXPECT_TRUE(vRecord_Set_Write(result, out).empty());
    ASSERT_EQ(result.Files.size(), 5u);
    files.push_back(result.Files);
  }
  EXPECT_EQ(sFile_Text(stranger), "ANOTHER RUN'S REPORT");
  EXPECT_EQ(Names().size(), 16u) << "the stranger's file and five of each run";
  const char* const copies[] = {"-2", "-3", "-4"};
  for (size_t run = 0; run < files.size(); ++run) {
    const nlohmann::json json = nlohmann::json::parse(sFile_Text(files[run][4]));
    EXPECT_EQ(json["operator"], std::vector<std::string>({"Иванов", "Петров", "Сидоров"})[run]);
    EXPECT_EQ(json["files"].get<std::vector<std::string>>(), files[run]);
    for (const std::string& path : files[run]) {
      EXPECT_TRUE(fs::path(path).is_absolute()) << path;
      EXPECT_NE(path.find("ПЛ-0007"), std::string::npos) << path;
      EXPECT_NE(fs::path(path).stem().string().find(copies[run]), std::string::npos) << path;
      EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(files[run][1].ends_with(".summary.csv")) << files[run][1];
    EXPECT_TRUE(files[run][2].ends_with(".facts.csv")) << files[run][2];
    EXPECT_NE(sFile_Text(files[run][2]).find(std::vector<std::string>({"Иванов", "Петров", "Сидоров"})[run]),
              std::string::npos)
        << "the facts of the set are its own run's";
  }
}

// A set whose report cannot be written: the others are written, the JSON lists only those, and
// the refusal names the file with its reason.
TEST_F(RecordSetTest, AFileThatCannotBeWrittenIsLeftOutOfTheList) {
  Views->Draw = [](const TReportPage&, std::string&, std::string& error) {
    error = "нет шрифта";
    return false;
  };
  RunResult result = Result("SN-1", "");
  const std::vector<RecordSetRefusal> refused = vRecord_Set_Write(result, (Folder / "out").string());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].Error, "нет шрифта");
  EXPECT_NE(refused[0].Path.find("/report-SN-1-"), std::string::npos) << refused[0].Path;
  ASSERT_EQ(result.Files.size(), 4u);
  const nlohmann::json json = nlohmann::json::parse(sFile_Text(result.Files[3]));
  EXPECT_EQ(json["files"].get<std::vector<std::string>>(), result.Files);
  EXPECT_EQ(Names().size(), 4u) << "no report, and no temporary file left";
}

}  // namespace
