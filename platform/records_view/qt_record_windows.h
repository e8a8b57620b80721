// The Qt view of the run records with the windows it has open, for tests that look at them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "records/record_views.h"

class QtRecordViews : public RecordViews {
 public:
  ~QtRecordViews() override;  // closes the windows still open
  void ShowPlot(const TPlot& plot) override;
  void ShowJournal(std::shared_ptr<TJournalSource> source) override;
  bool DrawReport(const TReportPage& page, std::string& pdf, std::string& error) override;

  // The windows still open, oldest first.
  std::vector<QWidget*> PlotWindows() const { return Open(plots_); }
  std::vector<QWidget*> JournalWindows() const { return Open(journals_); }

 private:
  static std::vector<QWidget*> Open(const std::vector<QPointer<QWidget>>& windows);
  // Shows a new window and keeps it among those open.
  static void Keep(std::vector<QPointer<QWidget>>& windows, QWidget* window);

  std::vector<QPointer<QWidget>> plots_;
  std::vector<QPointer<QWidget>> journals_;
};
