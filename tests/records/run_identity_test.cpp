// Who a run's records name: the board opened for the run (whichever discovery found last), and
// a key of its own that no other run shares, so the archive files a reprint under its run and
// never one run under another. A simulated run's entry keeps what its figures judged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "app/archive_station.h"
#include "board/driver_calls.h"
#include "platform/driver/comedi/comedi_board.h"
#include "records/archive_record.h"
#include "records/report_layout.h"
#include "records/run_json.h"
#include "records_fixture.h"
#include "support/fake_comedi.h"

namespace {

// A moment both "processes" below end their runs in.
constexpr std::int64_t kSameEnd = 1797412485;

SimScenario Boards(int count) {
  SimScenario scenario;
  for (int n = 0; n < count; ++n) scenario.Devices.push_back(DefaultSimDevice(static_cast<uint32_t>(n)));
  return scenario;
}

class RunIdentityTest : public RecordsFixture {
 protected:
  void TearDown() override {
    vArchive_Set_Option("");
    RecordsFixture::TearDown();
  }

  // The ladder expected and every channel judged but those named, then a complete run on the
  // board of that place in the board list, chosen there as the operator does.
  void vRun_On_Board(int list_index, const std::vector<int>& unticked = {}) {
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      std::ostringstream volts;
      volts << 0.15 * (ch + 1);
      Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch))
          .UserEdit(volts.str(), static_cast<int>(volts.str().size()));
    }
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
      Get<TCheckBox>("CheckBox_Stop_Channel" + std::to_string(ch))
          .SetChecked(std::find(unticked.begin(), unticked.end(), ch) == unticked.end());
    if (!Form->CheckBox_Settings_BackGround->Checked()) Form->CheckBox_Settings_BackGround->Toggle();
    Get<TComboBox>("ComboBox_Settings_Board_Number").UserSelect(list_index);
    Form->Button_Settings_Start_Stop->Click();
    ASSERT_EQ(MeasurementStore.ReadIndex, CYCLE_CAPACITY - 1);
    ASSERT_TRUE(RunRecord.Result.has_value());
    Backend->Boxes.clear();
  }

  // The result as a new process would take it for the stored run: its run counter starts again.
  static RunResult Taken_In_New_Process(const std::string& serial) {
    RunRecord = RunRecordData{};
    RunFacts facts;
    facts.StartSeconds = kSameEnd - 5;
    facts.EndSeconds = kSameEnd;
    facts.RunNumber = 1;
    facts.RequestedRateHz = 100000;
    RunResult result = Run_Result_Take(facts);
    result.Serial = serial;
    return result;
  }

  std::string Archive_Path() const { return (Folder / "archive.sqlite3").string(); }
  std::unique_ptr<Archive> Archive_Open() {
    std::string error;
    std::unique_ptr<Archive> archive = OpenArchive(Archive_Path(), "", error);
    EXPECT_TRUE(archive) << error;
    return archive;
  }
};

struct BoardCase {
  const char* Name;
  int Boards;
  int Chosen;  // place in the board list, which is the device number here
};

// DeviceName stays at the last board discovery tried; the records name the board the run opened.
TEST_F(RunIdentityTest, RecordsNameTheBoardChosenInTheListNotTheLastFound) {
  for (const BoardCase& c : {BoardCase{"first of two", 2, 0}, BoardCase{"third of four", 4, 2},
                             BoardCase{"first of four", 4, 0}}) {
    SCOPED_TRACE(c.Name);
    InstallScenario(Boards(c.Boards));
    RestartProgram();
    RunStage2();
    ASSERT_EQ(Get<TComboBox>("ComboBox_Settings_Board_Number").Items().Count(), c.Boards);
    vRun_On_Board(c.Chosen);
    const std::string last = "PCI-1713 BoardID=" + std::to_string(c.Boards - 1);
    const std::string chosen = "PCI-1713 BoardID=" + std::to_string(c.Chosen);
    EXPECT_EQ(DeviceName, last) << "the engine's own global keeps discovery's last board";
    const RunResult& result = *RunRecord.Result;
    EXPECT_EQ(result.Identity.BoardName, chosen);
    EXPECT_EQ(result.Identity.DeviceNumber, c.Chosen);
    EXPECT_EQ(nlohmann::json::parse(sRun_Json(result))["identity"]["board"], chosen);
    EXPECT_EQ(Archive_Entry_Of(result).Board, chosen);
    const TReportPage page = Report_Layout(result);
    bool named = false;
    for (const TReportFact& fact : page.Facts)
      named = named || (fact.Label == "Устройство" && fact.Value == chosen);
    EXPECT_TRUE(named) << "the report's device";
  }
}

// Four comedi boards: the second one chosen is named with its own device file.
TEST_F(RunIdentityTest, AComedilibBoardChosenInTheListIsNamedWithItsOwnDeviceFile) {
  FakeComedi fake;
  for (int n = 0; n < 4; ++n) fake.Devices[static_cast<size_t>(n)] = FakeComediDevice{};
  SetDriverBackend(std::make_unique<ComediBoard>(FakeComediCalls(fake)));
  Board = nullptr;
  RestartProgram();
  RunStage2();
  ASSERT_EQ(Get<TComboBox>("ComboBox_Settings_Board_Number").Items().Count(), 4);
  vRun_On_Board(1);
  EXPECT_EQ(DeviceName, "pci1713 (/dev/comedi3)");
  const RunIdentity& id = RunRecord.Result->Identity;
  EXPECT_EQ(id.BoardName, "pci1713 (/dev/comedi1)");
  EXPECT_EQ(id.DeviceFile, "/dev/comedi1");
  EXPECT_EQ(id.DeviceNumber, 1);
  EXPECT_FALSE(id.Simulated);
  const nlohmann::json json = nlohmann::json::parse(sRun_Json(*RunRecord.Result));
  EXPECT_EQ(json["identity"]["device_file"], "/dev/comedi1");
  EXPECT_EQ(json["identity"]["board"], "pci1713 (/dev/comedi1)");
  delete Application;  // the window closes its board before the fake goes
  Application = nullptr;
  Form = nullptr;
  Form_Main = nullptr;
  SetDriverBackend(nullptr);
}

// Runs of other boards and other processes end in the same second: each keeps a key of its own,
// the archive files each as a run, and the figures count every one. A reprint keeps its run's key.
TEST_F(RunIdentityTest, RunsEndingInTheSameSecondAreEachTheirOwnRunAndAReprintIsTheirs) {
  InstallScenario(Boards(2));
  RestartProgram();
  RunStage2();
  vRun_On_Board(1);
  const RunResult first = Taken_In_New_Process("SN-1");
  const RunResult second = Taken_In_New_Process("SN-2");
  RunFacts later;  // the second process's next run, ending the same second
  later.EndSeconds = kSameEnd;
  later.RunNumber = 2;
  RunResult taken_later = Run_Result_Take(later);
  taken_later.Serial = "SN-3";
  const RunResult same_process = taken_later;
  std::set<std::string> keys;
  for (const RunResult* r : {&first, &second, &same_process}) {
    EXPECT_EQ(r->RunKey.size(), 32u) << r->RunKey;
    EXPECT_EQ(r->RunKey.find_first_not_of("0123456789abcdef"), std::string::npos) << r->RunKey;
    keys.insert(r->RunKey);
  }
  EXPECT_EQ(keys.size(), 3u) << "no two runs share a key";

  std::unique_ptr<Archive> archive = Archive_Open();
  ASSERT_TRUE(archive);
  std::string error;
  std::vector<ArchiveEntry> entries;
  for (const RunResult* r : {&first, &second, &same_process}) {
    ArchiveEntry entry = Archive_Entry_Of(*r);
    EXPECT_EQ(entry.RunKey, r->RunKey);
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
    EXPECT_EQ(entry.RefersTo, 0) << r->Serial << " is a run of its own";
    entries.push_back(entry);
  }
  // The window saves the first run's report again, and the journal prints it from the archive.
  RunResult saved_again = first;
  saved_again.Files = {(Folder / "again.pdf").string()};
  ArchiveEntry reprint = Archive_Entry_Of(saved_again);
  ASSERT_EQ(archive->Add(reprint, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(reprint.RefersTo, entries[0].Id);
  ArchiveEntry stored;
  ASSERT_TRUE(archive->Get(entries[1].Id, stored, error)) << error;
  EXPECT_EQ(stored.RunKey, second.RunKey);
  RunResult from_archive;
  ASSERT_TRUE(bRun_Result_From_Json(stored.Document, from_archive, error)) << error;
  EXPECT_EQ(from_archive.RunKey, second.RunKey) << "read back from the document";
  ArchiveEntry journal_reprint = Archive_Entry_Of(from_archive);
  ASSERT_EQ(archive->Add(journal_reprint, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(journal_reprint.RefersTo, entries[1].Id);

  EXPECT_EQ(archive->Count({}, error), 5);
  ArchiveFilter all;
  const std::vector<ArchiveEntry> page = archive->Page(all, 0, 10, error);
  ASSERT_EQ(page.size(), 5u) << error;
  int firsts = 0;
  for (const ArchiveEntry& e : page) firsts += e.RefersTo == 0 ? 1 : 0;
  EXPECT_EQ(firsts, 3) << "three runs, two reprints";
}

// The window's report printed twice is one run with a reprint; the next run is a run of its own.
TEST_F(RunIdentityTest, AReportPrintedAgainIsAReprintAndTheNextRunIsNot) {
  vArchive_Set_Option(Archive_Path());
  InstallScenario(Boards(1));
  RestartProgram();
  RunStage2();
  const auto report = [&](const std::string& serial, const std::string& file) {
    Backend->DialogAnswers = {serial, std::string("Иванов И.И."), (Folder / file).string()};
    EXPECT_TRUE(Item("MenuItem_Records_Report").Click());
    EXPECT_TRUE(Backend->Boxes.empty());
  };
  vRun_On_Board(0);
  const std::string first_key = RunRecord.Result->RunKey;
  report("SN-1", "first.pdf");
  report("SN-1", "again.pdf");
  vRun_On_Board(0);
  EXPECT_NE(RunRecord.Result->RunKey, first_key);
  report("SN-1", "next.pdf");
  std::unique_ptr<Archive> archive = Archive_Open();
  ASSERT_TRUE(archive);
  std::string error;
  std::vector<ArchiveEntry> page = archive->Page({}, 0, 10, error);
  ASSERT_EQ(page.size(), 3u) << error;
  std::reverse(page.begin(), page.end());  // oldest first
  EXPECT_EQ(page[0].RunKey, first_key);
  EXPECT_EQ(page[1].RunKey, first_key);
  EXPECT_EQ(page[0].RefersTo, 0);
  EXPECT_EQ(page[1].RefersTo, page[0].Id) << "the second print of the run";
  EXPECT_EQ(page[2].RefersTo, 0) << "another run of the same board, same serial";
}

// The key is made in every process afresh: four processes ending in the same second on one archive
// are four boards in the figures.
TEST_F(RunIdentityTest, RunsOfSeveralProcessesInOneSecondAreEachCounted) {
  InstallScenario(Boards(1));
  RestartProgram();
  RunStage2();
  vRun_On_Board(0);
  const RunResult shown = *RunRecord.Result;
  ASSERT_EQ(shown.Judgement, "ГОДЕН");
  constexpr int kProcesses = 4;
  ASSERT_TRUE(Archive_Open()) << "the archive made before the processes share it";
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
      RunResult result = Taken_In_New_Process("SN-" + std::to_string(p));
      // As a real board's run, so the figures count it.
      result.Identity.Simulated = false;
      vRun_Result_Judge(result);
      std::string error;
      _exit(eArchive_Result_Write(result, Archive_Path(), "", error) == ArchiveWrite::Stored ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::unique_ptr<Archive> archive = Archive_Open();
  ASSERT_TRUE(archive);
  std::string error;
  const std::vector<ArchiveEntry> page = archive->Page({}, 0, 10, error);
  ASSERT_EQ(page.size(), static_cast<size_t>(kProcesses)) << error;
  std::set<std::string> keys;
  for (const ArchiveEntry& e : page) {
    EXPECT_EQ(e.RefersTo, 0) << e.Serial;
    keys.insert(e.RunKey);
  }
  EXPECT_EQ(keys.size(), static_cast<size_t>(kProcesses));
  const ArchiveFigures figures = archive->Figures({}, Archive_Counted(), error);
  EXPECT_EQ(figures.Boards, kProcesses) << error;
  EXPECT_EQ(figures.Good, kProcesses);
}

struct UntickedCase {
  const char* Name;
  std::vector<int> Unticked;
  bool Simulated;
  std::string Judgement;
  std::vector<int> Failed;
};

// Channel 12 is off its divider (its upper neighbour 13 then drops too far below it). A channel
// whose "Стоп (допуска)" box is unticked never fails the board nor is filed among the failures;
// a simulated run files what its figures judged as a real board's run does.
TEST_F(RunIdentityTest, AnUntickedChannelNeverFailsAndASimulatedRunKeepsItsFailures) {
  SimScenario broken = Boards(1);
  broken.Devices[0].Volts[12] = 2.5;
  const UntickedCase cases[] = {
      {"simulated, all ticked", {}, true, "НЕ ГОДЕН", {12, 13}},
      {"simulated, 13 unticked", {13}, true, "НЕ ГОДЕН", {12}},
      {"simulated, 12 and 13 unticked", {12, 13}, true, "ГОДЕН", {}},
      {"real, 12 unticked", {12}, false, "НЕ ГОДЕН", {13}},
      {"real, 12 and 13 unticked", {12, 13}, false, "ГОДЕН", {}},
  };
  for (const UntickedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    InstallScenario(broken);
    RestartProgram();
    RunStage2();
    vRun_On_Board(0, c.Unticked);
    RunResult result = *RunRecord.Result;
    if (!c.Simulated) {
      result.Identity.Simulated = false;
      vRun_Result_Judge(result);
    }
    EXPECT_EQ(result.Judgement, c.Judgement);
    EXPECT_EQ(result.Verdict, c.Simulated ? "ИМИТАЦИЯ" : c.Judgement);
    for (int ch : c.Unticked) EXPECT_FALSE(result.Channels[static_cast<size_t>(ch)].Failed()) << ch;
    const ArchiveEntry entry = Archive_Entry_Of(result);
    EXPECT_EQ(entry.Judgement, c.Judgement);
    EXPECT_EQ(entry.FailedChannels, c.Failed);
    EXPECT_EQ(entry.FailedTolerances.empty(), c.Failed.empty());
  }
}

// The simulated runs' failures stay in the archive while the figures leave them out.
TEST_F(RunIdentityTest, SimulatedFailuresAreStoredButNeverCounted) {
  SimScenario broken = Boards(1);
  broken.Devices[0].Volts[12] = 2.5;
  InstallScenario(broken);
  RestartProgram();
  RunStage2();
  vRun_On_Board(0);
  std::unique_ptr<Archive> archive = Archive_Open();
  ASSERT_TRUE(archive);
  std::string error;
  ArchiveEntry entry = Archive_Entry_Of(*RunRecord.Result);
  ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  ArchiveFilter simulated;
  simulated.Verdict = "ИМИТАЦИЯ";
  const std::vector<ArchiveEntry> listed = archive->Page(simulated, 0, 10, error);
  ASSERT_EQ(listed.size(), 1u) << error;
  EXPECT_EQ(listed[0].Judgement, "НЕ ГОДЕН");
  EXPECT_EQ(listed[0].FailedChannels, (std::vector<int>{12, 13}));
  EXPECT_FALSE(listed[0].FailedTolerances.empty());
  const ArchiveFigures figures = archive->Figures({}, Archive_Counted(), error);
  EXPECT_EQ(figures.Boards, 0) << error;
  EXPECT_TRUE(figures.ChannelFailures.empty());
  EXPECT_TRUE(figures.ToleranceFailures.empty());
}

// The archive's migration tells an older entry's reprint by the layout of the JSON document: the
// top-level keys it compares and reads each start a line of their own, in this order.
TEST_F(RunIdentityTest, TheDocumentKeepsTheLinesTheArchiveMigrationReads) {
  InstallScenario(Boards(1));
  RestartProgram();
  RunStage2();
  vRun_On_Board(0);
  const std::string document = sRun_Json(*RunRecord.Result);
  size_t at = 0;
  for (const char* line :
       {"\n  \"serial\": ", "\n  \"rates\": ", "\n  \"judgement\": \"ГОДЕН\"", "\n  \"self_test\": "}) {
    const size_t found = document.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    EXPECT_EQ(document.find(line, found + 1), std::string::npos) << line << " once";
    at = found;
  }
}

}  // namespace
