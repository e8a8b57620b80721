// The journal window's view of the archive: rows, figures, a reprint of an entry's report from
// its archived result, and the filtered rows exported as CSV.
#pragma once

#include <memory>

#include "platform/archive/archive.h"
#include "platform/forms/journal.h"

class TArchiveJournal : public TJournalSource {
 public:
  explicit TArchiveJournal(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}
  int Count(const TJournalFilter& filter, std::string& error) override;
  std::vector<TJournalRow> Rows(const TJournalFilter& filter, int offset, int limit, std::string& error) override;
  TJournalFigures Figures(const TJournalFilter& filter, std::string& error) override;
  std::vector<std::string> Verdicts() const override;
  std::string FailedVerdict() const override;
  void Reprint(int64_t id) override;
  bool Export(const TJournalFilter& filter, const std::string& path, std::string& error) override;

 private:
  std::unique_ptr<Archive> archive_;
};

// An entry as the journal's row, its reasons joined.
TJournalRow Journal_Row_Of(const ArchiveEntry& entry);
ArchiveFilter Archive_Filter_Of(const TJournalFilter& filter);
// The CSV text of entries: a header, then one row each.
std::string sJournal_Csv_Header();
std::string sJournal_Csv_Row(const ArchiveEntry& entry);
