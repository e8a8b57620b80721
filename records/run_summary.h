// Each channel's figures and the run's facts and settings as the records name them, and the
// summary CSV built from them.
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

// The summary CSV: a header row, one row per channel, an empty line, then a "Параметр,Значение"
// table of the verdict, the identity, the tolerances and the rates.
std::string sRun_Summary_Csv(const RunResult& result);

// The summary's file beside the data file: "<name>.summary.csv" for "<name>.csv".
std::string sSummary_Path(const std::string& data_path);
