// The journal window over a journal held in memory: pages by key as the table scrolls either
// way, a jump that reads only where it lands, the filters it asks with, the figures and charts it
// shows, a reprint on a double click, the export; and a window that never waits: the first page
// while the count and the figures are still worked out, a journal that stalls, answers to an
// older filter dropped, an export written on a thread of its own.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "forms_qt/qt_form_fixture.h"
#include "platform/records_view/journal_lane.h"
#include "platform/records_view/qt_journal_model.h"
#include "platform/records_view/qt_journal_window.h"
#include "platform/records_view/qt_record_windows.h"

namespace {

constexpr int kWaitMs = 10000;  // far beyond what any answer takes; a failure, not a pace

// A question that waits until the test lets it go: a slow or a stalled journal.
class Gate {
 public:
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  // Lets every waiting and later question through, each with this reason (none: answered).
  void Open(const std::string& reason = "") {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = false;
      reason_ = reason;
    }
    changed_.notify_all();
  }
  // Waits while closed; the reason to answer with. Counts who waited.
  std::string Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !closed_; });
    return reason_;
  }
  int Entered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  int entered_ = 0;
  std::string reason_;
};

struct Asked {
  TJournalFilter Filter;
  TJournalKey Key;
  TJournalSide Side = TJournalSide::Older;
  int Limit = 0;
};

// A journal in memory, newest first: row n has serial "SN-<n>", Id 1000 + n and a time n
// minutes before the newest, every fifth НЕ ГОДЕН. Filters by serial part and verdict, pages by
// key as the archive does; records what it was asked, from whichever thread asked it. An export
// writes the serials of the filtered rows, one a line.
class MemoryJournal : public TJournalSource {
 public:
  explicit MemoryJournal(int rows = 250) {
    const QDateTime newest(QDate(2026, 12, 17), QTime(0, 0), Qt::OffsetFromUTC, 3 * 3600);
    for (int n = 0; n < rows; ++n) {
      TJournalRow row;
      row.Id = 1000 + n;
      row.Time = newest.addSecs(-60 * n).toString(Qt::ISODate).toStdString();
      row.Serial = "SN-" + std::to_string(n);
      row.Operator = n % 2 ? "Петров" : "Иванова";
      row.Station = "Участок 3";
      row.Board = "PCI-1713";
      row.Verdict = n % 5 == 0 ? "НЕ ГОДЕН" : "ГОДЕН";
      row.Reasons = n % 5 == 0 ? "канал 3: Uср. макс." : "";
      all.push_back(row);
    }
  }

  class Reader : public TJournalReader {
   public:
    explicit Reader(MemoryJournal& journal) : journal_(journal) {}
    std::vector<TJournalRow> Rows(const TJournalFilter& f, const TJournalKey& key, TJournalSide side,
                                  int limit, std::string& error) override {
      error = journal_.Fail();
      const std::string stalled = journal_.GateOf(journal_.pages_gates, f.SerialPart).Pass();
      if (!stalled.empty()) error = stalled;
      std::lock_guard<std::mutex> lock(journal_.mutex_);
      journal_.asked.push_back({f, key, side, limit});
      if (!error.empty()) return {};
      const std::vector<TJournalRow> m = journal_.Matching(f);
      // Newest first: row a before row b when (Time, Id) of a is the larger.
      auto older = [](const TJournalRow& r, const TJournalKey& k) {
        return r.Time < k.Time || (r.Time == k.Time && r.Id < k.Id);
      };
      auto newer = [](const TJournalRow& r, const TJournalKey& k) {
        return r.Time > k.Time || (r.Time == k.Time && r.Id > k.Id);
      };
      std::vector<TJournalRow> page;
      if (side == TJournalSide::Older) {
        for (const TJournalRow& r : m)
          if ((key.Id == 0 || older(r, key)) && static_cast<int>(page.size()) < limit) page.push_back(r);
      } else {
        for (auto r = m.rbegin(); r != m.rend(); ++r)
          if ((key.Id == 0 || newer(*r, key)) && static_cast<int>(page.size()) < limit)
            page.insert(page.begin(), *r);
      }
      journal_.rows_read += static_cast<int>(page.size());
      return page;
    }
    int Count(const TJournalFilter& f, std::string& error) override {
      error = journal_.Fail();
      const std::string stalled = journal_.GateOf(journal_.count_gates, f.SerialPart).Pass();
      if (!stalled.empty()) error = stalled;
      std::lock_guard<std::mutex> lock(journal_.mutex_);
      journal_.counted.push_back(f);
      return static_cast<int>(journal_.Matching(f).size());
    }
    TJournalFigures Figures(const TJournalFilter& f, std::string& error) override {
      error = journal_.Fail();
      const std::string stalled = journal_.GateOf(journal_.figures_gates, f.SerialPart).Pass();
      if (!stalled.empty()) error = stalled;
      std::lock_guard<std::mutex> lock(journal_.mutex_);
      journal_.figured.push_back(f);
      TJournalFigures figures;
      figures.Boards = 250;
      figures.Good = 200;
      figures.NotGood = 50;
      figures.FirstPassYieldPercent = 76.4;
      figures.ChannelFailures = {{"3", 30}, {"17", 12}, {"5", 8}};
      figures.ToleranceFailures = {{"Uср. макс.", 40}, {"Uразбр. макс.", 10}};
      return figures;
    }
    bool Export(const TJournalFilter& f, const std::string& path, std::string& error) override {
      journal_.export_gate.Pass();
      std::lock_guard<std::mutex> lock(journal_.mutex_);
      journal_.exports.emplace_back(f, path);
      error = journal_.export_fail;
      if (!error.empty()) return false;
      std::ofstream file(path);
      for (const TJournalRow& r : journal_.Matching(f)) file << r.Serial << "\n";
      return true;
    }

   private:
    MemoryJournal& journal_;
  };

  std::unique_ptr<TJournalReader> NewReader(std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    error = refuse_readers;
    if (!error.empty()) return nullptr;
    ++readers;
    return std::make_unique<Reader>(*this);
  }
  void SetRefuseReaders(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_readers = reason;
  }
  int Readers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return readers;
  }
  std::vector<std::string> Verdicts() const override { return verdicts; }
  std::string FailedVerdict() const override { return failed_verdict; }
  void Reprint(int64_t id) override { reprints.push_back(id); }

  // Spelled as the records spell them; a journal may spell them otherwise (Spell).
  std::vector<std::string> verdicts{"ГОДЕН", "НЕ ГОДЕН"};
  std::string failed_verdict = "НЕ ГОДЕН";
  void Spell(const std::string& good, const std::string& failed) {
    for (TJournalRow& row : all) row.Verdict = row.Verdict == failed_verdict ? failed : good;
    verdicts = {good, failed};
    failed_verdict = failed;
  }

  // What the readers were asked, copied under the lock.
  std::vector<Asked> PagesAsked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked;
  }
  std::vector<TJournalFilter> Counted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counted;
  }
  std::vector<TJournalFilter> Figured() {
    std::lock_guard<std::mutex> lock(mutex_);
    return figured;
  }
  int RowsRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_read;
  }
  std::vector<std::pair<TJournalFilter, std::string>> Exports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return exports;
  }
  void SetExportFail(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    export_fail = reason;
  }
  // The serials an export under this filter writes.
  std::vector<std::string> SerialsOf(const TJournalFilter& f) {
    std::vector<std::string> serials;
    for (const TJournalRow& r : Matching(f)) serials.push_back(r.Serial);
    return serials;
  }
  void SetFail(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail = reason;
  }
  // The gates of the questions under a filter's serial part: closed ones hold them.
  Gate& Pages(const std::string& serial_part = "") { return GateOf(pages_gates, serial_part); }
  Gate& Counts(const std::string& serial_part = "") { return GateOf(count_gates, serial_part); }
  Gate& FiguresGate(const std::string& serial_part = "") { return GateOf(figures_gates, serial_part); }
  void OpenEveryGate() {
    export_gate.Open();
    std::lock_guard<std::mutex> lock(mutex_);  // a reader may be adding a gate
    for (auto* gates : {&pages_gates, &count_gates, &figures_gates})
      for (auto& [part, gate] : *gates) gate.Open();
  }

  std::vector<TJournalRow> all;
  std::vector<int64_t> reprints;
  Gate export_gate;  // closed, it holds every export

 private:
  std::vector<TJournalRow> Matching(const TJournalFilter& f) const {
    std::vector<TJournalRow> out;
    for (const TJournalRow& r : all)
      if (r.Serial.find(f.SerialPart) != std::string::npos && (f.Verdict.empty() || r.Verdict == f.Verdict))
        out.push_back(r);
    return out;
  }
  std::string Fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fail;
  }
  Gate& GateOf(std::map<std::string, Gate>& gates, const std::string& part) {
    std::lock_guard<std::mutex> lock(mutex_);
    return gates[part];  // a map's elements stay where they are
  }

  std::mutex mutex_;
  std::string fail, refuse_readers;
  std::map<std::string, Gate> pages_gates, count_gates, figures_gates;
  std::vector<Asked> asked;
  std::vector<TJournalFilter> counted, figured;
  std::vector<std::pair<TJournalFilter, std::string>> exports;
  std::string export_fail;
  int rows_read = 0;
  int readers = 0;
};

class QtJournal : public QtFormFixture {
 protected:
  // Before the window opens: the journal's rows, spelling and gates.
  virtual std::shared_ptr<MemoryJournal> Journal() { return std::make_shared<MemoryJournal>(); }
  void SetUp() override {
    QtFormFixture::SetUp();
    journal = Journal();
    views = std::make_unique<QtRecordViews>();
    views->ShowJournal(journal);
    ASSERT_EQ(views->JournalWindows().size(), 1u);
    window = static_cast<TQtJournalWindow*>(views->JournalWindows()[0]);
    model = window->Model();
  }
  void TearDown() override {
    // A question still held would hold the window's close.
    journal->OpenEveryGate();
    views.reset();
    QtFormFixture::TearDown();
  }
  // Processes the window's events until the condition holds.
  template <class F>
  static bool Until(F condition) {
    return QTest::qWaitFor(condition, kWaitMs);
  }
  QString Cell(int row, int column) const {
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
  }
  // Exports go to this path; the file's lines.
  std::string ExportPathAnswered() {
    const std::string path = folder.filePath(QString::fromUtf8("журнал.csv")).toStdString();
    window->SetPathAsker([path](std::string& chosen) {
      chosen = path;
      return true;
    });
    return path;
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  // The rows held agree with the journal at their place in it.
  void ExpectRowsInPlace() const {
    for (int r = 0; r < model->rowCount(); ++r) {
      const size_t at = static_cast<size_t>(model->FirstIndex() + r);
      ASSERT_LT(at, journal->all.size());
      ASSERT_EQ(model->Row(r).Id, journal->all[at].Id) << "row " << r << " at " << at;
    }
  }
  // Scrolls the table to its end, or its start, and waits for the page it asks.
  void ScrollAndWait(bool down) {
    QTableView* table = window->Table();
    if (down)
      table->scrollToBottom();
    else
      table->scrollToTop();
    QApplication::processEvents();
    ASSERT_TRUE(Until([&] { return !model->PageAsked(); }));
  }

  QTemporaryDir folder;
  std::shared_ptr<MemoryJournal> journal;
  std::unique_ptr<QtRecordViews> views;
  TQtJournalWindow* window = nullptr;
  TQtJournalModel* model = nullptr;
};

TEST_F(QtJournal, RowsComeAPageAtATimeByKeyNewestFirstAsTheTableScrolls) {
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Журнал проверок"));
  ASSERT_TRUE(Until([&] { return model->rowCount() == TQtJournalModel::kPageRows && model->Total(); }));
  EXPECT_EQ(*model->Total(), 250);
  const char* headers[] = {"Дата и время", "Серийный номер", "Оператор", "Станция",
                           "Плата",        "Вердикт",        "Причины"};
  for (int c = 0; c < TQtJournalModel::kColumns; ++c)
    EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8(headers[c]));
  EXPECT_EQ(Cell(0, TQtJournalModel::kTime), "2026-12-17 00:00:00");
  EXPECT_EQ(Cell(0, TQtJournalModel::kSerial), "SN-0");
  EXPECT_EQ(Cell(0, TQtJournalModel::kVerdict), QString::fromUtf8("НЕ ГОДЕН"));

  // Scrolling to the end asks for the next pages, one at a time, each after the last row shown.
  for (int i = 0; i < 10 && model->canFetchMore(QModelIndex()); ++i)
    ASSERT_NO_FATAL_FAILURE(ScrollAndWait(true));
  EXPECT_EQ(model->rowCount(), 250);
  EXPECT_FALSE(model->canFetchMore(QModelIndex()));
  EXPECT_EQ(Cell(249, TQtJournalModel::kSerial), "SN-249");
  const std::vector<Asked> asked = journal->PagesAsked();
  ASSERT_EQ(asked.size(), 3u);
  const TJournalKey expected[] = {{}, {journal->all[99].Time, 1099}, {journal->all[199].Time, 1199}};
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].Key, expected[i]) << i;
    EXPECT_EQ(asked[i].Side, TJournalSide::Older) << i;
    EXPECT_EQ(asked[i].Limit, TQtJournalModel::kPageRows) << i;
  }
  EXPECT_EQ(journal->RowsRead(), 250) << "every row read once";
}

TEST_F(QtJournal, TheFiltersShownAreTheFiltersAsked) {
  QTest::keyClicks(window->SerialEdit(), "SN-1");
  ASSERT_TRUE(
      Until([&] { return !journal->Counted().empty() && journal->Counted().back().SerialPart == "SN-1"; }));
  ASSERT_TRUE(Until([&] { return model->Total() == 111; }));  // SN-1, SN-10..19, SN-100..199
  EXPECT_EQ(journal->PagesAsked().back().Filter.SerialPart, "SN-1");

  window->VerdictBox()->setCurrentIndex(window->VerdictBox()->findText(QString::fromUtf8("НЕ ГОДЕН")));
  EXPECT_EQ(model->Filter().Verdict, "НЕ ГОДЕН");
  ASSERT_TRUE(Until([&] { return model->Total() == 22; }));  // SN-10, SN-15, SN-100, SN-105, ... SN-195
  EXPECT_EQ(journal->Counted().back().Verdict, "НЕ ГОДЕН");

  window->SinceDate()->setDate(QDate(2026, 3, 1));
  window->UntilDate()->setDate(QDate(2026, 3, 31));
  EXPECT_EQ(model->Filter().Since, "");  // dates count only when ticked
  window->SinceCheck()->setChecked(true);
  window->UntilCheck()->setChecked(true);
  EXPECT_EQ(model->Filter().Since, "2026-03-01");
  EXPECT_EQ(model->Filter().Until, "2026-03-31");

  window->OperatorEdit()->setText(QString::fromUtf8("Петров"));
  window->ApplyFilter();
  const TJournalFilter all_set{"SN-1", "Петров", "НЕ ГОДЕН", "2026-03-01", "2026-03-31"};
  EXPECT_EQ(model->Filter(), all_set);
  // Each question of the window asks under every field shown.
  ASSERT_TRUE(Until([&] {
    return !journal->Figured().empty() && journal->Figured().back() == all_set &&
           journal->Counted().back() == all_set && journal->PagesAsked().back().Filter == all_set;
  }));
  window->VerdictBox()->setCurrentIndex(0);
  EXPECT_EQ(model->Filter().Verdict, "");
}

TEST_F(QtJournal, FiguresAndChartsShowWhatFailedMost) {
  ASSERT_TRUE(Until([&] { return model->Figures().has_value(); }));
  const QString figures = window->FiguresLabel()->text();
  EXPECT_TRUE(figures.contains(QString::fromUtf8("Проверено плат: 250"))) << figures.toStdString();
  EXPECT_TRUE(figures.contains(QString::fromUtf8("Годных: 200"))) << figures.toStdString();
  EXPECT_TRUE(figures.contains(QString::fromUtf8("Негодных: 50"))) << figures.toStdString();
  EXPECT_TRUE(figures.contains(QString::fromUtf8("76,4 %"))) << figures.toStdString();

  struct {
    QChartView* view;
    QStringList captions;
    QList<qreal> counts;
  } charts[] = {
      {window->ChannelChart(), {"3", "17", "5"}, {30, 12, 8}},
      {window->ToleranceChart(),
       {QString::fromUtf8("Uср. макс."), QString::fromUtf8("Uразбр. макс.")},
       {40, 10}},
  };
  for (const auto& c : charts) {
    ASSERT_EQ(c.view->chart()->series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(c.view->chart()->series()[0]);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->barSets().size(), 1);
    QList<qreal> counts;
    for (int i = 0; i < bars->barSets()[0]->count(); ++i) counts << bars->barSets()[0]->at(i);
    EXPECT_EQ(counts, c.counts);
    auto axes = c.view->chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(qobject_cast<QBarCategoryAxis*>(axes[0])->categories(), c.captions);
  }
  // A new filter draws the charts again rather than adding to them.
  window->ApplyFilter();
  ASSERT_TRUE(Until([&] { return model->Figures().has_value(); }));
  EXPECT_EQ(window->ChannelChart()->chart()->series().size(), 1);
  EXPECT_EQ(window->ChannelChart()->chart()->axes().size(), 2);
}

// The window names no verdict of its own: the ones offered, the one marked and the one the
// charts name are the journal's.
class QtJournalSpelled : public QtJournal {
 protected:
  std::shared_ptr<MemoryJournal> Journal() override {
    auto journal = std::make_shared<MemoryJournal>();
    journal->Spell("OK", "BAD");
    return journal;
  }
};

TEST_F(QtJournalSpelled, TheVerdictsShownAreTheJournals) {
  QStringList offered;
  for (int i = 0; i < window->VerdictBox()->count(); ++i) offered << window->VerdictBox()->itemText(i);
  EXPECT_TRUE(offered.contains("OK")) << offered.join(",").toStdString();
  EXPECT_TRUE(offered.contains("BAD")) << offered.join(",").toStdString();
  EXPECT_FALSE(offered.contains(QString::fromUtf8("НЕ ГОДЕН")));
  ASSERT_TRUE(Until([&] { return model->rowCount() > 1 && model->Figures(); }));
  EXPECT_EQ(Cell(0, TQtJournalModel::kVerdict), "BAD");
  EXPECT_TRUE(model->data(model->index(0, TQtJournalModel::kVerdict), Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model->data(model->index(1, TQtJournalModel::kVerdict), Qt::ForegroundRole).isValid());
  EXPECT_EQ(window->ChannelChart()->chart()->title(), QString::fromUtf8("Каналы, давшие BAD"));
  EXPECT_EQ(window->ToleranceChart()->chart()->title(), QString::fromUtf8("Допуски, давшие BAD"));
  auto* bars = qobject_cast<QBarSeries*>(window->ChannelChart()->chart()->series()[0]);
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->barSets()[0]->label(), "BAD");
}

TEST_F(QtJournal, ADoubleClickAsksForTheRowsReprint) {
  window->show();
  ASSERT_TRUE(Until([&] { return model->rowCount() > 3; }));
  QTableView* table = window->Table();
  const QRect cell = table->visualRect(model->index(3, TQtJournalModel::kSerial));
  ASSERT_TRUE(cell.isValid());
  // As a real double click arrives: a click, then the second press as a double click.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  EXPECT_EQ(journal->reprints, std::vector<int64_t>{1003});
}

TEST_F(QtJournal, ExportAsksAFileNameAndSaysWhyItFailed) {
  const std::string chosen = folder.filePath(QString::fromUtf8("журнал.csv")).toStdString();
  std::optional<std::string> answer = chosen;
  window->SetPathAsker([&](std::string& path) {
    if (!answer) return false;
    path = *answer;
    return true;
  });
  // The export ends on its own thread: the button comes back then.
  auto export_and_wait = [&] {
    QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
    return Until([&] { return window->ExportButton()->isEnabled(); });
  };
  ASSERT_TRUE(Until([&] { return model->rowCount() > 0 && model->Figures(); }));  // the window's readers
  // No reader for the export: its reason, while the window's own readers answer on.
  journal->SetRefuseReaders("Сервер архива archive-host недоступен");
  ASSERT_TRUE(export_and_wait());
  EXPECT_EQ(window->StatusLabel()->text().toStdString(),
            "Экспорт не удался: Сервер архива archive-host недоступен");
  EXPECT_TRUE(window->StatusLabel()->styleSheet().contains("#b00000")) << "a failure in red";
  EXPECT_TRUE(journal->Exports().empty());
  journal->SetRefuseReaders("");

  window->SerialEdit()->setText("SN-2");
  window->ApplyFilter();
  ASSERT_TRUE(export_and_wait());
  std::vector<std::pair<TJournalFilter, std::string>> exports = journal->Exports();
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports[0].second, chosen);
  EXPECT_EQ(exports[0].first.SerialPart, "SN-2");
  EXPECT_EQ(window->StatusLabel()->text(), "");

  journal->SetExportFail("нет места на диске");
  ASSERT_TRUE(export_and_wait());
  EXPECT_TRUE(window->StatusLabel()->text().contains(QString::fromUtf8("нет места на диске")));

  answer.reset();  // cancelled: nothing exported
  QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
  EXPECT_TRUE(window->ExportButton()->isEnabled());
  QCoreApplication::processEvents();
  EXPECT_EQ(journal->Exports().size(), 2u);
}

TEST_F(QtJournal, AnExportIsWrittenOffTheWindowsThreadUnderTheFilterShownWhenAsked) {
  window->show();
  const std::string path = ExportPathAnswered();
  window->SerialEdit()->setText("SN-2");
  window->ApplyFilter();
  const TJournalFilter asked{"SN-2", "", "", "", ""};
  journal->export_gate.Close();
  QElapsedTimer clicked;
  clicked.start();
  QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
  EXPECT_LT(clicked.elapsed(), 2000) << "the click does not wait for the export";
  ASSERT_TRUE(Until([&] { return journal->export_gate.Entered() == 1; }));
  const std::string under_way = "Экспорт в " + path + "…";
  EXPECT_EQ(window->StatusLabel()->text().toStdString(), under_way);
  EXPECT_FALSE(window->StatusLabel()->styleSheet().contains("#b00000")) << "news, not a failure";
  EXPECT_FALSE(window->ExportButton()->isEnabled());

  // Meanwhile the window filters and pages on; the export's line and button stay as they are.
  window->SerialEdit()->setText("SN-1");
  window->ApplyFilter();
  ASSERT_TRUE(Until([&] { return model->rowCount() == TQtJournalModel::kPageRows && model->Total(); }));
  EXPECT_EQ(*model->Total(), 111);  // SN-1, SN-10..19, SN-100..199
  EXPECT_EQ(model->Row(0).Serial, "SN-1");
  ASSERT_NO_FATAL_FAILURE(ScrollAndWait(true));
  EXPECT_EQ(model->rowCount(), 111) << "the next page, read while the export is held";
  EXPECT_EQ(window->StatusLabel()->text().toStdString(), under_way);
  EXPECT_FALSE(window->ExportButton()->isEnabled());
  QTest::mouseClick(window->ExportButton(), Qt::LeftButton);  // waits for the export's end
  QCoreApplication::processEvents();
  EXPECT_EQ(journal->export_gate.Entered(), 1) << "no second export while one is written";

  journal->export_gate.Open();
  ASSERT_TRUE(Until([&] { return window->ExportButton()->isEnabled(); }));
  EXPECT_EQ(window->StatusLabel()->text(), "");
  const std::vector<std::pair<TJournalFilter, std::string>> exports = journal->Exports();
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports[0].first, asked) << "the filter shown when the button was pressed";
  EXPECT_EQ(Lines(path), journal->SerialsOf(asked));
}

TEST_F(QtJournal, ClosingTheWindowWhileAnExportIsHeldLeavesItToBeFinishedWhole) {
  window->show();
  const std::string path = ExportPathAnswered();
  journal->export_gate.Close();
  QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
  ASSERT_TRUE(Until([&] { return journal->export_gate.Entered() == 1; }));
  QElapsedTimer closing;
  closing.start();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(views->JournalWindows().empty());
  EXPECT_LT(closing.elapsed(), 2000) << "the window does not wait for the export";
  // The program's end waits for it: the file is whole once the lanes are finished.
  journal->export_gate.Open();
  JournalLanesFinish();
  EXPECT_EQ(Lines(path), journal->SerialsOf({}));
  QCoreApplication::sendPostedEvents();  // its end reaches no window
}

TEST_F(QtJournal, AJournalThatDoesNotAnswerSaysWhyAndShowsNoRows) {
  ASSERT_TRUE(Until([&] { return model->Figures().has_value(); }));
  journal->SetFail("Сервер архива недоступен");
  window->ApplyFilter();
  ASSERT_TRUE(Until(
      [&] { return window->StatusLabel()->text().contains(QString::fromUtf8("Сервер архива недоступен")); }));
  EXPECT_TRUE(window->StatusLabel()->text().startsWith(QString::fromUtf8("Журнал не ответил: ")));
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_FALSE(model->canFetchMore(QModelIndex()));
  journal->SetFail("");
  window->ApplyFilter();
  ASSERT_TRUE(Until([&] { return model->rowCount() == TQtJournalModel::kPageRows && model->Figures(); }));
  EXPECT_EQ(window->StatusLabel()->text(), "");
}

// A journal that cannot be reached at all: no reader is made; one is made when it can be.
class QtJournalUnreachable : public QtJournal {
 protected:
  std::shared_ptr<MemoryJournal> Journal() override {
    auto journal = std::make_shared<MemoryJournal>();
    journal->SetRefuseReaders("Сервер архива archive-host недоступен");
    return journal;
  }
};

TEST_F(QtJournalUnreachable, TheWindowSaysWhyAndReadsOnceTheJournalAnswers) {
  ASSERT_TRUE(Until(
      [&] { return window->StatusLabel()->text().contains(QString::fromUtf8("archive-host недоступен")); }));
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(journal->Readers(), 0);
  journal->SetRefuseReaders("");
  window->ApplyFilter();
  ASSERT_TRUE(Until([&] { return model->rowCount() == TQtJournalModel::kPageRows && model->Figures(); }));
  EXPECT_EQ(window->StatusLabel()->text(), "");
  EXPECT_EQ(journal->Readers(), 2) << "one reader for the pages, one for the count and the figures";
}

// Counting and working out the figures take their time: the first page is there before.
class QtJournalSlow : public QtJournal {
 protected:
  std::shared_ptr<MemoryJournal> Journal() override {
    auto journal = std::make_shared<MemoryJournal>();
    journal->Counts().Close();
    journal->FiguresGate().Close();
    return journal;
  }
};

TEST_F(QtJournalSlow, TheFirstPageShowsWhileTheCountAndTheFiguresAreWorkedOut) {
  ASSERT_TRUE(Until([&] { return model->rowCount() == TQtJournalModel::kPageRows; }));
  ASSERT_TRUE(Until([&] { return journal->Counts().Entered() == 1; })) << "the count is asked at once";
  EXPECT_FALSE(model->Total().has_value());
  EXPECT_FALSE(model->Figures().has_value());
  EXPECT_EQ(window->FiguresLabel()->text(), QString::fromUtf8("Показатели считаются…"));
  EXPECT_EQ(window->CountLabel()->text(), QString::fromUtf8("Записей: …"));
  EXPECT_EQ(Cell(0, TQtJournalModel::kSerial), "SN-0");
  // Scrolling on goes on too: the next page does not wait behind the count.
  ASSERT_NO_FATAL_FAILURE(ScrollAndWait(true));
  EXPECT_EQ(model->rowCount(), 2 * TQtJournalModel::kPageRows);
  // Until the count comes the place bar reaches as far as the rows held, and a page more.
  EXPECT_GE(window->PlaceBar()->maximum(), 2 * TQtJournalModel::kPageRows);
  EXPECT_LE(window->PlaceBar()->maximum(), 3 * TQtJournalModel::kPageRows);

  journal->Counts().Open();
  ASSERT_TRUE(Until([&] { return model->Total().has_value(); }));
  EXPECT_EQ(*model->Total(), 250);
  EXPECT_EQ(window->CountLabel()->text(), QString::fromUtf8("Записей: 250"));
  EXPECT_EQ(window->PlaceBar()->maximum() + window->PlaceBar()->pageStep(), 250) << "the count's reach";
  EXPECT_FALSE(model->Figures().has_value());
  journal->FiguresGate().Open();
  ASSERT_TRUE(Until([&] { return model->Figures().has_value(); }));
  EXPECT_TRUE(window->FiguresLabel()->text().contains(QString::fromUtf8("Проверено плат: 250")));
}

// A server that does not answer: every question waits until its statement bound ends it.
class QtJournalStalled : public QtJournal {
 protected:
  std::shared_ptr<MemoryJournal> Journal() override {
    auto journal = std::make_shared<MemoryJournal>();
    journal->Pages().Close();
    journal->Counts().Close();
    journal->FiguresGate().Close();
    return journal;
  }
};

TEST_F(QtJournalStalled, TheWindowStaysUsableAndSaysWhyWhenTheBoundEndsTheWait) {
  window->show();
  ASSERT_TRUE(Until([&] { return journal->Pages().Entered() == 1 && journal->Counts().Entered() == 1; }));
  // The window answers at once while the journal does not.
  QElapsedTimer answered;
  answered.start();
  QTest::keyClicks(window->OperatorEdit(), "Pe");
  window->VerdictBox()->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_LT(answered.elapsed(), 2000);
  EXPECT_EQ(window->OperatorEdit()->text(), "Pe");
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(window->StatusLabel()->text(), "");

  const std::string bound = "сервер архива не ответил за 10 с";
  journal->Pages().Open(bound);
  journal->Counts().Open(bound);
  journal->FiguresGate().Open(bound);
  ASSERT_TRUE(Until([&] { return window->StatusLabel()->text().contains(QString::fromStdString(bound)); }));
  EXPECT_TRUE(window->StatusLabel()->text().startsWith(QString::fromUtf8("Журнал не ответил: ")));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box waits for an answer";
}

TEST_F(QtJournalStalled, ClosingTheWindowDoesNotWaitForTheJournal) {
  window->show();
  ASSERT_TRUE(Until([&] { return journal->Pages().Entered() == 1 && journal->Counts().Entered() == 1; }));
  QElapsedTimer closing;
  closing.start();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(views->JournalWindows().empty());
  EXPECT_LT(closing.elapsed(), 2000) << "the questions still held finish on their own";
  // Their answers, when the journal gives them at last, reach no window.
  journal->OpenEveryGate();
  JournalLanesFinish();
  QCoreApplication::sendPostedEvents();
}

// Answers that come after the filter changed are not the filter's: they are dropped, and the
// questions of the old filter still waiting are never asked.
TEST_F(QtJournalSlow, AnswersToAnOlderFilterAreDropped) {
  ASSERT_TRUE(Until([&] { return journal->Counts().Entered() == 1; }));  // the count of "" is held
  journal->Pages("SN-1").Close();
  journal->Counts("SN-1").Close();
  window->SerialEdit()->setText("SN-1");
  window->ApplyFilter();
  // The count of "" answers now; the count of "SN-1" is then asked, and held.
  journal->Counts().Open();
  ASSERT_TRUE(Until([&] { return journal->Counts("SN-1").Entered() == 1; }));
  QCoreApplication::sendPostedEvents();  // the old count's answer, posted before
  EXPECT_FALSE(model->Total().has_value()) << "the count of the old filter is not shown";
  journal->Pages("SN-1").Open();
  ASSERT_TRUE(Until([&] { return model->rowCount() > 0; }));
  for (int r = 0; r < model->rowCount(); ++r)
    ASSERT_NE(model->Row(r).Serial.find("SN-1"), std::string::npos) << model->Row(r).Serial;
  journal->Counts("SN-1").Open();
  journal->FiguresGate().Open();
  ASSERT_TRUE(Until([&] { return model->Total().has_value() && model->Figures().has_value(); }));
  EXPECT_EQ(*model->Total(), 111);
  // The figures of "" were still waiting when the filter changed: never worked out.
  const std::vector<TJournalFilter> figured = journal->Figured();
  ASSERT_EQ(figured.size(), 1u);
  EXPECT_EQ(figured[0].SerialPart, "SN-1");
}

// A journal longer than the rows the window holds.
class QtJournalLong : public QtJournal {
 protected:
  std::shared_ptr<MemoryJournal> Journal() override { return std::make_shared<MemoryJournal>(1234); }
};

TEST_F(QtJournalLong, PagingForwardsAndBackwardsByKeyShowsTheSameRows) {
  window->show();
  ASSERT_TRUE(Until([&] { return model->rowCount() > 0 && model->Total(); }));
  // Down to the oldest row: never more rows held than kept, each where it stands in the journal.
  for (int i = 0; i < 30 && model->canFetchMore(QModelIndex()); ++i) {
    ASSERT_NO_FATAL_FAILURE(ScrollAndWait(true));
    ASSERT_NO_FATAL_FAILURE(ExpectRowsInPlace());
    EXPECT_LE(model->rowCount(), TQtJournalModel::kKeptRows);
  }
  ASSERT_FALSE(model->canFetchMore(QModelIndex()));
  EXPECT_EQ(model->FirstIndex() + model->rowCount(), 1234);
  EXPECT_EQ(model->Row(model->rowCount() - 1).Serial, "SN-1233");
  EXPECT_EQ(journal->RowsRead(), 1234) << "each row read once on the way down";
  // Back up to the newest: the pages let go are read again by key, newer than the first held.
  EXPECT_TRUE(model->CanFetchNewer());
  for (int i = 0; i < 30 && model->CanFetchNewer(); ++i) {
    ASSERT_NO_FATAL_FAILURE(ScrollAndWait(false));
    ASSERT_NO_FATAL_FAILURE(ExpectRowsInPlace());
    EXPECT_LE(model->rowCount(), TQtJournalModel::kKeptRows);
  }
  EXPECT_FALSE(model->CanFetchNewer());
  EXPECT_EQ(model->FirstIndex(), 0);
  EXPECT_EQ(model->Row(0).Serial, "SN-0");
  for (const Asked& asked : journal->PagesAsked()) {
    if (asked.Key.Id == 0) continue;  // the first page
    ASSERT_GE(asked.Key.Id, 1000);
    EXPECT_EQ(asked.Key.Time, journal->all[static_cast<size_t>(asked.Key.Id - 1000)].Time)
        << "a page is asked next to a row the window held";
  }
}

TEST_F(QtJournalLong, AJumpReadsOnlyThePageWhereItLands) {
  window->show();
  ASSERT_TRUE(Until([&] { return model->rowCount() > 0 && model->Total(); }));
  const int before = journal->RowsRead();
  const int pages = 2 * TQtJournalModel::kPageRows;  // where it lands, and the newer page above it
  // The place bar sent to its end: the oldest page, read from the end, and one above it by key.
  window->PlaceBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  ASSERT_TRUE(Until([&] { return !model->PageAsked() && model->rowCount() == pages; }));
  EXPECT_EQ(journal->RowsRead() - before, pages) << "only the pages where it landed";
  EXPECT_EQ(model->FirstIndex(), 1234 - pages);
  ASSERT_NO_FATAL_FAILURE(ExpectRowsInPlace());
  EXPECT_EQ(model->Row(pages - 1).Serial, "SN-1233");
  EXPECT_FALSE(model->canFetchMore(QModelIndex()));

  // The place bar dragged half way: a page just older than the time half way between the newest
  // and the oldest row, shown at the table's top, with a page of newer rows above it.
  const int at_end = journal->RowsRead();
  QScrollBar* place = window->PlaceBar();
  place->setSliderDown(true);
  place->setValue(place->maximum() / 2);
  place->setSliderDown(false);
  ASSERT_TRUE(Until([&] {
    return !model->PageAsked() && model->rowCount() == pages && model->Row(pages - 1).Serial != "SN-1233";
  }));
  EXPECT_LE(journal->RowsRead() - at_end, pages + 2) << "the ends' rows and the pages";
  const int64_t landed = model->Row(TQtJournalModel::kPageRows).Id - 1000;
  EXPECT_NEAR(static_cast<double>(landed), 1233 / 2.0, 2.0);
  for (int r = 0; r < model->rowCount(); ++r)
    EXPECT_EQ(model->Row(r).Id, 1000 + landed - TQtJournalModel::kPageRows + r) << r;
  EXPECT_EQ(window->Table()->rowAt(0), TQtJournalModel::kPageRows) << "the row it landed on, on top";
  EXPECT_NEAR(model->FirstIndex(), landed - TQtJournalModel::kPageRows, 2)
      << "the place, estimated from the count";
}

}  // namespace
