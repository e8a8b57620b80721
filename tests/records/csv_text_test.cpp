// Texts in the CSV files come back as typed and never act: a field a spreadsheet would take for
// a formula is written as text, while the numbers stay numbers.
#include <gtest/gtest.h>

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

// The serial "=1+1" and an operator "@cmd" are texts in the summary; its figures are numbers.
TEST_F(CsvSummaryTest, TheSummaryKeepsTextsTextAndNumbersNumbers) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(4);
  ASSERT_TRUE(RunRecord.Result.has_value());
  RunResult result = *RunRecord.Result;
  result.Serial = "=1+1";
  result.Operator = "@cmd";
  result.Tolerances.Inputs = -0.5f;  // a figure with a sign stays a figure
  const std::string csv = sRun_Summary_Csv(result);
  EXPECT_NE(csv.find("\nЗаводской номер,\"'=1+1\"\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nОператор,\"'@cmd\"\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nДопуск перепада Uсчит. (В),-0.5\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nЦиклов сохранено,4\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nПлата №,0\n"), std::string::npos) << csv;
  EXPECT_EQ(csv.find(",'"), std::string::npos) << "no unquoted text begins with a quote";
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
      {{{"Разброс велик.", false}, {"Разница неисправна.", true}}, "Самоконтроль платы после прогона: неисправность"},
  };
  for (const HeadingCase& c : cases) {
    RunResult result = *RunRecord.Result;
    result.SelfTestRan = true;
    result.SelfTest = c.Findings;
    const TReportPage page = Report_Layout(result);
    EXPECT_EQ(page.FindingsHeading, c.Heading);
    ASSERT_EQ(page.Findings.size(), c.Findings.size());
    for (size_t i = 0; i < c.Findings.size(); ++i)
      EXPECT_EQ(page.Findings[i], (c.Findings[i].Error ? "Ошибка: " : "Предупреждение: ") + c.Findings[i].Text);
  }
}

}  // namespace
