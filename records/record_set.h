// A batch run's five files in one folder, under one name no other run's file holds: the data
// CSV, its summary and facts, the report and the JSON share "[-<serial>]-YYYYMMDD-HHMMSS[-<copy>]", and a
// file already there (another run's of the same second and serial, or of a clock set back) is
// never replaced: the set takes the next copy number whose five names are all free. The JSON,
// last, lists the files that are there.
#pragma once

#include <string>
#include <vector>

#include "records/run_result.h"

struct RecordSetRefusal {
  std::string Path;
  std::string Error;
};

// Writes the set into the folder (an absolute one makes the names in Files absolute) and sets
// result.Files to the files written; each file that could not be written is one refusal.
std::vector<RecordSetRefusal> vRecord_Set_Write(RunResult& result, const std::string& folder);
