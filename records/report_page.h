// One printed page laid out as data: headings, facts, a table with alarm cells, findings and a
// bar chart of values against their limits. A writer (PDF, text) only draws what is here.
#pragma once

#include <string>
#include <vector>

struct TReportFact {
  std::string Label;
  std::string Value;
};

struct TReportCell {
  std::string Text;
  bool Alarm = false;  // drawn red
};

struct TReportBar {
  std::string Label;
  double Value = 0.0;
  double Limit = 0.0;
  bool Alarm = false;
};

struct TReportPage {
  std::string Title;  // the page's heading, and the file's title
  // What the file says of itself, for archives and viewers that list files without opening them:
  // the author, the subject and the keywords (comma-separated); an empty one is left out.
  std::string Author;
  std::string Subject;
  std::string Keywords;
  std::string Verdict;
  bool VerdictAlarm = false;
  std::vector<std::string> Reasons;
  std::vector<TReportFact> Facts;
  std::vector<std::string> TableHeadings;
  std::vector<std::vector<TReportCell>> TableRows;
  std::string FindingsHeading;
  std::vector<std::string> Findings;
  std::string ChartTitle;
  std::vector<TReportBar> Bars;
};

// The page as plain lines of text, in reading order: for writers without drawing.
std::string sReport_Page_Text(const TReportPage& page);

// Draws a page as the bytes of a one-page PDF file through the record views installed
// (`record_views.h`; the Qt view needs no window); with none installed every report is refused
// with a reason.
bool bReport_Page_Draw(const TReportPage& page, std::string& pdf, std::string& error);
