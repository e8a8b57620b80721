#include "app/batch/journal_print.h"

#include <nlohmann/json.hpp>

#include "app/archive_station.h"
#include "app/batch/batch_checks.h"
#include "app/batch/batch_run.h"
#include "app/journal_source.h"

namespace {

constexpr int PRINT_PAGE = 500;
constexpr int EXIT_ARCHIVE = 3;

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
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  if (!line.Json) out << sJournal_Csv_Header().substr(3);  // the terminal needs no byte-order mark
  for (int offset = 0;; offset += PRINT_PAGE) {
    const std::vector<ArchiveEntry> page = archive->Page(filter, offset, PRINT_PAGE, error);
    if (!error.empty()) {
      err << "Kivmar_ADC: архив проверок не прочитан: " << error << "\n";
      return EXIT_ARCHIVE;
    }
    for (const ArchiveEntry& e : page) {
      if (!line.Json) {
        out << sJournal_Csv_Row(e);
        continue;
      }
      entries.push_back({{"id", e.Id},           {"time", e.Time},         {"serial", e.Serial},
                         {"operator", e.Operator}, {"station", e.Station},   {"board", e.Board},
                         {"verdict", e.Verdict},   {"reasons", e.Reasons},   {"refers_to", e.RefersTo},
                         {"failed_channels", e.FailedChannels}, {"failed_tolerances", e.FailedTolerances},
                         {"files", e.Files}});
    }
    if (static_cast<int>(page.size()) < PRINT_PAGE) break;
  }
  if (line.Json) out << entries.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return 0;
}
