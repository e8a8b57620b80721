#include "platform/records_view/qt_journal_model.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/forms_qt/qt_look.h"

namespace {

const char* const kHeaders[TQtJournalModel::kColumns] = {
    "Дата и время", "Серийный номер", "Оператор", "Станция", "Плата", "Вердикт", "Причины"};

// "2026-12-16T11:53:49+03:00" as the operator reads it: "2026-12-16 11:53:49".
QString ShownTime(const std::string& time) {
  std::string shown = time.substr(0, 19);
  if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
  return ToQString(shown);
}

// The page where a place in the journal lands (0 the newest row, 1 the oldest), read by key: by
// the journal's ends, or just older than the time that far between the newest and the oldest
// row's. index: 0 for the newest page, -1 for the oldest, -2 for one between them.
std::vector<TJournalRow> PageAtPlace(TJournalReader& reader, const TJournalFilter& filter, double place,
                                     int limit, int& index, std::string& error) {
  index = 0;
  if (place <= 0) return reader.Rows(filter, {}, TJournalSide::Older, limit, error);
  if (place >= 1) {
    index = -1;
    return reader.Rows(filter, {}, TJournalSide::Newer, limit, error);
  }
  const std::vector<TJournalRow> newest = reader.Rows(filter, {}, TJournalSide::Older, 1, error);
  if (!error.empty() || newest.empty()) return newest;
  const std::vector<TJournalRow> oldest = reader.Rows(filter, {}, TJournalSide::Newer, 1, error);
  if (!error.empty() || oldest.empty()) return {};
  const QDateTime from = QDateTime::fromString(QString::fromStdString(newest[0].Time), Qt::ISODate);
  const QDateTime to = QDateTime::fromString(QString::fromStdString(oldest[0].Time), Qt::ISODate);
  if (!from.isValid() || !to.isValid()) return reader.Rows(filter, {}, TJournalSide::Older, limit, error);
  const qint64 seconds =
      from.toSecsSinceEpoch() -
      static_cast<qint64>(place * static_cast<double>(from.toSecsSinceEpoch() - to.toSecsSinceEpoch()));
  // Written with the newest row's own offset, as the journal writes its times; the largest Id
  // stands just before every row of that second.
  const int offset = from.offsetFromUtc();
  const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds + offset, Qt::UTC);
  const QString zone = QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 3600,
                                         std::abs(offset) % 3600 / 60);
  const TJournalKey key{(at.toString("yyyy-MM-ddTHH:mm:ss") + zone).toStdString(),
                        std::numeric_limits<int64_t>::max()};
  index = -2;  // between the ends: the caller knows the place
  std::vector<TJournalRow> page = reader.Rows(filter, key, TJournalSide::Older, limit, error);
  if (!error.empty() || !page.empty()) return page;
  // Nothing older than that time (rows filed since, say): the oldest page is the nearest.
  index = -1;
  return reader.Rows(filter, {}, TJournalSide::Newer, limit, error);
}

}  // namespace

TQtJournalModel::TQtJournalModel(std::shared_ptr<TJournalSource> source, QObject* parent)
    : QAbstractTableModel(parent),
      source_(std::move(source)),
      failed_verdict_(source_->FailedVerdict()),
      pages_(source_, [this](TJournalLane::Answer answer) { Deliver(std::move(answer)); }),
      figures_lane_(source_, [this](TJournalLane::Answer answer) { Deliver(std::move(answer)); }) {}

void TQtJournalModel::Deliver(TJournalLane::Answer answer) {
  // Posted to this model's thread, the window's; the lanes stop delivering before the model goes.
  QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
}

TQtJournalModel::~TQtJournalModel() = default;

void TQtJournalModel::Told() const {
  if (changed_) changed_();
}

void TQtJournalModel::SetFilter(const TJournalFilter& filter) {
  beginResetModel();
  filter_ = filter;
  ++generation_;
  rows_.clear();
  first_index_ = 0;
  pages_asked_ = 0;  // the pages asked under the old filter are dropped when they come
  newest_held_ = true;
  oldest_held_ = false;
  total_.reset();
  figures_.reset();
  error_.clear();
  endResetModel();
  AskPage(PageKind::First, {});
  // The slow questions wait on a lane of their own, so no page ever waits behind them.
  const uint64_t generation = generation_;
  figures_lane_.Ask(generation,
                    [this, generation, filter](TJournalReader* reader, const std::string& reader_error) {
                      std::string error = reader_error;
                      const int total = reader ? reader->Count(filter, error) : 0;
                      return [this, generation, total, error] {
                        if (generation != generation_) return;
                        if (!error.empty()) return Failed(generation, error);
                        total_ = total;
                        // Rows held down to the oldest stand, now, exactly where the count puts them.
                        if (oldest_held_ && !newest_held_)
                          first_index_ = std::max(0, total - static_cast<int>(rows_.size()));
                        Told();
                      };
                    });
  figures_lane_.Ask(generation,
                    [this, generation, filter](TJournalReader* reader, const std::string& reader_error) {
                      std::string error = reader_error;
                      TJournalFigures figures = reader ? reader->Figures(filter, error) : TJournalFigures{};
                      return [this, generation, figures = std::move(figures), error] {
                        if (generation != generation_) return;
                        if (!error.empty()) return Failed(generation, error);
                        figures_ = figures;
                        Told();
                      };
                    });
  Told();
}

void TQtJournalModel::Failed(uint64_t generation, const std::string& error) {
  if (generation != generation_) return;
  error_ = error;
  Told();
}

void TQtJournalModel::AskPage(PageKind kind, const TJournalKey& key, double place) {
  ++pages_asked_;
  const uint64_t generation = generation_;
  const TJournalFilter filter = filter_;
  pages_.Ask(generation, [this, generation, filter, kind, key, place](TJournalReader* reader,
                                                                      const std::string& reader_error) {
    std::string error = reader_error;
    std::vector<TJournalRow> page;
    int jump_index = 0;
    if (reader && kind == PageKind::Jump) {
      page = PageAtPlace(*reader, filter, place, kPageRows, jump_index, error);
    } else if (reader) {
      const TJournalSide side = kind == PageKind::Newer ? TJournalSide::Newer : TJournalSide::Older;
      page = reader->Rows(filter, key, side, kPageRows, error);
    }
    // Copied into the answer: a std::function is copied as it is handed on.
    return [this, generation, kind, page = std::move(page), jump_index, place, error] {
      TakePage(generation, kind, page, jump_index, place, error);
    };
  });
}

void TQtJournalModel::TakePage(uint64_t generation, PageKind kind, std::vector<TJournalRow> page,
                               int jump_index, double place, const std::string& error) {
  if (generation != generation_) return;
  --pages_asked_;
  if (!error.empty()) return Failed(generation, error);
  const int count = static_cast<int>(page.size());
  const bool short_page = count < kPageRows;
  if (kind == PageKind::First || kind == PageKind::Jump) {
    const int extent = first_index_ + static_cast<int>(rows_.size());  // as far as known
    beginResetModel();
    rows_ = std::move(page);
    newest_held_ = kind == PageKind::First || jump_index == 0;
    oldest_held_ = short_page || jump_index == -1;
    if (jump_index == -1) {
      first_index_ = std::max(0, (total_ ? *total_ : count) - count);
    } else if (jump_index < -1) {
      // Between the ends: as far into the count as the place, an estimate the scroll bar shows.
      first_index_ = static_cast<int>(place * (total_ ? *total_ : extent));
    } else {
      first_index_ = jump_index;
    }
    endResetModel();
  } else if (kind == PageKind::Older) {
    // Rows filed since the first page make the journal longer at its newest end, never shorter.
    if (short_page) oldest_held_ = true;
    if (count > 0) {
      const int first = static_cast<int>(rows_.size());
      beginInsertRows(QModelIndex(), first, first + count - 1);
      for (TJournalRow& row : page) rows_.push_back(std::move(row));
      endInsertRows();
    }
    const int beyond = static_cast<int>(rows_.size()) - kKeptRows;
    if (beyond > 0) {
      beginRemoveRows(QModelIndex(), 0, beyond - 1);
      rows_.erase(rows_.begin(), rows_.begin() + beyond);
      endRemoveRows();
      first_index_ += beyond;
      newest_held_ = false;
    }
  } else {
    if (short_page) {
      newest_held_ = true;
      first_index_ = 0;
    } else {
      first_index_ = std::max(0, first_index_ - count);
    }
    if (count > 0) {
      beginInsertRows(QModelIndex(), 0, count - 1);
      rows_.insert(rows_.begin(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
      endInsertRows();
    }
    const int beyond = static_cast<int>(rows_.size()) - kKeptRows;
    if (beyond > 0) {
      beginRemoveRows(QModelIndex(), kKeptRows, static_cast<int>(rows_.size()) - 1);
      rows_.resize(static_cast<size_t>(kKeptRows));
      endRemoveRows();
      oldest_held_ = false;
    }
  }
  Told();
}

bool TQtJournalModel::CanFetchNewer() const {
  return !newest_held_ && pages_asked_ == 0 && error_.empty() && !rows_.empty();
}

void TQtJournalModel::FetchNewer() {
  if (!CanFetchNewer()) return;
  AskPage(PageKind::Newer, {rows_.front().Time, rows_.front().Id});
}

void TQtJournalModel::JumpTo(double place) {
  error_.clear();
  AskPage(PageKind::Jump, {}, std::clamp(place, 0.0, 1.0));
}

int TQtJournalModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TQtJournalModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TQtJournalModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const TJournalRow& row = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::ForegroundRole && row.Verdict == failed_verdict_) return QBrush(QColor(0xC0, 0, 0));
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kTime:
      return ShownTime(row.Time);
    case kSerial:
      return ToQString(row.Serial);
    case kOperator:
      return ToQString(row.Operator);
    case kStation:
      return ToQString(row.Station);
    case kBoard:
      return ToQString(row.Board);
    case kVerdict:
      return ToQString(row.Verdict);
    case kReasons:
      return ToQString(row.Reasons);
    default:
      return {};
  }
}

QVariant TQtJournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
    return {};
  return QString::fromUtf8(kHeaders[section]);
}

bool TQtJournalModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !oldest_held_ && pages_asked_ == 0 && error_.empty() && !rows_.empty();
}

void TQtJournalModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  AskPage(PageKind::Older, {rows_.back().Time, rows_.back().Id});
}
