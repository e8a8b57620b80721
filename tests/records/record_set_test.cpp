// A batch run's set of files: runs whose names would be the same never replace each other's
// files, a set never mixes two runs, and the JSON names the files that are there.
#include "records/record_set.h"
#include "records/sinks/record_sinks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <set>

#include "platform/os/file_replace.h"
#include "records/record_names.h"
#include "records/record_text.h"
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
    for (const auto& entry : fs::directory_iterator(Folder / "out"))
      names.insert(entry.path().filename().string());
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
    ASSERT_EQ(result.Files.size(), Record_Sinks().size());
    files.push_back(result.Files);
  }
  EXPECT_EQ(sFile_Text(stranger), "ANOTHER RUN'S REPORT");
  EXPECT_EQ(Names().size(), 1 + 3 * Record_Sinks().size())
      << "the stranger's file and a whole set of each run";
  const char* const copies[] = {"-2", "-3", "-4"};
  for (size_t run = 0; run < files.size(); ++run) {
    const nlohmann::json json = nlohmann::json::parse(sFile_Text(files[run].back()));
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
  ASSERT_EQ(result.Files.size(), Record_Sinks().size() - 1);
  const nlohmann::json json = nlohmann::json::parse(sFile_Text(result.Files.back()));
  EXPECT_EQ(json["files"].get<std::vector<std::string>>(), result.Files);
  EXPECT_EQ(Names().size(), Record_Sinks().size() - 1) << "no report, and no temporary file left";
}

// Outputs a test adds beside the list's: a short text of the verdict, and one that cannot be written.
void vNotes_Fill(const RunResult& result, TFileReplace& file) {
  file.Write("Итог: " + result.Verdict + "\n");
}
void vRefused_Fill(const RunResult&, TFileReplace& file) {
  file.Abandon("нет шрифта");
}
constexpr RecordSink kNotesSink = {"notes-txt", "notes", nullptr, ".txt", "TXT", false, vNotes_Fill};
constexpr RecordSink kNotesBesideSink = {"notes-beside", nullptr, "data-csv", ".notes.txt",
                                         "TXT",          false,   vNotes_Fill};
constexpr RecordSink kRefusedBesideSink = {"refused", nullptr, "data-csv",   ".refused.txt",
                                           "TXT",     false,   vRefused_Fill};

const RecordSink& Sink(const char* name) {
  const RecordSink* sink = Find_Record_Sink(name);
  if (sink == nullptr) throw std::runtime_error(std::string("no sink ") + name);
  return *sink;
}

// Each sink names its own file: the batch set's names, the window's saves and their dialogs'
// filters come from the list.
TEST_F(RecordSetTest, EachSinkNamesItsFileAndTheSavesItGoesWith) {
  const RunResult result = Result("SN-1", "");
  const std::string stamp = sLocal_Time_Format(result.Identity.EndSeconds, "%Y%m%d-%H%M%S");
  const struct {
    const char* Sink;
    std::string Path;
  } cases[] = {
      {"data-csv", "/r/run-SN-1-" + stamp + "-2.csv"},
      {"summary-csv", "/r/run-SN-1-" + stamp + "-2.summary.csv"},
      {"facts-csv", "/r/run-SN-1-" + stamp + "-2.facts.csv"},
      {"report-pdf", "/r/report-SN-1-" + stamp + "-2.pdf"},
      {"json", "/r/result-SN-1-" + stamp + "-2.json"},
  };
  std::ptrdiff_t last_place = -1;
  for (const auto& c : cases) {
    EXPECT_EQ(RecordSinkPath(Sink(c.Sink), result, "/r", 2), c.Path);
    const std::ptrdiff_t place = &Sink(c.Sink) - Record_Sinks().data();
    EXPECT_GT(place, last_place) << c.Sink << ": the batch JSON lists the files in this order";
    last_place = place;
  }
  const std::vector<const RecordSink*> data_save = RecordSinksBeside("data-csv");
  ASSERT_GE(data_save.size(), 3u);
  EXPECT_STREQ(data_save[0]->Name, "data-csv");
  EXPECT_STREQ(data_save[1]->Name, "summary-csv");
  EXPECT_STREQ(data_save[2]->Name, "facts-csv");
  const std::vector<const RecordSink*> report_save = RecordSinksBeside("report-pdf");
  ASSERT_FALSE(report_save.empty());
  EXPECT_STREQ(report_save[0]->Name, "report-pdf");
  for (const auto* save : {&data_save, &report_save})
    for (size_t i = 1; i < save->size(); ++i) EXPECT_STREQ((*save)[i]->Beside, (*save)[0]->Name);
  EXPECT_TRUE(RecordSinksBeside("json").size() == 1 && !Sink("json").Beside) << "the window writes no JSON";
  const std::vector<const RecordSink*> csvs = {&Sink("data-csv"), &Sink("summary-csv"), &Sink("facts-csv")};
  EXPECT_EQ(RecordSetPathsAt(csvs, "/home/t/x.csv"),
            (std::vector<std::string>{"/home/t/x.csv", "/home/t/x.summary.csv", "/home/t/x.facts.csv"}));
  EXPECT_EQ(RecordSetPathsAt(csvs, "/home/t/x"),
            (std::vector<std::string>{"/home/t/x", "/home/t/x.summary.csv", "/home/t/x.facts.csv"}));
  EXPECT_EQ(RecordSinkFilter(Sink("data-csv")), "CSV (*.csv)");
  EXPECT_EQ(RecordSinkFilter(Sink("report-pdf")), "PDF (*.pdf)");
}

// One more sink in a set: its name is claimed with the others (a file of another run under it
// alone moves the whole set on), it is written, and the JSON lists it before itself.
TEST_F(RecordSetTest, AnotherSinkInTheSetIsClaimedWrittenAndListed) {
  const std::string out = (Folder / "out").string();
  RunResult result = Result("SN-2", "");
  std::vector<const RecordSink*> sinks;
  for (const RecordSink& sink : Record_Sinks()) {
    if (sink.ListsFiles) sinks.push_back(&kNotesSink);
    sinks.push_back(&sink);
  }
  const std::string stranger = RecordSinkPath(kNotesSink, result, out);
  std::ofstream(stranger) << "ANOTHER RUN'S NOTES";
  EXPECT_TRUE(vRecord_Set_Write(result, out, sinks).empty());
  ASSERT_EQ(result.Files.size(), sinks.size());
  EXPECT_EQ(sFile_Text(stranger), "ANOTHER RUN'S NOTES");
  for (size_t i = 0; i < sinks.size(); ++i) {
    EXPECT_EQ(result.Files[i], RecordSinkPath(*sinks[i], result, out, 2));
    if (sinks[i] == &kNotesSink) {
      EXPECT_EQ(sFile_Text(result.Files[i]), "Итог: " + result.Verdict + "\n");
    }
  }
  ASSERT_TRUE(sinks.back()->ListsFiles);
  const nlohmann::json json = nlohmann::json::parse(sFile_Text(result.Files.back()));
  EXPECT_EQ(json["files"].get<std::vector<std::string>>(), result.Files);
  EXPECT_EQ(Names().size(), sinks.size() + 1) << "the stranger's file and the set";
}

// A save where the operator chose: the chosen file and those beside it, replacing files there,
// with absolute names in Files; the first refusal ends the writing, the files after it untouched.
TEST_F(RecordSetTest, ASaveAtAChosenPathWritesBesideItAndEndsAtTheFirstRefusal) {
  const fs::path before = fs::current_path();
  fs::current_path(Folder / "out");
  std::ofstream("x.notes.txt") << "OLD NOTES";
  RunResult result = Result("", "");
  const std::vector<RecordSetRefusal> written =
      RecordSetWriteAt(result, {&Sink("data-csv"), &kNotesBesideSink, &Sink("facts-csv")}, "x.csv");
  RunResult refused_result = Result("", "");
  const std::vector<RecordSetRefusal> refused =
      RecordSetWriteAt(refused_result, {&Sink("data-csv"), &kRefusedBesideSink, &Sink("facts-csv")}, "y.csv");
  fs::current_path(before);
  const fs::path out = Folder / "out";
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(result.Files, (std::vector<std::string>{(out / "x.csv").string(), (out / "x.notes.txt").string(),
                                                    (out / "x.facts.csv").string()}));
  EXPECT_EQ(sFile_Text(out / "x.notes.txt"), "Итог: " + result.Verdict + "\n") << "replaced";
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].Path, "y.refused.txt");
  EXPECT_EQ(refused[0].Error, "нет шрифта");
  EXPECT_TRUE(fs::exists(out / "y.csv"));
  EXPECT_FALSE(fs::exists(out / "y.facts.csv")) << "written after the refusal";
  EXPECT_EQ(refused_result.Files, std::vector<std::string>{(out / "y.csv").string()});
  EXPECT_EQ(Names(), (std::set<std::string>{"x.csv", "x.notes.txt", "x.facts.csv", "y.csv"}))
      << "no temporary file left";
}

}  // namespace
