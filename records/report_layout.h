// The test report's page as data, built from a run's result: its verdict and reasons, the run's
// facts and settings, the channel table with the out-of-tolerance cells marked, the self-test
// after the run, and the chart of maximum spreads.
#pragma once

#include <string>

#include "records/report_page.h"
#include "records/run_result.h"

extern const char* const REPORT_TITLE;

// "ДД.ММ.ГГГГ ЧЧ:ММ:СС" of a moment in local time, as the report prints it.
std::string sReport_Date_Time(std::int64_t seconds);

// A value as one line of the page: control characters (a line feed typed into a serial) shown
// as "↵" or "·", never breaking the line, and a value longer than `limit` characters shortened
// with "…". The page's writer shortens further what its room cannot hold.
std::string sPage_Value(const std::string& text, size_t limit = 200);

TReportPage Report_Layout(const RunResult& result);
