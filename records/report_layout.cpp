#include "records/report_layout.h"

#include "measure/store/measurement_store.h"
#include "records/record_numbers.h"
#include "records/run_csv.h"
#include "records/run_record.h"
#include "records/run_summary.h"

const char* const REPORT_TITLE = "Протокол проверки платы аналогового ввода PCI-1713";
const char* const REPORT_PASSED = "ГОДЕН";
const char* const REPORT_FAILED = "НЕ ГОДЕН";

namespace {

bool bBroke(const ChannelSummary& s, const char* tolerance) {
  for (const std::string& b : s.Broken)
    if (b == tolerance) return true;
  return false;
}

std::string sBroken_Text(const ChannelSummary& s) {
  std::string text;
  for (size_t i = 0; i < s.Broken.size(); ++i) text += (i ? ", " : "") + s.Broken[i];
  return text;
}

}  // namespace

std::vector<std::string> vReport_Reasons() {
  std::vector<std::string> reasons;
  const int stored = iRun_Csv_Row_Count();
  if (stored < CYCLE_CAPACITY)
    reasons.push_back("Прогон не завершен: сохранено циклов " + std::to_string(stored) + " из " +
                      std::to_string(CYCLE_CAPACITY) + ".");
  if (RunRecord.ClearedDuringRun) reasons.push_back("Во время прогона нажата кнопка \"Очистить все\".");
  bool any_checked = false;
  for (const ChannelSummary& s : vChannel_Summaries()) {
    any_checked = any_checked || s.Checked;
    if (s.Failed()) reasons.push_back("Канал " + std::to_string(s.Channel) + ": вне допуска " + sBroken_Text(s));
  }
  if (!any_checked) reasons.push_back("Ни один канал не проверялся.");
  return reasons;
}

TReportPage Report_Layout(const ReportInputs& inputs) {
  const MeasurementStoreData& store = MeasurementStore;
  TReportPage page;
  page.Title = REPORT_TITLE;
  page.Reasons = vReport_Reasons();
  page.VerdictAlarm = !page.Reasons.empty();
  page.Verdict = page.VerdictAlarm ? REPORT_FAILED : REPORT_PASSED;

  page.Facts = {
      {"Дата и время", inputs.DateTime},
      {"Плата №", inputs.BoardNumber},
      {"Устройство", inputs.DeviceName},
      {"Библиотека устройства", inputs.Library},
      {"Заводской номер", inputs.Serial},
      {"Оператор", inputs.Operator},
  };
  for (const RunSetting& setting : vRun_Settings()) page.Facts.push_back({setting.Label, setting.Value});

  page.TableHeadings = {"Канал", "Uрасч.", "Uопорн.", "Uсчит.ср.", "Uразбр. макс.", "Uразбр.ср.",
                        "Kмасшт.ср.расч.", "Итог"};
  for (const ChannelSummary& s : vChannel_Summaries()) {
    const bool judged = s.Checked;
    page.TableRows.push_back({
        {std::to_string(s.Channel)},
        {sRecord_Short(s.Expected)},
        {s.Range},
        {sRecord_Short(s.Average), judged && bBroke(s, "Uсчит.")},
        {sRecord_Short(s.SpreadMax), judged && (bBroke(s, "Uразбр. макс.") || bBroke(s, "Uсмещ.расч."))},
        {sRecord_Fixed(s.SpreadAverage, 7), judged && bBroke(s, "Uразбр.ср.")},
        {sRecord_Short(s.Scale)},
        {!judged ? "не проверялся" : s.Failed() ? "не годен" : "годен", s.Failed()},
    });
    page.Bars.push_back({std::to_string(s.Channel), s.SpreadMax, store.ToleranceDeltas,
                         judged && s.SpreadMax > store.ToleranceDeltas});
  }
  page.ChartTitle = "Uразбр. макс. каналов и допуск " + sRecord_Short(store.ToleranceDeltas) + " В";

  if (RunRecord.SelfTestRunNumber != 0 && RunRecord.SelfTestRunNumber == RunRecord.RunNumber) {
    bool error = false;
    for (const RecordFinding& f : RunRecord.SelfTestFindings) error = error || f.Error;
    page.FindingsHeading = std::string("Самоконтроль платы после прогона: ") +
                           (error                                   ? "неисправность"
                            : RunRecord.SelfTestFindings.empty() ? "замечаний нет"
                                                                    : "предупреждения");
    for (const RecordFinding& f : RunRecord.SelfTestFindings)
      page.Findings.push_back((f.Error ? "Ошибка: " : "Предупреждение: ") + f.Text);
  } else {
    page.FindingsHeading = "Самоконтроль платы после прогона не выполнялся.";
  }
  return page;
}
