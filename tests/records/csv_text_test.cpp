// Texts in the CSV files come back as typed and never act: a field a spreadsheet would take for
// a formula is written as text, while the numbers stay numbers.
#include <gtest/gtest.h>

#include <map>

#include "records/report_layout.h"
#include "records/run_csv.h"
#include "records/run_summary.h"
#include "records_fixture.h"

namespace {

struct FieldCase {
  const char* Text;
  const char* Field;
};

const FieldCase FIELD_CASES[] = {
    {"=1+1", "\"'=1+1\""},
    {"+7 999", "\"'+7 999\""},
    {"-0007", "\"'-0007\""},
    {"@SUM(A1:A9)", "\"'@SUM(A1:A9)\""},
    {"\tx", "\"'\tx\""},
    {"\rx", "\"'\rx\""},
    {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
    {"SN-0042", "SN-0042"},
    {"a=b", "a=b"},
    {"x,y", "\"x,y\""},
    {"", ""},
};

TEST(CsvText, AFieldBeginningAsAFormulaIsWrittenAsText) {
  for (const FieldCase& c : FIELD_CASES) EXPECT_EQ(sCsv_Field(c.Text), c.Field) << c.Text;
}

class CsvSummaryTest : public RecordsFixture {};

// The serial "=1+1" and an operator "@cmd" are texts in the facts; their figures are numbers.
// The facts are one header row and one row of values, the same columns whatever the run.
TEST_F(CsvSummaryTest, TheFactsKeepTextsTextAndNumbersNumbers) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(4);
  ASSERT_TRUE(RunRecord.Result.has_value());
  RunResult result = *RunRecord.Result;
  result.Serial = "=1+1";
  result.Operator = "@cmd";
  result.Tolerances.Inputs = -0.5f;  // a figure with a sign stays a figure
  const std::string csv = sRun_Facts_Csv(result);
  const auto records = vCsv_Records(csv);
  ASSERT_EQ(records.size(), 2u) << csv;
  ASSERT_EQ(records[0].size(), records[1].size()) << csv;
  std::map<std::string, std::string> facts;
  for (size_t i = 0; i < records[0].size(); ++i) facts[records[0][i]] = records[1][i];
  EXPECT_EQ(records[0][0], "\xEF\xBB\xBFИтог");
  EXPECT_EQ(facts["Заводской номер"], "'=1+1");
  EXPECT_EQ(facts["Оператор"], "'@cmd");
  EXPECT_EQ(facts["Допуск перепада Uсчит. (В)"], "-0.5");
  EXPECT_EQ(facts["Циклов сохранено"], "4");
  EXPECT_EQ(facts["Плата №"], "0");
  EXPECT_EQ(facts["Имитация"], "да");
  EXPECT_EQ(facts["Файл устройства"], "") << "a simulated board has none, and its column stays";
  EXPECT_EQ(facts["Частота в уведомлении (Гц)"], "") << "no notice, and its column stays";
  EXPECT_EQ(csv.find(",'"), std::string::npos) << "no unquoted text begins with a quote";

  // A lowered rate and a device file fill their columns; the header is the same.
  RunResult lowered = result;
  lowered.RateLowered = true;
  lowered.NoticeRateHz = 62500;
  lowered.Identity.DeviceFile = "/dev/comedi0";
  const auto other = vCsv_Records(sRun_Facts_Csv(lowered));
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0], records[0]);
  for (size_t i = 0; i < other[0].size(); ++i) facts[other[0][i]] = other[1][i];
  EXPECT_EQ(facts["Частота в уведомлении (Гц)"], "62500");
  EXPECT_EQ(facts["Файл устройства"], "/dev/comedi0");
}

// The summary is one table: a header row and one row per channel, each as wide as the header,
// with no second table after it.
TEST_F(CsvSummaryTest, TheSummaryIsOneTableOfChannels) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(4);
  ASSERT_TRUE(RunRecord.Result.has_value());
  RunResult result = *RunRecord.Result;
  result.Channels[3].Range = "-5..5=x";  // a text that begins as a formula stays a text
  const std::string csv = sRun_Summary_Csv(result);
  const auto records = vCsv_Records(csv);
  ASSERT_EQ(records.size(), 1u + CHANNEL_COUNT) << csv;
  for (const auto& record : records) EXPECT_EQ(record.size(), 9u);
  EXPECT_EQ(records[4][2], "'-5..5=x");
  EXPECT_EQ(csv.find("Параметр"), std::string::npos);
}

// The self-test's heading says what it found: nothing, warnings, or a fault.
TEST_F(CsvSummaryTest, TheReportsSelfTestHeadingSaysWhatWasFound) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(4);
  ASSERT_TRUE(RunRecord.Result.has_value());
  struct HeadingCase {
    std::vector<RunFinding> Findings;
    const char* Heading;
  };
  const HeadingCase cases[] = {
      {{}, "Самоконтроль платы после прогона: замечаний нет"},
      {{{"Разброс велик.", false}}, "Самоконтроль платы после прогона: предупреждения"},
      {{{"Разброс велик.", false}, {"Разница неисправна.", true}},
       "Самоконтроль платы после прогона: неисправность"},
  };
  for (const HeadingCase& c : cases) {
    RunResult result = *RunRecord.Result;
    result.SelfTestRan = true;
    result.SelfTest = c.Findings;
    const TReportPage page = Report_Layout(result);
    EXPECT_EQ(page.FindingsHeading, c.Heading);
    ASSERT_EQ(page.Findings.size(), c.Findings.size());
    for (size_t i = 0; i < c.Findings.size(); ++i)
      EXPECT_EQ(page.Findings[i],
                (c.Findings[i].Error ? "Ошибка: " : "Предупреждение: ") + c.Findings[i].Text);
  }
}

}  // namespace
