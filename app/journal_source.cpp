/*
 * Answers the journal window from the archive, translating its filters, keys and sides into the
 * archive's own types and the entries back into rows. NewReader opens a connection and hands it to
 * a reader, which owns it for its queries and its CSV export; Reprint uses the connection the
 * journal object itself holds. A reprint goes from the archived document to a run result, then to
 * files, and only after those are written to a new archive entry.
 */
#include "app/journal_source.h"

#include <iterator>

#include "app/archive_outcome.h"
#include "app/archive_station.h"
#include "app/records_folder.h"
#include "platform/forms/forms.h"
#include "platform/os/file_replace.h"
#include "records/archive_record.h"
#include "records/record_names.h"
#include "records/record_set.h"
#include "records/record_text.h"
#include "records/run_csv.h"
#include "records/sinks/record_sinks.h"

namespace {

// Rows asked for per page in Export, and also its end test: a shorter page is the last. With 2500
// matches the pages hold 1000, 1000 and 500; with 2000 a third, empty page ends the loop.
constexpr int EXPORT_PAGE = 1000;

}  // namespace

ArchiveFilter Archive_Filter_Of(const TJournalFilter& filter) {
  return {filter.SerialPart, filter.Operator, filter.Verdict, filter.Since, filter.Until, ""};
}

TJournalRow Journal_Row_Of(const ArchiveEntry& entry) {
  return {entry.Id,      entry.Time,  entry.Serial,  entry.Operator,
          entry.Station, entry.Board, entry.Verdict, sJoined(entry.Reasons, " ")};
}

std::unique_ptr<TJournalReader> TArchiveJournal::NewReader(std::string& error) {
  // The opener is tested first because calling an empty std::function would throw; without one the
  // result is the same null reader as after a refused opening.
  std::unique_ptr<Archive> archive = open_ ? open_(error) : nullptr;
  if (!archive) {
    if (error.empty()) error = "архив проверок не открыт";
    return nullptr;
  }
  return std::make_unique<TArchiveJournalReader>(std::move(archive));
}

std::vector<TJournalRow> TArchiveJournalReader::Rows(const TJournalFilter& filter, const TJournalKey& key,
                                                     TJournalSide side, int limit, std::string& error) {
  std::vector<TJournalRow> rows;
  const ArchiveSide archive_side = side == TJournalSide::Older ? ArchiveSide::Older : ArchiveSide::Newer;
  for (const ArchiveEntry& entry :
       archive_->PageAt(Archive_Filter_Of(filter), ArchiveKey{key.Time, key.Id}, archive_side, limit, error))
    rows.push_back(Journal_Row_Of(entry));
  return rows;
}

int TArchiveJournalReader::Count(const TJournalFilter& filter, std::string& error) {
  return archive_->Count(Archive_Filter_Of(filter), error);
}

TJournalFigures TArchiveJournalReader::Figures(const TJournalFilter& filter, std::string& error) {
  const ArchiveFigures figures = archive_->Figures(Archive_Filter_Of(filter), Archive_Counted(), error);
  TJournalFigures shown{figures.Boards, figures.Good, figures.NotGood, figures.FirstPassYieldPercent, {}, {}};
  for (const auto& [channel, count] : figures.ChannelFailures)
    shown.ChannelFailures.push_back({"Канал " + std::to_string(channel), count});
  shown.ToleranceFailures = figures.ToleranceFailures;
  return shown;
}

std::vector<std::string> TArchiveJournal::Verdicts() const {
  return {std::begin(VERDICT_TEXTS), std::end(VERDICT_TEXTS)};
}

std::string TArchiveJournal::FailedVerdict() const {
  return VERDICT_FAILED;
}

void TArchiveJournal::Reprint(int64_t id) {
  const char* const caption = "Отчет о проверке";
  ArchiveEntry entry;
  std::string error;
  RunResult result;
  // Get must run first, as the parse reads the Document it fills. Both report into the same error
  // text, so one message serves either failure.
  if (!archive_->Get(id, entry, error) || !bRun_Result_From_Json(entry.Document, result, error)) {
    Application->MessageBox("Запись архива №" + std::to_string(id) + " не прочитана: " + error, "Ошибка!",
                            MB_OK | MB_ICONERROR);
    return;
  }
  const std::vector<const RecordSink*> sinks = RecordSinksBeside("report-pdf");
  std::string path = sReport_File_Path(sRecords_Folder(), result.Serial, result.Identity.EndSeconds);
  if (!Application->SaveFileDialog(caption, RecordSinkFilter(*sinks.front()), path)) return;
  // A refusal returns before the archive is touched, so a reprint that was not fully written
  // leaves no entry.
  if (const std::vector<RecordSetRefusal> refused = RecordSetWriteAt(result, sinks, path); !refused.empty()) {
    Application->MessageBox("Не удалось записать файл \"" + refused[0].Path + "\": " + refused[0].Error + ".",
                            "Ошибка!", MB_OK | MB_ICONERROR);
    return;
  }
  // The reprint is one more entry of the same run, referring to its first.
  ArchiveEntry reprint = Archive_Entry_Of(result);
  const ArchiveWrite written = archive_->Add(reprint, error);
  vArchive_Outcome_Show(written, error);
}

std::string sJournal_Csv_Header() {
  return std::string(CSV_BYTE_ORDER_MARK) +
         "Запись,Дата и время,Заводской номер,Оператор,Станция,Плата,Итог,Причины,Повтор записи\n";
}

std::string sJournal_Csv_Row(const ArchiveEntry& entry) {
  // A RefersTo of 0 leaves the last field empty but keeps its comma, so the row still has the
  // header's nine columns.
  return std::to_string(entry.Id) + "," + sCsv_Field(entry.Time) + "," + sCsv_Field(entry.Serial) + "," +
         sCsv_Field(entry.Operator) + "," + sCsv_Field(entry.Station) + "," + sCsv_Field(entry.Board) + "," +
         sCsv_Field(entry.Verdict) + "," + sCsv_Field(sJoined(entry.Reasons, " ")) + "," +
         (entry.RefersTo ? std::to_string(entry.RefersTo) : std::string()) + "\n";
}

bool TArchiveJournalReader::Export(const TJournalFilter& filter, const std::string& path,
                                   std::string& error) {
  TFileReplace file(path);
  file.Write(sJournal_Csv_Header());
  const ArchiveFilter wanted = Archive_Filter_Of(filter);
  // Page after page by key: each page reads only its own rows, however long the journal.
  for (ArchiveKey after; !file.Failed();) {
    std::string page_error;
    const std::vector<ArchiveEntry> page =
        archive_->PageAt(wanted, after, ArchiveSide::Older, EXPORT_PAGE, page_error);
    // A page that could not be read abandons the whole file with the archive's reason, so a
    // journal cut short does not pass for a complete one.
    if (!page_error.empty()) file.Abandon(page_error);
    for (const ArchiveEntry& entry : page) file.Write(sJournal_Csv_Row(entry));
    if (static_cast<int>(page.size()) < EXPORT_PAGE) break;
    // The next page goes on from the last row written; the id tells apart entries of the same
    // time. An empty page has already left the loop above, so back() has a row to take.
    after = {page.back().Time, page.back().Id};
  }
  if (file.Commit()) return true;
  error = file.Error();
  return false;
}
