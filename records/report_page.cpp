/*
 * Turns a laid-out page into its two outputs: plain text put together here, and PDF bytes drawn by
 * the installed record views.
 */
#include "records/report_page.h"

#include "records/record_views.h"

std::string sReport_Page_Text(const TReportPage& page) {
  std::string text = page.Title + "\n" + page.Verdict + "\n";
  for (const std::string& reason : page.Reasons) text += reason + "\n";
  for (const TReportFact& fact : page.Facts) text += fact.Label + ": " + fact.Value + "\n";
  auto join = [](const std::vector<std::string>& cells) {
    std::string line;
    // The tab goes before each cell but the first, so A, B and C are joined by two tabs and an
    // empty list gives a bare line feed.
    for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
    return line + "\n";
  };
  text += join(page.TableHeadings);
  for (const auto& row : page.TableRows) {
    std::vector<std::string> cells;
    for (const TReportCell& cell : row) cells.push_back(cell.Text);
    text += join(cells);
  }
  if (!page.FindingsHeading.empty()) text += page.FindingsHeading + "\n";
  for (const std::string& finding : page.Findings) text += finding + "\n";
  return text;
}

bool bReport_Page_Draw(const TReportPage& page, std::string& pdf, std::string& error) {
  return InstalledRecordViews().DrawReport(page, pdf, error);
}
