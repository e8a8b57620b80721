// The summary CSV: each channel's figures, then the verdict, the identity and the settings.
#include "platform/os/file_replace.h"
#include "records/run_summary.h"
#include "records/sinks/record_sinks.h"

bool bSummary_Csv_Write(const RunResult& result, const std::string& destination, std::string& error) {
  return bFile_Replace(destination, sRun_Summary_Csv(result), error);
}
