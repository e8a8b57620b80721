// The journal window over a journal held in memory: pages as the table scrolls, the filters it
// asks with, the figures and charts it shows, a reprint on a double click, and the export.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "platform/forms_qt/qt_journal_model.h"
#include "platform/forms_qt/qt_journal_window.h"
#include "qt_form_fixture.h"

namespace {

// 250 rows, newest first: row n has serial "SN-<n>", every fifth НЕ ГОДЕН. Filters by serial part
// and verdict; records what it was asked.
class MemoryJournal : public TJournalSource {
 public:
  // With n from 0 to 249 the multiples of five give 50 failed rows and 200 good ones. Row 0 fails
  // and row 1 passes, which the tests on verdict text and colour rely on.
  MemoryJournal() {
    for (int n = 0; n < 250; ++n) {
      TJournalRow row;
      row.Id = 1000 + n;
      // 10 + n % 50 stays within 10 to 59, so the minute has two digits in every row; row 49 gets
      // 11:59 and row 50 gets 11:10 again.
      row.Time = "2026-12-16T11:" + std::to_string(10 + n % 50) + ":00+03:00";
      row.Serial = "SN-" + std::to_string(n);
      row.Operator = n % 2 ? "Петров" : "Иванова";
      row.Station = "Участок 3";
      row.Board = "PCI-1713";
      row.Verdict = n % 5 == 0 ? "НЕ ГОДЕН" : "ГОДЕН";
      row.Reasons = n % 5 == 0 ? "канал 3: Uср. макс." : "";
      all.push_back(row);
    }
  }
  // Count and Rows both go through here, so the total and the pages agree for one filter. An empty
  // SerialPart is found at position 0 of any serial and an empty Verdict lets every row pass.
  // Operator, Since and Until are not looked at: tests check those in the recorded filter, not by
  // the rows that come back.
  std::vector<TJournalRow> Matching(const TJournalFilter& f) const {
    std::vector<TJournalRow> out;
    for (const TJournalRow& r : all)
      if (r.Serial.find(f.SerialPart) != std::string::npos && (f.Verdict.empty() || r.Verdict == f.Verdict))
        out.push_back(r);
    return out;
  }
  // Writes `fail` into the error even when it is empty, which clears an earlier message. With
  // `fail` set the real count is still returned, so a caller has to go by the error and not by the
  // number.
  int Count(const TJournalFilter& f, std::string& error) override {
    error = fail;
    filters.push_back(f);
    return static_cast<int>(Matching(f).size());
  }
  // Each call leaves its offset in `offsets`, so a test can see which pages were fetched and in
  // what order. The second bound cuts the last page short: offset 200 with limit 100 gives 50
  // rows, and an offset past the end gives an empty page.
  std::vector<TJournalRow> Rows(const TJournalFilter& f, int offset, int limit, std::string& error) override {
    error = fail;
    offsets.push_back(offset);
    std::vector<TJournalRow> m = Matching(f);
    std::vector<TJournalRow> page;
    for (int i = offset; i < offset + limit && i < static_cast<int>(m.size()); ++i) page.push_back(m[i]);
    return page;
  }
  // Fixed figures, whatever the filter. The yield is deliberately not 200 of 250, which would be
  // 80 %: a label that worked it out from the counts would not show 76,4. The channels are ordered
  // by failures, not by number, so a chart that sorted them again would be noticed.
  TJournalFigures Figures(const TJournalFilter&, std::string& error) override {
    error = fail;
    TJournalFigures figures;
    figures.Boards = 250;
    figures.Good = 200;
    figures.NotGood = 50;
    figures.FirstPassYieldPercent = 76.4;
    figures.ChannelFailures = {{"3", 30}, {"17", 12}, {"5", 8}};
    figures.ToleranceFailures = {{"Uср. макс.", 40}, {"Uразбр. макс.", 10}};
    return figures;
  }
  std::vector<std::string> Verdicts() const override { return verdicts; }
  std::string FailedVerdict() const override { return failed_verdict; }
  void Reprint(int64_t id) override { reprints.push_back(id); }
  // The request is recorded before the outcome is decided, so a failed export counts in `exports`
  // too.
  bool Export(const TJournalFilter& f, const std::string& path, std::string& error) override {
    exports.emplace_back(f, path);
    error = export_fail;
    return export_fail.empty();
  }

  // Spelled as the records spell them; a journal may spell them otherwise (Spell).
  std::vector<std::string> verdicts{"ГОДЕН", "НЕ ГОДЕН"};
  std::string failed_verdict = "НЕ ГОДЕН";
  // The rows are rewritten first because they are compared with the old `failed_verdict`;
  // replacing that before the loop would turn every failed row into a good one.
  void Spell(const std::string& good, const std::string& failed) {
    for (TJournalRow& row : all) row.Verdict = row.Verdict == failed_verdict ? failed : good;
    verdicts = {good, failed};
    failed_verdict = failed;
  }
  std::vector<TJournalRow> all;
  std::vector<TJournalFilter> filters;
  std::vector<int> offsets;
  std::vector<int64_t> reprints;
  std::vector<std::pair<TJournalFilter, std::string>> exports;
  // Empty means success. `fail` is reported by Count, Rows and Figures, `export_fail` by Export
  // alone, so an export can fail while the table still fills.
  std::string fail, export_fail;
};

// Opens one journal window for each test. The test shares ownership of the journal with whoever
// else holds it, so it can change the journal's answers and read what was recorded while the
// window is up; `window` is a plain pointer obtained from the backend and is not deleted here.
class QtJournal : public QtFormFixture {
 protected:
  // Hook for derived fixtures. It runs before ShowJournal, so the window meets the journal with
  // its verdicts already respelled.
  virtual void Spell(MemoryJournal&) {}
  void SetUp() override {
    QtFormFixture::SetUp();
    journal = std::make_shared<MemoryJournal>();
    Spell(*journal);
    Backend->ShowJournal(journal);
    // Stops the set-up here if no window came up, since the next line takes element 0 and casts it
    // without a check.
    ASSERT_EQ(Backend->JournalWindows().size(), 1u);
    window = static_cast<TQtJournalWindow*>(Backend->JournalWindows()[0]);
    QApplication::processEvents();
  }
  std::shared_ptr<MemoryJournal> journal;
  TQtJournalWindow* window = nullptr;
};

TEST_F(QtJournal, RowsComeAPageAtATimeNewestFirstAsTheTableScrolls) {
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Журнал проверок"));
  TQtJournalModel* model = window->Model();
  // The total comes from Count, while only the first page of rows has been asked for: one Rows
  // call, at offset 0.
  EXPECT_EQ(model->Total(), 250);
  EXPECT_EQ(model->rowCount(), TQtJournalModel::kPageRows);
  EXPECT_EQ(journal->offsets, std::vector<int>{0});
  const char* headers[] = {"Дата и время", "Серийный номер", "Оператор", "Станция", "Плата", "Вердикт", "Причины"};
  for (int c = 0; c < TQtJournalModel::kColumns; ++c)
    EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(headers[c]));
  // The record's "2026-12-16T11:10:00+03:00" is shown with a space for the T and without the zone
  // offset; the hour is not converted.
  EXPECT_EQ(model->data(model->index(0, TQtJournalModel::kTime), Qt::DisplayRole).toString(), "2026-12-16 11:10:00");
  EXPECT_EQ(model->data(model->index(0, TQtJournalModel::kSerial), Qt::DisplayRole).toString(), "SN-0");
  EXPECT_EQ(model->data(model->index(0, TQtJournalModel::kVerdict), Qt::DisplayRole).toString(),
            QString::fromUtf8("НЕ ГОДЕН"));

  // Scrolling to the end asks for the next pages, one at a time, until the last.
  QTableView* table = window->Table();
  // The test never calls fetchMore itself: scrolling has to make the view do it. The limit of 10
  // passes keeps a model that always claims more rows from hanging the test.
  for (int i = 0; i < 10 && model->canFetchMore(QModelIndex()); ++i) {
    table->scrollToBottom();
    QApplication::processEvents();
  }
  EXPECT_EQ(model->rowCount(), 250);
  EXPECT_FALSE(model->canFetchMore(QModelIndex()));
  // Three requests cover 100 + 100 + 50 rows; a repeated page or a fourth, empty one would show up
  // here.
  EXPECT_EQ(journal->offsets, (std::vector<int>{0, 100, 200}));
  EXPECT_EQ(model->data(model->index(249, TQtJournalModel::kSerial), Qt::DisplayRole).toString(), "SN-249");
}

TEST_F(QtJournal, TheFiltersShownAreTheFiltersAsked) {
  QTest::keyClicks(window->SerialEdit(), "SN-1");
  QTest::qWait(500);  // the search waits for typing to stop
  ASSERT_FALSE(journal->filters.empty());
  EXPECT_EQ(journal->filters.back().SerialPart, "SN-1");
  EXPECT_EQ(window->Model()->Total(), 111);  // SN-1, SN-10..19, SN-100..199

  // No wait and no ApplyFilter: choosing a verdict must ask the journal before setCurrentIndex
  // returns. Of the 111 rows, two failed ones lie in SN-10..19 and twenty in SN-100..199.
  window->VerdictBox()->setCurrentIndex(window->VerdictBox()->findText(QString::fromUtf8("НЕ ГОДЕН")));
  EXPECT_EQ(journal->filters.back().Verdict, "НЕ ГОДЕН");
  EXPECT_EQ(window->Model()->Total(), 22);  // SN-10, SN-15, SN-100, SN-105, ... SN-195

  window->SinceDate()->setDate(QDate(2026, 3, 1));
  window->UntilDate()->setDate(QDate(2026, 3, 31));
  EXPECT_EQ(journal->filters.back().Since, "");  // dates count only when ticked
  // Ticking a box asks again at once, with the date that was set while it was unticked.
  window->SinceCheck()->setChecked(true);
  window->UntilCheck()->setChecked(true);
  EXPECT_EQ(journal->filters.back().Since, "2026-03-01");
  EXPECT_EQ(journal->filters.back().Until, "2026-03-31");

  window->OperatorEdit()->setText(QString::fromUtf8("Петров"));
  window->ApplyFilter();
  // Compares the whole filter, so a field lost or swapped on the way from the window is caught:
  // serial, operator, verdict, since, until.
  EXPECT_EQ(journal->filters.back(), (TJournalFilter{"SN-1", "Петров", "НЕ ГОДЕН", "2026-03-01", "2026-03-31"}));
  // Entry 0 of the box stands for no choice and is sent as an empty verdict, not as its caption.
  window->VerdictBox()->setCurrentIndex(0);
  EXPECT_EQ(journal->filters.back().Verdict, "");
}

TEST_F(QtJournal, FiguresAndChartsShowWhatFailedMost) {
  const QString figures = window->FiguresLabel()->text();
  EXPECT_TRUE(figures.contains(QString::fromUtf8("Проверено плат: 250"))) << figures.toStdString();
  EXPECT_TRUE(figures.contains(QString::fromUtf8("Годных: 200"))) << figures.toStdString();
  EXPECT_TRUE(figures.contains(QString::fromUtf8("Негодных: 50"))) << figures.toStdString();
  EXPECT_TRUE(figures.contains(QString::fromUtf8("76,4 %"))) << figures.toStdString();

  // Captions and counts are matched by position: the bar at index i belongs to the category at
  // index i, in the order the journal gave them.
  struct { QChartView* view; QStringList captions; QList<qreal> counts; } charts[] = {
      {window->ChannelChart(), {"3", "17", "5"}, {30, 12, 8}},
      {window->ToleranceChart(), {QString::fromUtf8("Uср. макс."), QString::fromUtf8("Uразбр. макс.")}, {40, 10}},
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
  EXPECT_EQ(window->ChannelChart()->chart()->series().size(), 1);
  // One horizontal and one vertical axis; axes left over from the first drawing would make four.
  EXPECT_EQ(window->ChannelChart()->chart()->axes().size(), 2);
}

// The window names no verdict of its own: the ones offered, the one marked and the one the
// charts name are the journal's.
class QtJournalSpelled : public QtJournal {
 protected:
  void Spell(MemoryJournal& journal) override { journal.Spell("OK", "BAD"); }
};

TEST_F(QtJournalSpelled, TheVerdictsShownAreTheJournals) {
  QStringList offered;
  for (int i = 0; i < window->VerdictBox()->count(); ++i) offered << window->VerdictBox()->itemText(i);
  EXPECT_TRUE(offered.contains("OK")) << offered.join(",").toStdString();
  EXPECT_TRUE(offered.contains("BAD")) << offered.join(",").toStdString();
  EXPECT_FALSE(offered.contains(QString::fromUtf8("НЕ ГОДЕН")));
  TQtJournalModel* model = window->Model();
  EXPECT_EQ(model->data(model->index(0, TQtJournalModel::kVerdict), Qt::DisplayRole).toString(), "BAD");
  // A valid foreground marks the failed verdict. Row 1 is good and returns an invalid QVariant,
  // which leaves the view's ordinary text colour.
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
  QApplication::processEvents();
  QTableView* table = window->Table();
  // visualRect gives viewport coordinates, so the clicks below go to the viewport and not to the
  // table itself.
  const QRect cell = table->visualRect(window->Model()->index(3, TQtJournalModel::kSerial));
  ASSERT_TRUE(cell.isValid());
  // As a real double click arrives: a click, then the second press as a double click.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  // Row 3 has Id 1000 + 3. The list holds it once, so the single click before the double click
  // asks for nothing.
  EXPECT_EQ(journal->reprints, std::vector<int64_t>{1003});
}

TEST_F(QtJournal, ExportAsksAFileNameAndSaysWhyItFailed) {
  std::optional<std::string> answer = "/tmp/журнал.csv";
  // The lambda holds `answer` by reference, so changing it later changes what the next export
  // gets. Returning false means the operator cancelled.
  window->SetPathAsker([&](std::string& path) {
    if (!answer) return false;
    path = *answer;
    return true;
  });
  window->SerialEdit()->setText("SN-2");
  window->ApplyFilter();
  QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
  ASSERT_EQ(journal->exports.size(), 1u);
  EXPECT_EQ(journal->exports[0].second, "/tmp/журнал.csv");
  EXPECT_EQ(journal->exports[0].first.SerialPart, "SN-2");
  EXPECT_EQ(window->StatusLabel()->text(), "");

  journal->export_fail = "нет места на диске";
  QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
  EXPECT_TRUE(window->StatusLabel()->text().contains(QString::fromUtf8("нет места на диске")));

  answer.reset();  // cancelled: nothing exported
  QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
  // The successful export and the failed one; the cancelled one never reached the journal.
  EXPECT_EQ(journal->exports.size(), 2u);
}

TEST_F(QtJournal, AJournalThatDoesNotAnswerSaysWhyAndShowsNoRows) {
  journal->fail = "Сервер архива недоступен";
  window->ApplyFilter();
  // MemoryJournal still counts 250 rows here, so the empty table shows that the window heeds the
  // error.
  EXPECT_EQ(window->Model()->rowCount(), 0);
  EXPECT_FALSE(window->Model()->canFetchMore(QModelIndex()));
  EXPECT_TRUE(window->StatusLabel()->text().contains(QString::fromUtf8("Сервер архива недоступен")));
  journal->fail.clear();
  window->ApplyFilter();
  EXPECT_EQ(window->Model()->rowCount(), TQtJournalModel::kPageRows);
  EXPECT_EQ(window->StatusLabel()->text(), "");
}

}  // namespace
