// The journal's rows for a table view: a few pages around the place shown, each read by key next
// to a row already shown (older as the view scrolls down, newer as it scrolls back up), never the
// rows before it; a jump reads only the page where it lands. Pages, the count and the figures are
// read off the window's thread (journal_lane.h) and shown as they come: the first page at once,
// the count and the figures when ready; an answer to an older filter is dropped.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/records_view/journal_lane.h"
#include "records/journal.h"

class TQtJournalModel : public QAbstractTableModel {
 public:
  static constexpr int kPageRows = 100;
  // Rows kept around the place shown; beyond them the far pages are let go and read again by key.
  static constexpr int kKeptRows = 5 * kPageRows;
  enum Column { kTime, kSerial, kOperator, kStation, kBoard, kVerdict, kReasons, kColumns };

  explicit TQtJournalModel(std::shared_ptr<TJournalSource> source, QObject* parent = nullptr);
  ~TQtJournalModel() override;

  // Starts again from the newest row under this filter: the first page, then the count and the
  // figures, are asked at once and shown as each comes.
  void SetFilter(const TJournalFilter& filter);
  const TJournalFilter& Filter() const { return filter_; }
  // The number of filtered rows once counted; until then none.
  std::optional<int> Total() const { return total_; }
  // The figures of the filter once worked out; until then none.
  const std::optional<TJournalFigures>& Figures() const { return figures_; }
  const TJournalRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  // Where the first row held stands in the whole journal (0: the newest); after a jump into the
  // middle, an estimate until the count and the ends meet it.
  int FirstIndex() const { return first_index_; }
  // The reason the latest question under this filter was not answered, empty while all were.
  const std::string& Error() const { return error_; }
  // A page asked and not here yet.
  bool PageAsked() const { return pages_asked_ > 0; }
  // Told on the window's thread whenever a page, the count, the figures or a reason has come.
  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  // Newer rows than the first held are there to read (let go before, or before a jump's page).
  bool CanFetchNewer() const;
  void FetchNewer();
  // Moves to a place in the journal, 0 the newest row and 1 the oldest, reading only the page
  // there: by its end, or by the time between the newest and the oldest row's times.
  void JumpTo(double place);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Older rows: the next page after the last row held.
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  enum class PageKind { First, Older, Newer, Jump };
  // A page asked on the pages' lane; its answer is taken if the filter is still the one asked.
  void AskPage(PageKind kind, const TJournalKey& key, double place = 0);
  void TakePage(uint64_t generation, PageKind kind, std::vector<TJournalRow> page, int jump_index,
                double place, const std::string& error);
  void Failed(uint64_t generation, const std::string& error);
  void Told() const;
  void Deliver(TJournalLane::Answer answer);

  std::shared_ptr<TJournalSource> source_;
  std::string failed_verdict_;  // its rows are shown in red
  TJournalFilter filter_;
  uint64_t generation_ = 0;  // the filter's: answers to an older one are dropped
  std::vector<TJournalRow> rows_;
  int first_index_ = 0;
  bool newest_held_ = true;   // no row newer than the first held
  bool oldest_held_ = false;  // a page came back short: no row older than the last held
  int pages_asked_ = 0;       // under this filter, not come yet
  std::optional<int> total_;
  std::optional<TJournalFigures> figures_;
  std::string error_;
  std::function<void()> changed_;
  // Last: they stop delivering before the rest goes (a question still answered is finished on
  // its thread, its answer dropped).
  TJournalLane pages_;
  TJournalLane figures_lane_;  // the count, then the figures: slow questions wait apart from pages
};
