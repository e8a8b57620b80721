// The journal window's view of the archive: rows by key, the count, the figures and the filtered
// rows exported as CSV, each reader of the window's threads on an archive connection of its own;
// a reprint of an entry's report from its archived result.
#pragma once

#include <functional>
#include <memory>

#include "app/archive_station.h"
#include "platform/archive/archive.h"
#include "records/journal.h"

// Opens one more connection to the archive the window shows, for a reader's thread.
using ArchiveOpener = std::function<std::unique_ptr<Archive>(std::string& error)>;

class TArchiveJournal : public TJournalSource {
 public:
  // archive serves the reprints on the window's thread; open, the readers.
  explicit TArchiveJournal(std::unique_ptr<Archive> archive, ArchiveOpener open = pArchive_Open)
      : archive_(std::move(archive)), open_(std::move(open)) {}
  std::unique_ptr<TJournalReader> NewReader(std::string& error) override;
  std::vector<std::string> Verdicts() const override;
  std::string FailedVerdict() const override;
  void Reprint(int64_t id) override;

 private:
  std::unique_ptr<Archive> archive_;
  ArchiveOpener open_;
};

// The journal's questions over one archive connection (see TJournalReader).
class TArchiveJournalReader : public TJournalReader {
 public:
  explicit TArchiveJournalReader(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}
  std::vector<TJournalRow> Rows(const TJournalFilter& filter, const TJournalKey& key, TJournalSide side,
                                int limit, std::string& error) override;
  int Count(const TJournalFilter& filter, std::string& error) override;
  TJournalFigures Figures(const TJournalFilter& filter, std::string& error) override;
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
