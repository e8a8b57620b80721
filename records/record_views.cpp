#include "records/record_views.h"

namespace {

// Where no view is installed: nothing is shown, and a report cannot be drawn.
class NoRecordViews : public RecordViews {
 public:
  void ShowPlot(const TPlot&) override {}
  void ShowJournal(std::shared_ptr<TJournalSource>) override {}
  bool DrawReport(const TReportPage&, std::string&, std::string& error) override {
    error = "нет средства печати отчета";
    return false;
  }
};

std::unique_ptr<RecordViews>& Installed() {
  static std::unique_ptr<RecordViews> views;
  return views;
}

}  // namespace

std::unique_ptr<RecordViews> InstallRecordViews(std::unique_ptr<RecordViews> views) {
  std::swap(Installed(), views);
  return views;
}

RecordViews& InstalledRecordViews() {
  static NoRecordViews none;
  return Installed() ? *Installed() : none;
}
