/*
 * Shows the journal as a filtered table with its count, figures and two failure charts, and
 * exports the filtered rows. A change in a filter field ends in ApplyFilter, which hands the
 * filter to the model; the answers come back later through ShowAnswers. The table's own scroll bar
 * counts only the rows held, while the place bar beside it stands for the whole journal, so
 * ShowPlace works it out anew after a scroll or an answer. An export runs on a lane of its own and
 * ends in ExportEnded, sharing one status line with the model's errors.
 */
#include "platform/records_view/qt_journal_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include "platform/forms_qt/qt_look.h"
#include "platform/records_view/qt_journal_model.h"

namespace {

constexpr int kTypingPauseMs = 300;  // a search waits for the operator to stop typing
constexpr int kMostBars = 20;        // the chart shows the most frequent; the rest are few

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Year first, as the journal's own times begin, whatever format the date fields display.
std::string DateText(const QDate& date) {
  return date.toString("yyyy-MM-dd").toStdString();
}

}  // namespace

// Rebuilds the chart from nothing on each call, so it may be called again with other counts; empty
// counts leave a titled chart with no bars.
void ShowFailureBars(QChartView* view, const QString& title, const QString& failed,
                     const std::vector<std::pair<std::string, int>>& counts) {
  QChart* chart = view->chart();
  chart->removeAllSeries();
  // removeAllSeries deletes the series but leaves the axes, and removeAxis hands an axis back to
  // the caller, so each is deleted here; otherwise old axes would pile up with every filter.
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  chart->setTitle(title);
  auto* set = new QBarSet(failed);
  set->setColor(QColor(0xC0, 0x30, 0x30));
  QStringList captions;
  // Starts at 1, not 0, so that the value axis keeps a real range, 0 to 1, when there are no
  // counts.
  int most = 1;
  for (size_t i = 0; i < counts.size() && i < static_cast<size_t>(kMostBars); ++i) {
    captions << ToQString(counts[i].first);
    *set << counts[i].second;
    most = std::max(most, counts[i].second);
  }
  auto* series = new QBarSeries();
  series->append(set);
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis();
  x->append(captions);
  // The series and the axis must both belong to the chart before attachAxis can join them; the
  // same order holds for the value axis below.
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis();
  y->setRange(0, most);
  y->setLabelFormat("%d");
  // One tick more than the intervals: a most of 3 gives 4 ticks at 0, 1, 2, 3, and a most of 20
  // gives 6 ticks, 4 apart.
  y->setTickCount(std::min(most, 5) + 1);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  chart->legend()->hide();
}

TQtJournalWindow::TQtJournalWindow(std::shared_ptr<TJournalSource> source, QWidget* parent)
    : QWidget(parent, Qt::Window),
      source_(std::move(source)),
      export_lane_(source_, [this](TJournalLane::Answer answer) {
        // Posted to the window's thread; the lane stops delivering before the window goes.
        QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
      }) {
  // Closing deletes the window, so it has to be created with new, and a pointer to it is dead once
  // it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Text("Журнал проверок"));
  resize(1100, 760);

  serial_ = new QLineEdit(this);
  serial_->setPlaceholderText(Text("часть номера"));
  operator_ = new QLineEdit(this);
  verdict_ = new QComboBox(this);
  // Index 0 stands for no verdict filter: FilterShown reads the text only from index 1 on, so this
  // entry has to stay first.
  verdict_->addItem(Text("все"));
  for (const std::string& verdict : source_->Verdicts()) verdict_->addItem(ToQString(verdict));
  since_on_ = new QCheckBox(Text("с"), this);
  since_ = new QDateEdit(QDate::currentDate().addMonths(-1), this);
  until_on_ = new QCheckBox(Text("по"), this);
  until_ = new QDateEdit(QDate::currentDate(), this);
  for (QDateEdit* date : {since_, until_}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat("dd.MM.yyyy");
    date->setEnabled(false);
  }
  export_ = new QPushButton(Text("Экспорт…"), this);

  auto* filters = new QHBoxLayout();
  filters->addWidget(new QLabel(Text("Серийный номер:"), this));
  filters->addWidget(serial_);
  filters->addWidget(new QLabel(Text("Оператор:"), this));
  filters->addWidget(operator_);
  filters->addWidget(new QLabel(Text("Вердикт:"), this));
  filters->addWidget(verdict_);
  filters->addWidget(since_on_);
  filters->addWidget(since_);
  filters->addWidget(until_on_);
  filters->addWidget(until_);
  filters->addStretch();
  filters->addWidget(export_);

  count_ = new QLabel(this);
  figures_ = new QLabel(this);
  channel_chart_ = new QChartView(new QChart(), this);
  tolerance_chart_ = new QChartView(new QChart(), this);
  auto* charts = new QHBoxLayout();
  for (QChartView* chart : {channel_chart_, tolerance_chart_}) {
    chart->setMinimumHeight(200);
    chart->setMaximumHeight(240);
    chart->setRenderHint(QPainter::Antialiasing);
    charts->addWidget(chart);
  }

  model_ = new TQtJournalModel(source_, this);
  model_->SetChanged([this] { ShowAnswers(); });
  table_ = new QTableView(this);
  // The table connects to the model here, before the window does below. Slots run in the order
  // they were connected, so the table has taken note of a reset, an insert or a removal before the
  // window moves its scroll bar.
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);  // the scroll bar counts rows
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(TQtJournalModel::kTime, 150);
  table_->setColumnWidth(TQtJournalModel::kSerial, 140);
  place_ = new QScrollBar(Qt::Vertical, this);
  place_->setToolTip(Text("Место в журнале"));
  auto* rows = new QHBoxLayout();
  rows->addWidget(table_, 1);
  rows->addWidget(place_);
  status_ = new QLabel(this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  auto* counts = new QHBoxLayout();
  counts->addWidget(count_);
  counts->addWidget(figures_, 1);
  layout->addLayout(counts);
  layout->addLayout(charts);
  layout->addLayout(rows, 1);
  layout->addWidget(status_);

  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  typing_->setInterval(kTypingPauseMs);
  connect(typing_, &QTimer::timeout, this, [this] { ApplyFilter(); });
  // Each change restarts the single-shot timer: with keys at 0, 200 and 400 ms the search runs
  // once, at 700 ms.
  for (QLineEdit* edit : {serial_, operator_})
    connect(edit, &QLineEdit::textChanged, typing_, qOverload<>(&QTimer::start));
  // Connected only after the list is filled and the model made: adding the first item changes the
  // current index and would run ApplyFilter too early.
  connect(verdict_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(since_on_, &QCheckBox::toggled, since_, &QWidget::setEnabled);
  connect(until_on_, &QCheckBox::toggled, until_, &QWidget::setEnabled);
  for (QCheckBox* check : {since_on_, until_on_})
    connect(check, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
  for (QDateEdit* date : {since_, until_})
    connect(date, &QDateEdit::dateChanged, this, [this] { ApplyFilter(); });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // Row does no range check of its own, so the index is held against the rows still there.
    if (index.isValid() && index.row() < model_->rowCount()) source_->Reprint(model_->Row(index.row()).Id);
  });
  connect(export_, &QPushButton::clicked, this, [this] { Export(); });
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { TableScrolled(); });
  // A new filter or a jump shows its first row on top (the table would keep its old place).
  connect(model_, &QAbstractItemModel::modelReset, table_, &QTableView::scrollToTop);
  // A page let go above the rows shown, or read in above them, leaves the same rows in sight.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    // Rows added at the end move nothing above them, and if all the rows are new there is no
    // earlier place to keep. Otherwise the bar moves down by the rows added: 100 held with the bar
    // at 0, then rows 0 to 99 inserted, puts it at 100, on the same row as before.
    if (first != 0 || model_->rowCount() <= last + 1) return;
    const int top = table_->verticalScrollBar()->value();
    table_->doItemsLayout();  // the scroll bar's range takes the new rows first
    table_->verticalScrollBar()->setValue(top + last + 1);
  });
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
    if (first != 0) return;
    // Read before the layout, which may cut the value to the shorter range. With rows 0 to 99 let
    // go, a bar at 480 goes to 380.
    const int top = table_->verticalScrollBar()->value();
    table_->doItemsLayout();
    table_->verticalScrollBar()->setValue(top - (last + 1));
  });
  // The place bar: dragged, or sent to an end, it jumps; its arrows and page steps scroll the rows.
  connect(place_, &QScrollBar::sliderReleased, this, [this] {
    // The maximum is the last place the bar can take, so the quotient runs from 0 to exactly 1:
    // 490 of 980 is 0.5. With a maximum of 0 there is nothing to divide by, and the jump goes to
    // the newest row.
    model_->JumpTo(place_->maximum() > 0 ? static_cast<double>(place_->value()) / place_->maximum() : 0.0);
  });
  connect(place_, &QScrollBar::actionTriggered, this, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderToMinimum:
        model_->JumpTo(0);
        break;
      case QAbstractSlider::SliderToMaximum:
        model_->JumpTo(1);
        break;
      case QAbstractSlider::SliderSingleStepAdd:
      case QAbstractSlider::SliderSingleStepSub:
      case QAbstractSlider::SliderPageStepAdd:
      case QAbstractSlider::SliderPageStepSub:
        // Moving the table's bar brings TableScrolled, which sets the place bar to match.
        table_->verticalScrollBar()->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
        break;
      // A drag in progress lands here and does nothing, so pages are not read for every place
      // passed over; sliderReleased makes the one jump.
      default:
        break;
    }
  });
  // The path comes in as the suggested name and goes out as the chosen one; on cancel it is left
  // as it was and false stops the export.
  ask_path_ = [this](std::string& path) {
    const QString chosen = QFileDialog::getSaveFileName(this, Text("Экспорт журнала"), ToQString(path),
                                                        Text("Таблица CSV (*.csv)"));
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
    return true;
  };
  // Last, because it reads the fields, clears the charts and has the model call ShowAnswers before
  // it returns.
  ApplyFilter();
}

// A field left empty, on its first entry or unticked keeps the filter's default value.
TJournalFilter TQtJournalWindow::FilterShown() const {
  TJournalFilter filter;
  filter.SerialPart = serial_->text().toStdString();
  filter.Operator = operator_->text().trimmed().toStdString();
  if (verdict_->currentIndex() > 0) filter.Verdict = verdict_->currentText().toStdString();
  if (since_on_->isChecked()) filter.Since = DateText(since_->date());
  if (until_on_->isChecked()) filter.Until = DateText(until_->date());
  return filter;
}

void TQtJournalWindow::ApplyFilter() {
  // FilterShown reads the fields as they stand, text still being typed included, so a pending
  // timer would only ask the same filter again.
  typing_->stop();
  // The figures of an earlier filter are not this one's: empty charts until this one's come.
  figures_shown_ = false;
  // The message of an export under way stays, whatever the filter; that of an ended one goes.
  if (!exporting_) export_reason_.clear();
  // Must come before the next line, since it also writes its zeros into the label that then says
  // the figures are being worked out.
  ShowFigures(TJournalFigures{});
  figures_->setText(Text("Показатели считаются…"));
  model_->SetFilter(FilterShown());
}

void TQtJournalWindow::ShowAnswers() {
  // Runs for every page, count or error, so the flag keeps the charts from being rebuilt each
  // time.
  if (model_->Figures() && !figures_shown_) {
    ShowFigures(*model_->Figures());
    figures_shown_ = true;
  }
  count_->setText(Text("Записей: ") + (model_->Total() ? QString::number(*model_->Total()) : Text("…")));
  ShowStatus();
  // Rows held from a place below the newest (a jump) with none above them in the table: a page
  // of newer ones is read in above, so the table can scroll up to them.
  if (model_->CanFetchNewer() &&
      table_->verticalScrollBar()->value() == table_->verticalScrollBar()->minimum())
    model_->FetchNewer();
  ShowPlace();
}

void TQtJournalWindow::ShowPlace() {
  if (place_->isSliderDown()) return;  // the operator is choosing a place
  const int held = model_->rowCount();
  // rowAt gives -1 where there is no row, as in an empty table; the top is then taken as 0.
  const int top = std::max(0, table_->rowAt(0));
  const int shown = std::max(1, table_->rowAt(table_->viewport()->height() - 1) - top + 1);
  // Until the count comes, as far as the rows held, and a page more while older ones may follow.
  const int known = model_->Total()
                        ? *model_->Total()
                        : model_->FirstIndex() + held +
                              (model_->canFetchMore(QModelIndex()) ? TQtJournalModel::kPageRows : 0);
  const QSignalBlocker quiet(place_);
  // With 1000 rows counted, 20 shown, the first held row at 300 and row 40 on top, the bar runs
  // from 0 to 980 and stands at 340.
  place_->setRange(0, std::max(0, known - shown));
  place_->setPageStep(shown);
  place_->setValue(model_->FirstIndex() + top);
}

// Only newer rows are asked for here: the table itself asks for older ones through canFetchMore
// and fetchMore as it nears its end.
void TQtJournalWindow::TableScrolled() {
  QScrollBar* bar = table_->verticalScrollBar();
  if (bar->value() == bar->minimum() && model_->CanFetchNewer()) model_->FetchNewer();
  ShowPlace();
}

void TQtJournalWindow::ShowFigures(const TJournalFigures& figures) {
  // Gives the percentage a decimal comma, such as 97,5, whatever the system's locale.
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  figures_->setText(
      Text("Проверено плат: %1    Годных: %2    Негодных: %3    Годных с первого предъявления: %4 %")
          .arg(figures.Boards)
          .arg(figures.Good)
          .arg(figures.NotGood)
          .arg(russian.toString(figures.FirstPassYieldPercent, 'f', 1)));
  const QString failed = ToQString(source_->FailedVerdict());
  ShowFailureBars(channel_chart_, Text("Каналы, давшие ") + failed, failed, figures.ChannelFailures);
  ShowFailureBars(tolerance_chart_, Text("Допуски, давшие ") + failed, failed, figures.ToleranceFailures);
}

void TQtJournalWindow::Export() {
  std::string path = "journal.csv";
  if (!ask_path_(path)) return;
  // Taken from the fields after the path is chosen, then copied with it into the question, so
  // later changes to the fields do not alter a running export.
  const TJournalFilter filter = FilterShown();
  exporting_ = true;
  export_->setEnabled(false);
  export_reason_ = Text("Экспорт в ") + ToQString(path) + Text("…");
  ShowStatus();
  // One export at a time (the button waits for its end): none is ever dropped for a newer one.
  export_lane_.Ask(0, [this, filter, path](TJournalReader* reader, const std::string& reader_error) {
    std::string error = reader_error;
    // Runs on the lane's thread and so touches no widget; the answer returned below is what runs
    // on the window's thread. Without a reader nothing is written and the reader's own error is
    // reported.
    const bool written = reader && reader->Export(filter, path, error);
    return [this, written, error] { ExportEnded(written, error); };
  });
}

void TQtJournalWindow::ExportEnded(bool written, const std::string& error) {
  // Cleared before ShowStatus, which would otherwise show a failure in the plain colour of an
  // export still running.
  exporting_ = false;
  export_->setEnabled(true);
  export_reason_ = written ? QString() : Text("Экспорт не удался: ") + ToQString(error);
  ShowStatus();
}

void TQtJournalWindow::ShowStatus() {
  // The journal's silence first: it says why the rows or the figures are missing.
  const std::string& reason = model_->Error();
  // The export's message is hidden, not lost, behind a journal error: it shows again once the
  // model's error is cleared.
  status_->setText(reason.empty() ? export_reason_ : Text("Журнал не ответил: ") + ToQString(reason));
  // Red says something went wrong; an export under way is only news.
  status_->setStyleSheet(reason.empty() && exporting_ ? QString() : QString("color: #b00000;"));
}
