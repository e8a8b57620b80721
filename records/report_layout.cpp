#include "records/report_layout.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "records/record_numbers.h"
#include "records/record_text.h"
#include "records/run_summary.h"

const char* const REPORT_TITLE = "Протокол проверки платы аналогового ввода PCI-1713";

namespace {

// The bytes of one UTF-8 character starting with this byte.
size_t Utf8_Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  // A stray continuation byte or invalid lead counts as one character, so the caller still moves
  // forward.
  return 1;
}

// The most characters a figure takes in fixed notation before its column (about 15 characters
// wide on the page) turns to scientific notation.
constexpr size_t kFixedRoom = 12;

std::string sNumber(double value, std::chars_format format, int precision) {
  char buffer[400];
  if (value == 0.0) value = 0.0;  // no "-0"
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, end.ptr);
}

// One column's figures in one notation, so that they line up and compare at a glance: fixed with
// the column's decimals, or, where one of them would not fit the column so, all in scientific
// notation with as many significant digits. A value not measured shows as "—".
std::vector<std::string> sColumn_Figures(const std::vector<std::optional<double>>& values, int decimals) {
  bool scientific = false;
  for (const std::optional<double>& value : values)
    scientific = scientific || (value && std::isfinite(*value) &&
                                sNumber(*value, std::chars_format::fixed, decimals).size() > kFixedRoom);
  std::vector<std::string> texts;
  for (const std::optional<double>& value : values)
    texts.push_back(!value       ? std::string("—")
                    : scientific ? sNumber(*value, std::chars_format::scientific, decimals - 1)
                                 : sNumber(*value, std::chars_format::fixed, decimals));
  return texts;
}

}  // namespace

std::string sReport_Date_Time(std::int64_t seconds) {
  return sLocal_Time_Format(seconds, "%d.%m.%Y %H:%M:%S");
}

std::string sPage_Value(const std::string& text, size_t limit) {
  std::string shown;
  size_t characters = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Checked before the next character is taken, so a text of exactly limit characters stays
    // whole: with limit 3, "abc" is unchanged and "abcd" becomes "abc…".
    if (characters == limit) return shown + "…";
    if (c == '\n' || c == '\r') {
      shown += "↵";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      shown += "·";
      ++i;
    } else {
      // A sequence cut off at the end of the text is limited to the bytes left.
      const size_t n = std::min(Utf8_Length(c), text.size() - i);
      shown.append(text, i, n);
      i += n;
    }
    ++characters;
  }
  return shown;
}

TReportPage Report_Layout(const RunResult& result) {
  const RunIdentity& id = result.Identity;
  TReportPage page;
  page.Title = REPORT_TITLE;
  // The file tells who tested which board, and how it went, as the page does.
  if (!result.Operator.empty()) page.Author = sPage_Value(result.Operator);
  if (!result.Serial.empty()) page.Subject = sPage_Value(result.Serial);
  page.Keywords = "PCI-1713, протокол проверки, " + result.Verdict;
  for (const std::string& reason : result.Reasons) page.Reasons.push_back(sPage_Value(reason, 400));
  page.Verdict = result.Verdict;
  // A simulated run's verdict says nothing of its figures: their own judgement stands beside it.
  if (!result.Judgement.empty() && result.Judgement != result.Verdict)
    page.Verdict += " (по показаниям: " + result.Judgement + ")";
  // Only a real board that passed is printed green; a simulated run never looks like a pass.
  page.VerdictAlarm = !result.Passed();

  page.Facts = {
      {"Дата и время", sReport_Date_Time(id.EndSeconds)},
      {"Плата №", std::to_string(id.DeviceNumber)},
      {"Устройство", sPage_Value(id.BoardName)},
      {"Библиотека устройства", sPage_Value(id.Library)},
  };
  if (!id.DeviceFile.empty()) page.Facts.push_back({"Файл устройства", sPage_Value(id.DeviceFile)});
  if (id.Simulated) page.Facts.push_back({"Имитация", "да"});
  page.Facts.push_back({"Заводской номер", result.Serial.empty() ? "не указан" : sPage_Value(result.Serial)});
  page.Facts.push_back({"Оператор", result.Operator.empty() ? "не указан" : sPage_Value(result.Operator)});
  page.Facts.push_back({"Станция", sPage_Value(id.Station)});
  page.Facts.push_back({"Версия программы", sPage_Value(id.ProgramVersion)});
  for (const RunSetting& setting : vRun_Settings(result))
    page.Facts.push_back({setting.Label, sPage_Value(setting.Value)});

  page.TableHeadings = {"Канал",         "Uрасч.",     "Uопорн.",         "Uсчит.ср.",
                        "Uразбр. макс.", "Uразбр.ср.", "Kмасшт.ср.расч.", "Итог"};
  // Volts to the microvolt, spreads (often a few microvolts) to a tenth of one, the scale to six
  // decimals: each column in one notation.
  std::vector<std::optional<double>> expected, average, spread_max, spread_average, scale;
  for (const ChannelResult& c : result.Channels) {
    const auto figure = [&](float value) { return c.Measured ? std::optional<double>(value) : std::nullopt; };
    expected.push_back(c.Expected);
    average.push_back(figure(c.Average));
    spread_max.push_back(figure(c.SpreadMax));
    spread_average.push_back(figure(c.SpreadAverage));
    scale.push_back(c.Scale);
  }
  const std::vector<std::string> expected_texts = sColumn_Figures(expected, 6);
  const std::vector<std::string> average_texts = sColumn_Figures(average, 6);
  const std::vector<std::string> spread_max_texts = sColumn_Figures(spread_max, 7);
  const std::vector<std::string> spread_average_texts = sColumn_Figures(spread_average, 7);
  const std::vector<std::string> scale_texts = sColumn_Figures(scale, 6);
  for (size_t i = 0; i < result.Channels.size(); ++i) {
    const ChannelResult& c = result.Channels[i];
    const bool judged = c.Judged && c.Measured;
    const auto broke = [&](TToleranceRule rule) { return judged && c.Broken[rule]; };
    page.TableRows.push_back({
        {std::to_string(c.Channel)},
        {expected_texts[i]},
        {sPage_Value(c.Range, 20)},
        {average_texts[i], broke(TOLERANCE_INPUTS)},
        {spread_max_texts[i], broke(TOLERANCE_DELTAS) || broke(TOLERANCE_OFFSET_ACCOUNTS)},
        {spread_average_texts[i], broke(TOLERANCE_DELTA_AVERAGES)},
        {scale_texts[i]},
        {c.Status(), c.Failed() || (c.Judged && !c.Measured)},
    });
    page.Bars.push_back({std::to_string(c.Channel), c.Measured ? c.SpreadMax : 0.0, result.Tolerances.Deltas,
                         judged && bSpread_Max_Broken(c.SpreadMax, result.Tolerances.Deltas)});
  }
  page.ChartTitle = "Uразбр. макс. каналов и допуск " + sRecord_Short(result.Tolerances.Deltas) + " В";

  if (result.SelfTestRan) {
    bool error = false;
    for (const RunFinding& f : result.SelfTest) error = error || f.Error;
    page.FindingsHeading =
        std::string("Самоконтроль платы после прогона: ") + (error ? "неисправность"
                                                             : result.SelfTest.empty() ? "замечаний нет"
                                                                                       : "предупреждения");
    for (const RunFinding& f : result.SelfTest)
      page.Findings.push_back((f.Error ? "Ошибка: " : "Предупреждение: ") + f.Text);
  } else {
    page.FindingsHeading = "Самоконтроль платы после прогона не выполнялся.";
  }
  return page;
}
