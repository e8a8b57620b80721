// The views of the run records: a plot in a window of its own, the journal of tests in a window
// of its own, and a report page drawn as PDF. The records and the window ask for them here; the
// program entry installs the Qt view (`platform/records_view`), the tests a headless stand-in.
#pragma once

#include <memory>
#include <string>

#include "records/journal.h"
#include "records/plot.h"
#include "records/report_page.h"

class RecordViews {
 public:
  virtual ~RecordViews() = default;
  // A window of its own showing the plot; it lives on beside the main window.
  virtual void ShowPlot(const TPlot& plot) = 0;
  // The journal in a window of its own, beside the main window; the window keeps the source
  // while it is open.
  virtual void ShowJournal(std::shared_ptr<TJournalSource> source) = 0;
  // The page as the bytes of a one-page PDF file; false with the reason.
  virtual bool DrawReport(const TReportPage& page, std::string& pdf, std::string& error) = 0;
};

// The views in use from now on (none: no window is shown and every report is refused with a
// reason); the one installed before is given back, so a test can put it back.
std::unique_ptr<RecordViews> InstallRecordViews(std::unique_ptr<RecordViews> views);
RecordViews& InstalledRecordViews();
