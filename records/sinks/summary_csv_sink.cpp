// The summary CSV (each channel's figures) and the facts CSV (the verdict, the identity and the
// settings) written beside the data file.
#include "platform/os/file_replace.h"
#include "records/run_summary.h"
#include "records/sinks/record_sinks.h"

void vSummary_Csv_Fill(const RunResult& result, TFileReplace& file) { file.Write(sRun_Summary_Csv(result)); }

bool bSummary_Csv_Write(const RunResult& result, const std::string& destination, std::string& error) {
  return bSink_File_Write(vSummary_Csv_Fill, result, destination, error);
}

void vFacts_Csv_Fill(const RunResult& result, TFileReplace& file) { file.Write(sRun_Facts_Csv(result)); }

bool bFacts_Csv_Write(const RunResult& result, const std::string& destination, std::string& error) {
  return bSink_File_Write(vFacts_Csv_Fill, result, destination, error);
}
