// The test report's page as data, and its verdict: "ГОДЕН" when every checked channel stayed in
// tolerance over a complete run, otherwise "НЕ ГОДЕН" with the reasons.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/report_page.h"

// What the report names that neither the store nor the window holds.
struct ReportInputs {
  std::string DateTime;     // when the report is made, "ДД.ММ.ГГГГ ЧЧ:ММ:СС"
  std::string BoardNumber;  // the device number of the board tested
  std::string DeviceName;
  std::string Library;      // which device library served the run
  std::string Serial;       // typed by the operator
  std::string Operator;
};

extern const char* const REPORT_TITLE;
extern const char* const REPORT_PASSED;
extern const char* const REPORT_FAILED;

// The reasons against the board; none means "ГОДЕН".
std::vector<std::string> vReport_Reasons();

// The whole page: title, verdict and reasons, facts and settings, the channel table with the
// out-of-tolerance cells marked, the self-test after this run, and the chart of maximum spreads.
TReportPage Report_Layout(const ReportInputs& inputs);
