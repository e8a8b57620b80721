/*
 * Feeds a table view with journal rows held in memory, loaded in pages of kPageRows. SetFilter
 * empties the model, takes the count and loads the first page; the later ones come when the view
 * asks canFetchMore and then fetchMore. A failed load leaves its reason in error_, which stops
 * further paging until SetFilter starts again.
 */
#include "platform/forms_qt/qt_journal_model.h"

#include <QBrush>
#include <QColor>

#include "platform/forms_qt/qt_look.h"

namespace {

const char* const kHeaders[TQtJournalModel::kColumns] = {"Дата и время", "Серийный номер", "Оператор", "Станция",
                                                          "Плата",        "Вердикт",        "Причины"};

// "2026-12-16T11:53:49+03:00" as the operator reads it: "2026-12-16 11:53:49".
QString ShownTime(const std::string& time) {
  // Cuts off the zone after the seconds; a shorter text passes whole.
  std::string shown = time.substr(0, 19);
  if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
  return ToQString(shown);
}

}  // namespace

// source_ is declared before failed_verdict_, so it is set first; the verdict must be asked of
// source_, as the parameter has been moved from by then.
TQtJournalModel::TQtJournalModel(std::shared_ptr<TJournalSource> source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)), failed_verdict_(source_->FailedVerdict()) {}

bool TQtJournalModel::SetFilter(const TJournalFilter& filter, std::string& error) {
  // The rows and the count change inside the reset. The first page waits until it ends, because
  // fetchMore announces its own insertion, which must not nest in a reset.
  beginResetModel();
  filter_ = filter;
  rows_.clear();
  error_.clear();
  exhausted_ = false;
  error.clear();
  total_ = source_->Count(filter_, error);
  if (!error.empty()) {
    total_ = 0;
    error_ = error;
  }
  endResetModel();
  if (!error_.empty()) return false;
  if (canFetchMore(QModelIndex())) fetchMore(QModelIndex());
  // The count may succeed and the first page still fail; fetchMore reports that only through
  // error_.
  error = error_;
  return error_.empty();
}

int TQtJournalModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TQtJournalModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TQtJournalModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const TJournalRow& row = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::ForegroundRole && row.Verdict == failed_verdict_) return QBrush(QColor(0xC0, 0, 0));
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kTime: return ShownTime(row.Time);
    case kSerial: return ToQString(row.Serial);
    case kOperator: return ToQString(row.Operator);
    case kStation: return ToQString(row.Station);
    case kBoard: return ToQString(row.Board);
    case kVerdict: return ToQString(row.Verdict);
    case kReasons: return ToQString(row.Reasons);
    default: return {};
  }
}

QVariant TQtJournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return QString::fromUtf8(kHeaders[section]);
}

bool TQtJournalModel::canFetchMore(const QModelIndex& parent) const {
  // With 250 counted, 100 or 200 rows held allow another page and 250 do not.
  return !parent.isValid() && !exhausted_ && error_.empty() && static_cast<int>(rows_.size()) < total_;
}

void TQtJournalModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid()) return;
  std::string error;
  std::vector<TJournalRow> page = source_->Rows(filter_, static_cast<int>(rows_.size()), kPageRows, error);
  if (!error.empty()) {
    error_ = error;
    return;
  }
  // Entries stored since the count make the journal longer, never shorter; a short page ends it.
  if (static_cast<int>(page.size()) < kPageRows) exhausted_ = true;
  if (page.empty()) return;
  const int first = static_cast<int>(rows_.size());
  // Qt wants the last row inclusive: 100 held and 50 new give 100 to 149. An empty page has to
  // return earlier, or last would come before first.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
  for (TJournalRow& row : page) rows_.push_back(std::move(row));
  endInsertRows();
}
