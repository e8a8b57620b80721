// The journal's rows for a table view, loaded a page at a time as the view scrolls
// (canFetchMore / fetchMore), never the whole archive at once.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/journal.h"

class TQtJournalModel : public QAbstractTableModel {
 public:
  static constexpr int kPageRows = 100;
  enum Column { kTime, kSerial, kOperator, kStation, kBoard, kVerdict, kReasons, kColumns };

  explicit TQtJournalModel(std::shared_ptr<TJournalSource> source, QObject* parent = nullptr);

  // Starts again from the first page under this filter; the count comes first, so the view knows
  // how far it can scroll. False with the reason when the journal did not answer.
  bool SetFilter(const TJournalFilter& filter, std::string& error);
  const TJournalFilter& Filter() const { return filter_; }
  int Total() const { return total_; }
  const TJournalRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  // The reason the last page did not come, empty when it came.
  const std::string& Error() const { return error_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  std::shared_ptr<TJournalSource> source_;
  std::string failed_verdict_;  // its rows are shown in red
  TJournalFilter filter_;
  std::vector<TJournalRow> rows_;
  int total_ = 0;
  bool exhausted_ = false;  // a page came back short: the journal has no more
  std::string error_;
};
