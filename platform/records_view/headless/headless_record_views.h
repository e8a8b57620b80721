// The record views of the tests: no window; every plot, journal and report page asked for is
// kept, and a page is "drawn" as its text unless a test draws it otherwise.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/record_views.h"

class HeadlessRecordViews : public RecordViews {
 public:
  void ShowPlot(const TPlot& plot) override { Plots.push_back(plot); }
  void ShowJournal(std::shared_ptr<TJournalSource> source) override { Journals.push_back(std::move(source)); }
  bool DrawReport(const TReportPage& page, std::string& pdf, std::string& error) override;

  std::vector<TPlot> Plots;
  std::vector<std::shared_ptr<TJournalSource>> Journals;  // every journal shown, in order
  std::vector<TReportPage> Reports;                       // every page drawn, in order
  // Draws in place of the page's text: a refusal, say.
  std::function<bool(const TReportPage& page, std::string& pdf, std::string& error)> Draw;
};
