#include "app/batch/journal_print.h"

#include <nlohmann/json.hpp>

#include "app/archive_station.h"
#include "app/batch/batch_checks.h"
#include "app/batch/batch_run.h"
#include "app/journal_source.h"
#include "records/record_text.h"
#include "records/run_csv.h"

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
        out << row;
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
  if (line.Json) out << entries.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return 0;
}
