// The test report's page and a channel's plot, from a run with a broken divider and a healthy one.
#include <gtest/gtest.h>

#include <sstream>

#include "app/archive_station.h"
#include "records/report_layout.h"
#include "records_fixture.h"

namespace {

// Every run here is on the simulated device library: its verdict says so first.
const std::string SIMULATED_REASON =
    "ИМИТАЦИЯ: прогон выполнен на имитации платы (Имитация плат PCI-1713 на стенде делителей), это не "
    "проверка платы.";

// A test first makes a run, then queues answers in Backend->DialogAnswers, clicks a menu item and
// inspects what Views or Backend recorded. The queue must be filled before the click, because the
// dialogs are answered from it while the click is being handled.
class ReportAndPlotTest : public RecordsFixture {
 protected:
  // A complete background run with the ladder expected and every channel judged.
  void vComplete_Run_On(const SimScenario& scenario) {
    // ASSERT_* inside this helper returns from the helper alone, so after a failed precondition
    // the test body still goes on.
    vOpen_On(scenario);
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      std::ostringstream volts;
      // A ladder of 0.15 V steps: channel 0 expects 0.15 V, channel 12 expects 0.15 * 13 = 1.95 V,
      // channel 31 expects 4.8 V.
      volts << 0.15 * (ch + 1);
      TEdit& edit = Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch));
      edit.UserEdit(volts.str(), static_cast<int>(volts.str().size()));
    }
    Form->Button_Settings_Change_Stops->Click();
    // A toggle, not a set: a test that makes a second run in the foreground has to toggle the box
    // once more.
    Form->CheckBox_Settings_BackGround->Toggle();
    // The click returns when the run has ended, so the store can be checked straight after it.
    Form->Button_Settings_Start_Stop->Click();
    // ReadIndex is the index of the last stored cycle, not a count: a full store of 32000 cycles
    // ends at 31999.
    ASSERT_EQ(MeasurementStore.ReadIndex, CYCLE_CAPACITY - 1);
    // Drops whatever the run itself showed, so that later checks on Boxes see the messages of the
    // step under test.
    Backend->Boxes.clear();
  }

  // "Отчет о проверке…" answered with serial, operator and file.
  const TReportPage& Report(const std::filesystem::path& path) {
    // The order matters: serial, operator and file are asked for in this sequence.
    Backend->DialogAnswers = {std::string("SN-0042"), std::string("Иванов И.И."), path.string()};
    const size_t before = Views->Reports.size();
    EXPECT_TRUE(Item("MenuItem_Records_Report").Click());
    // Throws because ASSERT_* cannot be used in a function that returns a value, and back() on an
    // empty list would be undefined.
    if (Views->Reports.size() != before + 1) throw std::runtime_error("no report written");
    // This refers to the element inside Views->Reports, not to a copy; finish reading one page
    // before asking for the next report.
    return Views->Reports.back();
  }

  static std::string sFact(const TReportPage& page, const std::string& label) {
    for (const TReportFact& fact : page.Facts)
      if (fact.Label == label) return fact.Value;
    return "<none>";
  }
};

TEST_F(ReportAndPlotTest, BrokenDividerFailsTheBoardWithItsChannelsAsReasons) {
  SimScenario broken = DefaultSimScenario();
  broken.Devices[0].Volts[12] = 2.5;  // 1.95 V on the ladder
  vComplete_Run_On(broken);
  // Answers the question box of the self-test. The self-test must come after the run, or its
  // findings would not belong to the run being reported.
  Backend->Answers = {IDYES};
  Form->Button_Settings_SelfTest->Click();
  Backend->Boxes.clear();

  const TReportPage& page = Report(Folder / "report.pdf");
  ASSERT_EQ(Backend->Dialogs.size(), 3u);
  EXPECT_EQ(Backend->Dialogs[0].Prompt, "Заводской номер платы:");
  EXPECT_EQ(Backend->Dialogs[1].Prompt, "Оператор:");
  EXPECT_EQ(Backend->Dialogs[2].Prompt, "PDF (*.pdf)");
  // The page wraps the judgement in the simulation notice, while RunRecord keeps the bare
  // judgement, so the two are checked separately.
  EXPECT_EQ(page.Verdict, "ИМИТАЦИЯ (по показаниям: НЕ ГОДЕН)")
      << "the figures' judgement beside the verdict";
  EXPECT_EQ(RunRecord.Result->Judgement, "НЕ ГОДЕН");
  EXPECT_TRUE(page.VerdictAlarm);
  // 0.55 V off its expected voltage; its upper neighbour lies 0.4 V below it.
  EXPECT_EQ(page.Reasons,
            (std::vector<std::string>{SIMULATED_REASON, "Канал 12: вне допуска Uразбр. макс., Uразбр.ср.",
                                      "Канал 13: вне допуска Uсчит."}));
  EXPECT_EQ(sFact(page, "Заводской номер"), "SN-0042");
  EXPECT_EQ(sFact(page, "Оператор"), "Иванов И.И.");
  EXPECT_EQ(sFact(page, "Библиотека устройства"), "Имитация плат PCI-1713 на стенде делителей");
  EXPECT_EQ(sFact(page, "Плата №"), "0");
  EXPECT_EQ(sFact(page, "В фоне"), "да");
  EXPECT_EQ(sFact(page, "Циклов сохранено"), "32000");

  // Fatal, because the rows are indexed below and a short table would be read past its end.
  ASSERT_EQ(page.TableRows.size(), static_cast<size_t>(CHANNEL_COUNT));
  const auto& row12 = page.TableRows[12];
  EXPECT_EQ(row12[0].Text, "12");
  EXPECT_EQ(row12[1].Text, "1.950000");
  EXPECT_TRUE(row12[4].Alarm) << "maximum spread";
  EXPECT_TRUE(row12[5].Alarm) << "average spread";
  EXPECT_EQ(row12[7].Text, "не годен");
  // Channel 11 reads 1.8 V, 0.7 V under channel 12, and still passes: the rise is not held against
  // either of them. The drop from 2.5 V to 2.1 V is held against channel 13.
  EXPECT_EQ(page.TableRows[11][7].Text, "годен");
  EXPECT_FALSE(page.TableRows[11][4].Alarm);
  ASSERT_EQ(page.Bars.size(), static_cast<size_t>(CHANNEL_COUNT));
  EXPECT_TRUE(page.Bars[12].Alarm);
  EXPECT_FALSE(page.Bars[0].Alarm);
  // The bar's limit is the tolerance of the maximum spread, compared at float precision.
  EXPECT_FLOAT_EQ(static_cast<float>(page.Bars[0].Limit), 0.0217f);

  // The self-test ran after this run: its findings are on the page.
  EXPECT_EQ(page.FindingsHeading, "Самоконтроль платы после прогона: неисправность");
  // Searched for rather than compared with the whole list, so other findings may stand beside it.
  EXPECT_NE(std::find(page.Findings.begin(), page.Findings.end(),
                      "Ошибка: Разница между напряжениями каналов неисправна (1В, №11-12)."),
            page.Findings.end());
  // The headless writer puts the page's text in the file.
  EXPECT_NE(sFile_Text(Folder / "report.pdf").find("SN-0042"), std::string::npos);
  EXPECT_TRUE(Backend->Boxes.empty());
}

TEST_F(ReportAndPlotTest, HealthyCompleteRunPassesAndAStoppedOneDoesNot) {
  vComplete_Run_On(DefaultSimScenario());
  const TReportPage& passed = Report(Folder / "passed.pdf");
  EXPECT_EQ(passed.Verdict, "ИМИТАЦИЯ (по показаниям: ГОДЕН)");
  EXPECT_EQ(RunRecord.Result->Judgement, "ГОДЕН");
  EXPECT_TRUE(passed.VerdictAlarm) << "a simulated run is never printed as a pass";
  EXPECT_EQ(passed.Reasons, std::vector<std::string>{SIMULATED_REASON});
  EXPECT_EQ(passed.FindingsHeading, "Самоконтроль платы после прогона не выполнялся.");

  // Back to the foreground for the stopped run.
  Form->CheckBox_Settings_BackGround->Toggle();
  vRun_Stopped_At(5);
  const TReportPage& stopped = Report(Folder / "stopped.pdf");
  EXPECT_EQ(stopped.Verdict, "ИМИТАЦИЯ (по показаниям: НЕ ГОДЕН)");
  EXPECT_EQ(RunRecord.Result->Judgement, "НЕ ГОДЕН");
  // Five cycles were stored, with indexes 0 to 4. The readings are healthy, so the early stop is
  // the one cause of the failed judgement besides the simulation notice.
  EXPECT_EQ(stopped.Reasons,
            (std::vector<std::string>{SIMULATED_REASON, "Прогон не завершен: сохранено циклов 5 из 32000."}));
}

TEST_F(ReportAndPlotTest, SelfTestOfAnEarlierRunIsNotReported) {
  SimScenario broken = DefaultSimScenario();
  broken.Devices[0].Volts[12] = 2.5;
  vComplete_Run_On(broken);
  Backend->Answers = {IDYES};
  Form->Button_Settings_SelfTest->Click();
  // The second run takes the place of the first, and the findings must go with it. Were they kept,
  // the heading would report a fault found before this run began.
  Form->CheckBox_Settings_BackGround->Toggle();
  vRun_Stopped_At(3);
  EXPECT_EQ(Report(Folder / "r.pdf").FindingsHeading, "Самоконтроль платы после прогона не выполнялся.");
}

TEST_F(ReportAndPlotTest, CancelledQuestionOrRefusedFileWritesNoReport) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(3);
  // nullopt is a cancelled dialog. Cancelling at the operator leaves the file question unasked,
  // hence two dialogs.
  Backend->DialogAnswers = {std::string("SN-1"), std::nullopt};
  // Click() returns true because the item was enabled; it does not say that a report was made.
  EXPECT_TRUE(Item("MenuItem_Records_Report").Click());
  EXPECT_TRUE(Views->Reports.empty());
  EXPECT_EQ(Backend->Dialogs.size(), 2u);

  // The folder "missing" does not exist, so the file cannot be created.
  const auto refused = Folder / "missing" / "r.pdf";
  Backend->DialogAnswers = {std::string("SN-1"), std::string("Петров"), refused.string()};
  EXPECT_TRUE(Item("MenuItem_Records_Report").Click());
  // Boxes was not cleared since the cancelled attempt, so a count of one also shows that
  // cancelling raised no message.
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
  EXPECT_NE(Backend->Boxes[0].Text.find(refused.string()), std::string::npos);
}

// No report names no board: an empty serial is refused, and the operator typed last is proposed.
TEST_F(ReportAndPlotTest, EmptySerialIsRefusedAndTheLastOperatorIsProposed) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(3);
  // Two spaces: a serial of blanks counts as empty.
  Backend->DialogAnswers = {std::string("  ")};
  EXPECT_TRUE(Item("MenuItem_Records_Report").Click());
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
  EXPECT_TRUE(Views->Reports.empty());
  // Report() answers the operator question with "Иванов И.И.", the name expected as the proposal
  // below.
  Report(Folder / "first.pdf");
  // Cleared so that index 1 is the operator question of the next attempt.
  Backend->Dialogs.clear();
  Backend->DialogAnswers = {std::string("SN-2"), std::nullopt};
  Item("MenuItem_Records_Report").Click();
  ASSERT_EQ(Backend->Dialogs.size(), 2u);
  EXPECT_EQ(Backend->Dialogs[1].Proposed, "Иванов И.И.");
}

// A serial or operator that is not UTF-8 (a dialog of the toolkit may give one) makes no report.
TEST_F(ReportAndPlotTest, ASerialOrOperatorThatIsNotUtf8IsRefused) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(3);
  // The byte FF cannot occur in UTF-8, and D0 at the end is the first byte of a two-byte character
  // whose second byte is absent. The first case tests the serial, the second the operator after a
  // valid serial.
  const std::vector<std::deque<std::optional<std::string>>> answers = {
      {std::string("SN-\xFF")}, {std::string("SN-1"), std::string("Иван\xD0")}};
  for (const auto& answer : answers) {
    // Cleared for each case, so the count of one below is that case's own message.
    Backend->Boxes.clear();
    Backend->DialogAnswers = answer;
    EXPECT_TRUE(Item("MenuItem_Records_Report").Click());
    ASSERT_EQ(Backend->Boxes.size(), 1u);
    EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
    EXPECT_NE(Backend->Boxes[0].Text.find("не в кодировке UTF-8"), std::string::npos)
        << Backend->Boxes[0].Text;
    EXPECT_TRUE(Views->Reports.empty());
  }
}

// A report saved under a name relative to the current folder: the archive keeps its absolute path.
TEST_F(ReportAndPlotTest, TheArchiveKeepsTheReportsAbsolutePath) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(3);
  vArchive_Set_Option((Folder / "archive.sqlite3").string());
  // The current folder belongs to the whole process. The click's result is kept and the folder
  // restored before the first assertion, so a failure cannot leave later tests running in Folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(Folder);
  Backend->DialogAnswers = {std::string("SN-5"), std::string("Иванов"), std::string("relative.pdf")};
  const bool clicked = Item("MenuItem_Records_Report").Click();
  std::filesystem::current_path(before);
  ASSERT_TRUE(clicked);
  std::string error;
  std::unique_ptr<Archive> archive = pArchive_Open(error);
  // Reset before the assertion for the same reason; the archive already opened is still used
  // below.
  vArchive_Set_Option("");
  ASSERT_TRUE(archive) << error;
  const std::vector<ArchiveEntry> entries = archive->Page(ArchiveFilter{}, 0, 10, error);
  ASSERT_EQ(entries.size(), 1u) << error;
  EXPECT_EQ(entries[0].Files, std::vector<std::string>{(Folder / "relative.pdf").string()});
  EXPECT_TRUE(std::filesystem::exists(Folder / "relative.pdf"));
}

TEST_F(ReportAndPlotTest, ChannelPlotFromTheMenuShowsTheRunAndTheBand) {
  SimScenario broken = DefaultSimScenario();
  broken.Devices[0].Volts[12] = 2.5;
  vComplete_Run_On(broken);
  // The channel number is typed into a dialog here; the grid's popup takes it from the row
  // instead.
  Backend->DialogAnswers = {std::string("12")};
  ASSERT_TRUE(Item("MenuItem_Records_Plot").Click());
  EXPECT_EQ(Backend->Dialogs[0].Caption, "График канала");
  EXPECT_EQ(Backend->Dialogs[0].Prompt, "Номер канала (от 0 до 31):");
  ASSERT_EQ(Views->Plots.size(), 1u);
  const TPlot& plot = Views->Plots[0];
  EXPECT_EQ(plot.Title, "График канала 12");
  ASSERT_EQ(plot.Values.size(), static_cast<size_t>(CYCLE_CAPACITY));
  EXPECT_EQ(plot.Values[31999], MeasurementStore.InputSeries[12][31999]);
  ASSERT_TRUE(plot.HasBand);
  // The band is the expected voltage plus and minus the spread tolerance: 1.9283 V to 1.9717 V.
  // The readings near 2.5 V lie well outside it.
  EXPECT_NEAR(plot.BandLow, 1.95 - 0.0217, 1e-6);
  EXPECT_NEAR(plot.BandHigh, 1.95 + 0.0217, 1e-6);
  ASSERT_EQ(plot.Lines.size(), 2u);
  EXPECT_EQ(plot.Lines[0].Name, "Uрасч.");
  EXPECT_NEAR(plot.Lines[0].Value, 1.95, 1e-6);
  EXPECT_EQ(plot.Lines[1].Name, "Uсчит.ср.");
  // This mean comes from the readings rather than from the typed voltage, so it is held to 0.01 V
  // instead of 1e-6.
  EXPECT_NEAR(plot.Lines[1].Value, 2.5, 0.01);
}

TEST_F(ReportAndPlotTest, ChannelNumberOutsideTheGridIsRefused) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(3);
  // 32 is the first number past the last channel, 31. "1.5" must not pass as 1 by its leading
  // digit, and "" is a confirmed empty answer, unlike the nullopt of a cancelled dialog.
  for (const char* text : {"32", "-1", "", "1.5", "abc"}) {
    Backend->Boxes.clear();
    Backend->DialogAnswers = {std::string(text)};
    ASSERT_TRUE(Item("MenuItem_Records_Plot").Click());
    ASSERT_EQ(Backend->Boxes.size(), 1u) << text;
    EXPECT_EQ(Backend->Boxes[0].Text, "Номер канала должен быть целым числом от 0 до 31.");
  }
  EXPECT_TRUE(Views->Plots.empty());
}

TEST_F(ReportAndPlotTest, GridPopupOffersThePlotOfTheRowClicked) {
  vOpen_On(DefaultSimScenario());
  // Before any run the item is there but greyed.
  Form->ContextPopup(&Get<TLabel>("Label_Deltas_Channel7"));
  // The popup is recorded even though no answer was queued for it.
  ASSERT_EQ(Backend->Popups.size(), 1u);
  EXPECT_EQ(Backend->Popups[0], (std::vector<std::string>{"График канала 7"}));
  EXPECT_FALSE(Form->PopupMenu_Grid->Find("MenuItem_Grid_Plot")->Enabled());

  vRun_Stopped_At(4);
  Backend->PopupAnswers = {"График канала 23"};
  // A checkbox this time, a label before: different controls of a row lead to that row's channel.
  Form->ContextPopup(&Get<TCheckBox>("CheckBox_Stop_Channel23"));
  ASSERT_EQ(Views->Plots.size(), 1u);
  EXPECT_EQ(Views->Plots[0].Title, "График канала 23");
  // The plot holds the four stored cycles and is not padded to the store's capacity.
  EXPECT_EQ(Views->Plots[0].Values.size(), 4u);
  // Outside the rows (a column, a separator) no menu comes up.
  Form->ContextPopup(&Get<TGroupBox>("GroupBox_Deltas"));
  // This panel's name contains channel numbers, yet it belongs to no row.
  Form->ContextPopup(&Get<TPanel>("Panel_Split_Channel3_4"));
  // Still the two popups from the rows of channels 7 and 23.
  EXPECT_EQ(Backend->Popups.size(), 2u);
}

}  // namespace
