/*
 * Keeps each report page before drawing it, so a refused page is recorded too.
 */
#include "platform/records_view/headless/headless_record_views.h"

bool HeadlessRecordViews::DrawReport(const TReportPage& page, std::string& pdf, std::string& error) {
  Reports.push_back(page);
  if (Draw) return Draw(page, pdf, error);
  pdf = sReport_Page_Text(page);
  return true;
}
