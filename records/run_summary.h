// Each channel's figures and the run's facts and settings as the records name them, and the
// two CSVs built from them: the summary (one row per channel) and the facts (one row per run).
#pragma once

#include <string>
#include <vector>

#include "records/run_result.h"

// The run's facts and settings as the records name them: label and value, in order.
struct RunSetting {
  std::string Label;
  std::string Value;
  bool Number = false;  // a figure: the CSV writes it as a number, not as a text
};
std::vector<RunSetting> vRun_Settings(const RunResult& result);

// The summary CSV: a header row and one row per channel, one table that a spreadsheet or a
// script reads with every figure a number (an unmeasured channel's figures are empty).
std::string sRun_Summary_Csv(const RunResult& result);

// The run's facts in the facts CSV's order: the verdict, the identity, the rates, the tolerances
// and choices; the same columns for every run, a fact the run has not left empty.
std::vector<RunSetting> vRun_Facts(const RunResult& result);
// The facts CSV: a header row of their labels and one row of their values, so the files of many
// runs join into one table.
std::string sRun_Facts_Csv(const RunResult& result);
