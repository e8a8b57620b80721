/*
 * Formats a run's stored readings as CSV lines and quotes free text for CSV fields; the header and
 * the rows walk the channels in the same order, three columns each, so a column added to one
 * belongs in the other.
 */
#include "records/run_csv.h"

#include <string_view>

#include "records/record_numbers.h"

const char* const CSV_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::string sRun_Csv_Header() {
  std::string header = "Цикл";
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const std::string n = std::to_string(ch);
    header += ",Uсчит." + n + ",Uсчит.цифр." + n + ",Uразбр." + n;
  }
  return header + "\n";
}

std::string sRun_Csv_Row(const RunResult& result, int i) {
  const RunSeries& series = result.Series;
  // A run cleared midway can have First = 1, and then i = 0 prints cycle 1.
  std::string row = std::to_string(series.First + i);
  row.reserve(CHANNEL_COUNT * 30);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    row += ',';
    row += sRecord_Float(series.Input(ch, i));
    row += ',';
    row += sRecord_Float(series.Code(ch, i));
    row += ',';
    row += sRecord_Float(series.Spread(ch, i));
  }
  return row + "\n";
}

std::string sCsv_Field(const std::string& text) {
  // A spreadsheet takes a field that begins so for a formula: a quote before it keeps it text.
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\n\r") == std::string::npos) return text;
  // Quotes inside are doubled: a"b becomes "a""b", while =1+2 becomes "'=1+2".
  std::string quoted = formula ? "\"'" : "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}
