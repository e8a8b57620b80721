#include "platform/records_view/qt_record_views.h"

#include <QApplication>
#include <algorithm>

#include "platform/records_view/journal_lane.h"
#include "platform/records_view/qt_journal_window.h"
#include "platform/records_view/qt_plot_window.h"
#include "platform/records_view/qt_record_windows.h"
#include "platform/records_view/qt_report_pdf.h"

namespace {

// Widgets need a QApplication; the batch mode's printing runs a QGuiApplication only.
bool WindowsCanBeShown() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

std::unique_ptr<RecordViews> CreateQtRecordViews() {
  return std::make_unique<QtRecordViews>();
}

QtRecordViews::~QtRecordViews() {
  for (const QPointer<QWidget>& plot : plots_) delete plot.data();
  for (const QPointer<QWidget>& journal : journals_) delete journal.data();
  // A journal window closed while its archive stalled left a question to finish: it ends within
  // the archive's statement bound, and must before the program's Qt and connections go.
  JournalLanesFinish();
}

std::vector<QWidget*> QtRecordViews::Open(const std::vector<QPointer<QWidget>>& windows) {
  std::vector<QWidget*> open;
  for (const QPointer<QWidget>& p : windows)
    if (p) open.push_back(p.data());
  return open;
}

void QtRecordViews::Keep(std::vector<QPointer<QWidget>>& windows, QWidget* window) {
  windows.erase(
      std::remove_if(windows.begin(), windows.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }),
      windows.end());
  windows.push_back(window);
  window->show();
}

void QtRecordViews::ShowPlot(const TPlot& plot) {
  if (WindowsCanBeShown()) Keep(plots_, new TQtPlotWindow(plot));
}

void QtRecordViews::ShowJournal(std::shared_ptr<TJournalSource> source) {
  if (WindowsCanBeShown()) Keep(journals_, new TQtJournalWindow(std::move(source)));
}

bool QtRecordViews::DrawReport(const TReportPage& page, std::string& pdf, std::string& error) {
  return bReport_Pdf_Draw(page, pdf, error);
}
