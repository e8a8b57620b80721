#include "app/batch/journal_print.h"

#include <nlohmann/json.hpp>

#include "app/archive_station.h"
#include "app/batch/batch_checks.h"
#include "app/batch/batch_run.h"
#include "app/journal_source.h"
#include "records/record_text.h"
#include "records/run_csv.h"
#include "records/utf8_text.h"

namespace {

constexpr int PRINT_PAGE = 500;
constexpr int EXIT_ARCHIVE = 3;

// --simulated: a simulated run's verdict is ИМИТАЦИЯ whatever its figures say, so each row adds
// what they judged and what failed.
const char kSimulatedColumns[] = ",Итог по показаниям,Каналы вне допуска,Нарушенные допуски";

std::string sSimulated_Columns(const ArchiveEntry& e) {
  std::vector<std::string> channels;
  for (int channel : e.FailedChannels) channels.push_back(std::to_string(channel));
  return "," + sCsv_Field(e.Judgement) + "," + sCsv_Field(sJoined(channels, " ")) + "," +
         sCsv_Field(sJoined(e.FailedTolerances, "; "));
}

// A control character typed into a serial would act on the terminal (a colour, a cleared screen,
// a line that hides the one before): it is printed as an escape. In a CSV row: C0 as "\n", "\r",
// "\t" or "\xHH", DEL and a byte that is no UTF-8 character as "\xHH", a C1 control as "\u00HH",
// and the backslash doubled so that every escape reads back as one. In the JSON, whose own
// escapes cover C0 and the backslash, DEL and C1 as "\u00HH" inside its strings.
std::string sTerminal_Text(const std::string& text, bool json) {
  static const char HEX[] = "0123456789abcdef";
  const auto hex = [&](const char* prefix, unsigned char c) { return std::string(prefix) + HEX[c >> 4] + HEX[c & 0xF]; };
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t n = Utf8_Character(text, i, code);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (n == 2 && code >= 0x80 && code <= 0x9F) {
      shown += hex("\\u00", static_cast<unsigned char>(code));
    } else if (n == 1 && c == 0x7F) {
      shown += hex(json ? "\\u00" : "\\x", 0x7F);
    } else if (json || n > 1 || (n == 1 && c >= 0x20 && c != '\\')) {
      shown.append(text, i, n == 0 ? 1 : n);
    } else if (n == 0) {
      shown += hex("\\x", c);
    } else if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += hex("\\x", c);
    }
    i += n == 0 ? 1 : n;
  }
  return shown;
}

}  // namespace

int iJournal_Print(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (!bArchive_Url_Checked(err)) return BATCH_USAGE;
  std::string error;
  std::unique_ptr<Archive> archive = pArchive_Open(error);
  if (!archive) {
    err << "Kivmar_ADC: архив проверок не открыт: " << error << "\n";
    return EXIT_ARCHIVE;
  }
  ArchiveFilter filter;
  filter.SerialPart = line.Serial;
  filter.Since = line.Since;
  if (line.Simulated) filter.Verdict = VERDICT_SIMULATED;
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  if (!line.Json) {
    std::string header = sJournal_Csv_Header().substr(3);  // the terminal needs no byte-order mark
    if (line.Simulated) header.insert(header.size() - 1, kSimulatedColumns);
    out << header;
  }
  for (int offset = 0;; offset += PRINT_PAGE) {
    const std::vector<ArchiveEntry> page = archive->Page(filter, offset, PRINT_PAGE, error);
    if (!error.empty()) {
      err << "Kivmar_ADC: архив проверок не прочитан: " << error << "\n";
      return EXIT_ARCHIVE;
    }
    for (const ArchiveEntry& e : page) {
      if (!line.Json) {
        std::string row = sJournal_Csv_Row(e);
        if (line.Simulated) row.insert(row.size() - 1, sSimulated_Columns(e));
        out << sTerminal_Text(row.substr(0, row.size() - 1), false) << "\n";
        continue;
      }
      entries.push_back({{"id", e.Id},           {"time", e.Time},         {"serial", e.Serial},
                         {"operator", e.Operator}, {"station", e.Station},   {"board", e.Board},
                         {"verdict", e.Verdict},   {"judgement", e.Judgement},
                         {"reasons", e.Reasons},   {"run_key", e.RunKey},    {"refers_to", e.RefersTo},
                         {"failed_channels", e.FailedChannels}, {"failed_tolerances", e.FailedTolerances},
                         {"files", e.Files}});
    }
    if (static_cast<int>(page.size()) < PRINT_PAGE) break;
  }
  if (line.Json)
    out << sTerminal_Text(entries.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace), true)
        << "\n";
  return 0;
}
