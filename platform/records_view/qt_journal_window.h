// The journal of tests, "Журнал проверок", in a window of its own: filters by serial (a part of
// it), operator, verdict and dates; the number of filtered rows, the figures over them and two bar charts of
// what made boards fail (channels, tolerances; named by the journal's failed verdict); the rows
// newest first, a page at a time, and a scroll bar of the whole journal that jumps to any place
// in it. The window never waits on the journal: the first page shows as soon as it is read, the
// count and the figures when they are worked out. A double click asks for a reprint of the row;
// "Экспорт…" asks a file name and exports the filtered rows on a thread of its own: the window
// stays usable meanwhile, the button waits for the export's end and the status line says where it
// writes. The window never shows a modal box: a reason goes into its status line.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/records_view/journal_lane.h"
#include "records/journal.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableView;
class QTimer;
class TQtJournalModel;

class TQtJournalWindow : public QWidget {
 public:
  explicit TQtJournalWindow(std::shared_ptr<TJournalSource> source, QWidget* parent = nullptr);

  // Asks where to export; false when the operator cancels. A file dialog unless replaced. The
  // filter shown then is the one exported, whatever the operator filters while it is written.
  using PathAsker = std::function<bool(std::string& path)>;
  void SetPathAsker(PathAsker asker) { ask_path_ = std::move(asker); }

  // Reads the filter fields and asks the journal under them now (typing waits a moment first).
  void ApplyFilter();
  TJournalFilter FilterShown() const;

  TQtJournalModel* Model() const { return model_; }
  QTableView* Table() const { return table_; }
  QLineEdit* SerialEdit() const { return serial_; }
  QLineEdit* OperatorEdit() const { return operator_; }
  QComboBox* VerdictBox() const { return verdict_; }
  QCheckBox* SinceCheck() const { return since_on_; }
  QDateEdit* SinceDate() const { return since_; }
  QCheckBox* UntilCheck() const { return until_on_; }
  QDateEdit* UntilDate() const { return until_; }
  QPushButton* ExportButton() const { return export_; }
  QLabel* FiguresLabel() const { return figures_; }
  // The number of filtered entries, "Записей: N", or "Записей: …" while they are counted.
  QLabel* CountLabel() const { return count_; }
  QLabel* StatusLabel() const { return status_; }
  QChartView* ChannelChart() const { return channel_chart_; }
  QChartView* ToleranceChart() const { return tolerance_chart_; }
  // The place in the whole journal: its range the count (the rows held until it is known).
  QScrollBar* PlaceBar() const { return place_; }

 private:
  // Asks the export on its lane; its end comes back to ExportEnded.
  void Export();
  void ExportEnded(bool written, const std::string& error);
  void ShowFigures(const TJournalFigures& figures);
  // What the journal has answered so far: figures, count, the place, a reason.
  void ShowAnswers();
  void ShowPlace();
  // The status line: why the journal did not answer, else the export under way or why it failed,
  // else nothing.
  void ShowStatus();
  // The table scrolled to an end of the rows held: newer or older pages are asked.
  void TableScrolled();

  std::shared_ptr<TJournalSource> source_;
  TQtJournalModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QLineEdit* serial_ = nullptr;
  QLineEdit* operator_ = nullptr;
  QComboBox* verdict_ = nullptr;
  QCheckBox* since_on_ = nullptr;
  QDateEdit* since_ = nullptr;
  QCheckBox* until_on_ = nullptr;
  QDateEdit* until_ = nullptr;
  QPushButton* export_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* figures_ = nullptr;
  QLabel* status_ = nullptr;
  QChartView* channel_chart_ = nullptr;
  QChartView* tolerance_chart_ = nullptr;
  QScrollBar* place_ = nullptr;
  QTimer* typing_ = nullptr;
  bool figures_shown_ = false;  // the figures of the filter asked, not of an earlier one
  QString export_reason_;
  bool exporting_ = false;  // a filter changed meanwhile leaves the export's line as it is
  PathAsker ask_path_;
  // Last: it stops delivering before the rest goes (an export still written is finished on its
  // thread, whole, its end told to no window).
  TJournalLane export_lane_;
};

// A bar chart of (caption, count) pairs, in their order: what a journal's figures show; its bars
// are named by the failed verdict.
void ShowFailureBars(QChartView* view, const QString& title, const QString& failed,
                     const std::vector<std::pair<std::string, int>>& counts);
