// Saving a run: the data file read back value for value, the summary against the grid, the
// default name, a refused write, and what the menu allows when.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <regex>

#include "records_fixture.h"

namespace {

class RunFilesTest : public RecordsFixture {
 protected:
  // Saves through "Сохранить данные прогона…", the dialog answered with this path.
  void vSave_As(const std::filesystem::path& path) {
    Backend->DialogAnswers = {path.string()};
    ASSERT_TRUE(Item("MenuItem_Records_Save").Click()) << "the item is greyed";
  }

  // Every cycle first to ReadIndex of every channel, read back bit for bit.
  void vExpect_Data_File_Holds_The_Store(const std::filesystem::path& path, int first = 0) {
    const auto rows = vCsv_Rows(sFile_Text(path));
    const int cycles = MeasurementStore.ReadIndex + 1 - first;
    ASSERT_EQ(static_cast<int>(rows.size()), 1 + cycles);
    ASSERT_EQ(rows[0].size(), 1u + 3 * CHANNEL_COUNT);
    EXPECT_EQ(rows[0][0], "\xEF\xBB\xBFЦикл") << "a byte-order mark tells spreadsheets the text is UTF-8";
    EXPECT_EQ(rows[0][1], "Uсчит.0");
    EXPECT_EQ(rows[0][2], "Uсчит.цифр.0");
    EXPECT_EQ(rows[0][3], "Uразбр.0");
    EXPECT_EQ(rows[0][96], "Uразбр.31");
    for (int k = first; k < first + cycles; ++k) {
      const auto& row = rows[static_cast<size_t>(k - first + 1)];
      ASSERT_EQ(row.size(), 1u + 3 * CHANNEL_COUNT) << "cycle " << k;
      EXPECT_EQ(row[0], std::to_string(k));
      for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        const size_t at = 1 + 3 * static_cast<size_t>(ch);
        EXPECT_EQ(std::bit_cast<uint32_t>(fParse(row[at])),
                  std::bit_cast<uint32_t>(MeasurementStore.InputSeries[ch][k]))
            << "cycle " << k << " channel " << ch << " text " << row[at];
        EXPECT_EQ(fParse(row[at + 1]), MeasurementStore.CodeSeries[ch][k]);
        EXPECT_EQ(std::bit_cast<uint32_t>(fParse(row[at + 2])),
                  std::bit_cast<uint32_t>(MeasurementStore.OffsetSeries[ch][k]));
      }
    }
  }
};

TEST_F(RunFilesTest, MenuBarHoldsTheItemsAndTheFormKeepsItsSize) {
  ASSERT_EQ(Form->Menu(), Form->MainMenu_Main.get());
  const TMenuItem& bar = Form->MainMenu_Main->Items();
  ASSERT_EQ(bar.Count(), 3);
  struct Row {
    int Menu, Index;
    const char* Caption;
    const char* ShortCut;
  };
  const Row rows[] = {
      {0, 0, "Сохранить данные прогона…", "Ctrl+S"},
      {0, 1, "Отчет о проверке…", "Ctrl+P"},
      {0, 2, "Журнал проверок…", ""},
      {0, 3, "-", ""},
      {0, 4, "Выход", ""},
      {1, 0, "График канала…", ""},
      {2, 0, "О программе", ""},
  };
  EXPECT_EQ(bar.Items(0)->Caption(), "Файл");
  EXPECT_EQ(bar.Items(1)->Caption(), "Вид");
  EXPECT_EQ(bar.Items(2)->Caption(), "Справка");
  EXPECT_EQ(bar.Items(0)->Count(), 5);
  for (const Row& r : rows) {
    const TMenuItem* item = bar.Items(r.Menu)->Items(r.Index);
    EXPECT_EQ(item->Caption(), r.Caption);
    EXPECT_EQ(item->ShortCut(), r.ShortCut);
  }
  EXPECT_TRUE(bar.Items(0)->Items(3)->IsSeparator());
  // The menu bar adds to the window; the form's area is as it was.
  EXPECT_EQ(Form->Width(), 1288);
  EXPECT_EQ(Form->Height(), 593);
}

TEST_F(RunFilesTest, RecordItemsAreGreyedWithoutAStoredRunAndDuringARun) {
  vOpen_On(DefaultSimScenario());
  const char* const items[] = {"MenuItem_Records_Save", "MenuItem_Records_Report", "MenuItem_Records_Plot"};
  for (const char* name : items) EXPECT_FALSE(Item(name).Enabled()) << name << " before any run";
  EXPECT_FALSE(Item("MenuItem_Records_Save").Click());
  EXPECT_TRUE(Backend->Dialogs.empty());

  int checked_cycles = 0;
  vRun_With([&](int cycle) {
    for (const char* name : items) EXPECT_FALSE(Item(name).Enabled()) << name << " in cycle " << cycle;
    EXPECT_FALSE(Item("MenuItem_Records_Plot").Click());
    EXPECT_TRUE(Item("MenuItem_Exit").Enabled());
    ++checked_cycles;
    if (cycle == 4) Form->Button_Settings_Start_Stop->Click();
  });
  EXPECT_EQ(checked_cycles, 4);
  EXPECT_TRUE(Backend->Dialogs.empty()) << "no dialog opened during the run";
  for (const char* name : items) EXPECT_TRUE(Item(name).Enabled()) << name << " after the run";

  // "Очистить все" after the run discards it.
  Form->Button_Settings_Delete_Values->Click();
  for (const char* name : items) EXPECT_FALSE(Item(name).Enabled()) << name << " after clearing";
}

TEST_F(RunFilesTest, StoppedRunIsSavedAndReadBackValueForValue) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(6);
  ASSERT_EQ(MeasurementStore.ReadIndex, 5);
  const auto path = Folder / "stopped.csv";
  vSave_As(path);
  ASSERT_EQ(Backend->Dialogs.size(), 1u);
  EXPECT_EQ(Backend->Dialogs[0].Caption, "Сохранить данные прогона");
  // Proposed: run-YYYYMMDD-HHMMSS.csv beside Settings.ini.
  const std::string proposed = Backend->Dialogs[0].Proposed;
  EXPECT_EQ(std::filesystem::path(proposed).parent_path(), Folder);
  EXPECT_TRUE(std::regex_match(std::filesystem::path(proposed).filename().string(),
                               std::regex(R"(run-20\d\d[01]\d[0-3]\d-[0-2]\d[0-5]\d[0-5]\d\.csv)")))
      << proposed;
  EXPECT_TRUE(Backend->Boxes.empty());
  vExpect_Data_File_Holds_The_Store(path);
  EXPECT_TRUE(std::filesystem::exists(Folder / "stopped.summary.csv"));
  // A stored voltage needs its 9 digits: 0.15 V of channel 0 is not 0.15 as a float.
  const auto rows = vCsv_Rows(sFile_Text(path));
  EXPECT_NE(rows[1][1].find('.'), std::string::npos);
  EXPECT_EQ(rows[1][1].find(','), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Folder / "stopped.csv.part"));
}

// "Очистить все" during a run: the cleared cycle 0 is never read, so it is neither written nor
// averaged; the records hold what was read after the clearing.
TEST_F(RunFilesTest, RunClearedMidwayIsSavedFromTheFirstCycleReadAfterIt) {
  vOpen_On(DefaultSimScenario());
  vRun_With([&](int cycle) {
    if (cycle == 3) Form->Button_Settings_Delete_Values->Click();
    if (cycle == 7) Form->Button_Settings_Start_Stop->Click();
  });
  ASSERT_EQ(Form->Button_Settings_Start_Stop->Caption(), "ПУСК");
  ASSERT_GT(MeasurementStore.ReadIndex, 0);
  EXPECT_TRUE(Item("MenuItem_Records_Save").Enabled());
  const auto path = Folder / "cleared.csv";
  vSave_As(path);
  vExpect_Data_File_Holds_The_Store(path, 1);
  const auto rows = vCsv_Rows(sFile_Text(path));
  EXPECT_EQ(rows[1][0], "1");
  EXPECT_NE(rows[1][1], "0") << "cycle 1 was read after the clearing";
  // The summary's average is over the cycles read: 1 to ReadIndex, summed as the grid sums.
  float sum = 0.0f;
  for (int k = 1; k <= MeasurementStore.ReadIndex; ++k) sum += MeasurementStore.InputSeries[5][k];
  const auto summary = vCsv_Rows(sFile_Text(Folder / "cleared.summary.csv"));
  EXPECT_EQ(fParse(summary[6][3]), sum / static_cast<float>(MeasurementStore.ReadIndex));
  EXPECT_EQ(RunRecord.Result->CyclesStored, MeasurementStore.ReadIndex);
}

TEST_F(RunFilesTest, SummaryRowsAgreeWithTheGridCaptions) {
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].Volts[12] = 2.5;
  vOpen_On(scenario);
  Form->Button_Settings_Change_Stops->Click();      // every channel judged
  Form->CheckBox_Settings_Stop->SetChecked(false);  // judged, but no alarm ends the run
  vRun_Stopped_At(20);
  const auto path = Folder / "summary.csv";
  vSave_As(path);
  const auto rows = vCsv_Rows(sFile_Text(Folder / "summary.summary.csv"));
  ASSERT_EQ(rows.size(), 1u + CHANNEL_COUNT) << "one table, nothing after the channels";
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"\xEF\xBB\xBFКанал", "Uрасч.", "Uопорн.", "Uсчит.ср.", "Uразбр. макс.",
                                      "Uразбр.ср.", "Kмасшт.ср.расч.", "Проверялся", "Вне допуска"}));
  auto caption = [&](const char* prefix, int ch) {
    return Get<TLabel>(prefix + std::to_string(ch)).Caption();
  };
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const auto& row = rows[static_cast<size_t>(ch + 1)];
    ASSERT_EQ(row.size(), 9u) << "channel " << ch;
    EXPECT_EQ(row[0], std::to_string(ch));
    EXPECT_EQ(fParse(row[1]), static_cast<float>(ch)) << "the account edits hold the channel numbers";
    EXPECT_EQ(row[2], caption("Label_Gains_Channel", ch));
    // The grid's general format is the float widened to 15 digits: read back, it is the float.
    EXPECT_EQ(fParse(row[3]), static_cast<float>(std::stod(caption("Label_Input_Averages_Channel", ch))));
    EXPECT_EQ(fParse(row[4]), static_cast<float>(std::stod(caption("Label_Deltas_Channel", ch))));
    EXPECT_NEAR(fParse(row[5]), std::stod(caption("Label_Delta_Averages_Channel", ch)), 5e-8);
    EXPECT_EQ(fParse(row[6]),
              static_cast<float>(std::stod(caption("Label_Multiplier_Averages_Channel", ch))));
    EXPECT_EQ(row[7], "да");
  }
  // Channel 12 reads 2.5 V against 12 V expected, its neighbour 13 reads 2.1 V, 0.4 V below it.
  EXPECT_EQ(rows[13][8], "Uразбр. макс.; Uразбр.ср.");
  EXPECT_EQ(rows[14][8], "Uразбр. макс.; Uразбр.ср.; Uсчит.");
  // The run's facts beside it, as numbers where they are figures.
  const auto facts = vCsv_Records(sFile_Text(Folder / "summary.facts.csv"));
  ASSERT_EQ(facts.size(), 2u);
  ASSERT_EQ(facts[0].size(), facts[1].size());
  std::map<std::string, std::string> fact;
  for (size_t i = 0; i < facts[0].size(); ++i) fact[facts[0][i]] = facts[1][i];
  const std::pair<const char*, const char*> expected[] = {
      {"Частота запрошенная (Гц)", "100000"}, {"Допуск Uразбр. макс. (В)", "0.0217"},
      {"Допуск Uразбр.ср. (В)", "0.0138"},    {"Допуск перепада Uсчит. (В)", "0.17"},
      {"Допуск Uсмещ.расч. (В)", "0.00114"},  {"Циклов сохранено", "20"},
      {"Диапазон по умолчанию", "0-10В"}};
  for (const auto& [label, value] : expected) EXPECT_EQ(fact[label], value) << label;
}

TEST_F(RunFilesTest, RefusedWriteShowsAMessageAndKeepsTheRun) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(3);
  const int last = MeasurementStore.ReadIndex;
  const float first = MeasurementStore.InputSeries[5][0];
  const auto refused = Folder / "no such folder" / "run.csv";
  vSave_As(refused);
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
  EXPECT_EQ(Backend->Boxes[0].Icon(), MB_ICONERROR);
  // The write's own reason is named between the file and the advice.
  EXPECT_EQ(Backend->Boxes[0].Text,
            "Не удалось записать файл \"" + refused.string() +
                "\": папка не существует (ENOENT). Данные прогона сохранены в программе: "
                "выберите другую папку или имя файла.");
  EXPECT_FALSE(std::filesystem::exists(refused));
  // Nothing lost: the same run saves elsewhere.
  EXPECT_EQ(MeasurementStore.ReadIndex, last);
  EXPECT_EQ(MeasurementStore.InputSeries[5][0], first);
  EXPECT_TRUE(Item("MenuItem_Records_Save").Enabled());
  vSave_As(Folder / "second.csv");
  EXPECT_EQ(Backend->Boxes.size(), 1u);
  vExpect_Data_File_Holds_The_Store(Folder / "second.csv");
}

TEST_F(RunFilesTest, CancelledDialogWritesNothing) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(2);
  Backend->DialogAnswers = {std::nullopt};
  ASSERT_TRUE(Item("MenuItem_Records_Save").Click());
  EXPECT_EQ(Backend->Dialogs.size(), 1u);
  EXPECT_TRUE(Backend->Boxes.empty());
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    EXPECT_NE(entry.path().extension(), ".csv") << entry.path();
}

// A close asked while the file dialog is open waits for it, as for a box: the file the operator
// chose is written whole, and only then does the window close.
TEST_F(RunFilesTest, CloseWhileTheDialogIsOpenWaitsForTheSaveAndIsSafe) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(2);
  bool closed_while_open = true;
  Backend->OnDialog = [&](const THeadlessBackend::Dialog&) {
    Form->Close();
    closed_while_open = Form->ComponentCount() == 0;
  };
  vSave_As(Folder / "late.csv");
  EXPECT_FALSE(closed_while_open);
  EXPECT_EQ(Form->ComponentCount(), 0);
  std::ifstream saved(Folder / "late.csv");
  std::string header, row;
  ASSERT_TRUE(std::getline(saved, header));
  int rows = 0;
  while (std::getline(saved, row)) ++rows;
  EXPECT_EQ(rows, 2) << "cycles 0 and 1: the stop came during cycle 2";
  EXPECT_TRUE(Backend->Boxes.empty());
}

TEST_F(RunFilesTest, ExitClosesThroughTheCloseQueryAlsoDuringARun) {
  vOpen_On(DefaultSimScenario());
  vRun_With([&](int cycle) {
    if (cycle == 3) {
      EXPECT_TRUE(Item("MenuItem_Exit").Click());
    }
  });
  EXPECT_TRUE(MeasurementStore.StopRequested) << "the close query stopped the run";
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
}

TEST_F(RunFilesTest, AboutNamesTheProgramVersionLibraryAndSettingsFile) {
  vOpen_On(DefaultSimScenario());
  ASSERT_TRUE(Item("MenuItem_About").Click());
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "О программе");
  EXPECT_EQ(Backend->Boxes[0].Icon(), MB_ICONINFORMATION);
  EXPECT_EQ(
      Backend->Boxes[0].Text,
      "Кивмар PCI-1713x\nВерсия 1.3.0.0\nБиблиотека устройства: Имитация плат PCI-1713 на стенде делителей\n"
      "Файл настроек: " +
          SettingsPath().string());
}

}  // namespace

namespace {

// The summary beside the chosen file is replaced only when the operator agrees, in one question
// that names it; "Нет" writes neither file.
TEST_F(RunFilesTest, AnExistingSummaryIsReplacedOnlyWhenTheOperatorAgrees) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(4);
  const auto data = Folder / "x.csv";
  const auto summary = Folder / "x.summary.csv";
  std::ofstream(summary) << "MY OWN NOTES";
  Backend->Answers = {IDNO};
  vSave_As(data);
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Подтверждение");
  EXPECT_NE(Backend->Boxes[0].Text.find(summary.string()), std::string::npos);
  EXPECT_EQ(sFile_Text(summary), "MY OWN NOTES");
  EXPECT_FALSE(std::filesystem::exists(data));
  EXPECT_FALSE(std::filesystem::exists(Folder / "x.facts.csv"));

  Backend->Answers = {IDYES};
  vSave_As(data);
  EXPECT_EQ(Backend->Boxes.size(), 2u);
  vExpect_Data_File_Holds_The_Store(data);
  EXPECT_EQ(sFile_Text(summary).rfind("\xEF\xBB\xBFКанал,", 0), 0u) << "the summary was written";
  EXPECT_TRUE(std::filesystem::exists(Folder / "x.facts.csv"));
}

// A board that opened at discovery and fails at the run's start: the records say so, no channel
// reads "годен" and no row that was never read is written.
TEST_F(RunFilesTest, ARunThatNeverReadCarriesItsFailureAndNoRow) {
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].OpenStatus = 4122;
  scenario.Devices[0].OpenFailsFromCall = 2;
  vOpen_On(scenario);
  Form->Button_Settings_Change_Stops->Click();
  Form->Button_Settings_Start_Stop->Click();
  ASSERT_FALSE(Backend->Boxes.empty());
  ASSERT_TRUE(RunRecord.Result.has_value());
  const RunResult& result = *RunRecord.Result;
  EXPECT_EQ(result.CyclesStored, 0);
  ASSERT_GE(result.Reasons.size(), 2u);
  EXPECT_NE(result.Reasons[1].find("Отказ при работе с платой: " + Backend->Boxes[0].Text), std::string::npos)
      << result.Reasons[1];
  for (const ChannelResult& c : result.Channels) EXPECT_EQ(c.Status(), "не измерен");
  Backend->Boxes.clear();
  vSave_As(Folder / "never.csv");
  EXPECT_EQ(vCsv_Rows(sFile_Text(Folder / "never.csv")).size(), 1u) << "the header alone";
}

// The average achieved rate is the run's own: cycles stored over the run loop's time, not the
// notice's figure of the latest slow cycle.
TEST_F(RunFilesTest, AchievedRateIsTheRunsOwnAverage) {
  SimScenario scenario = DefaultSimScenario();
  scenario.Devices[0].ScanMicroseconds = 500;  // two scans a cycle: at most 1000 cycles a second
  vOpen_On(scenario);
  vRun_Stopped_At(50);
  ASSERT_TRUE(RunRecord.Result.has_value());
  const RunResult& result = *RunRecord.Result;
  EXPECT_TRUE(result.RateLowered);
  EXPECT_EQ(result.RequestedRateHz, 100000);
  EXPECT_GT(result.AchievedRateHz, 900.0);
  EXPECT_LE(result.AchievedRateHz, 1000.0);
  EXPECT_EQ(result.CyclesStored, MeasurementStore.ReadIndex + 1);
}

}  // namespace
