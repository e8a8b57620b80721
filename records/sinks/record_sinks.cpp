#include "records/sinks/record_sinks.h"

#include "platform/os/file_replace.h"
#include "records/run_json.h"

namespace {

void vJson_Fill(const RunResult& result, TFileReplace& file) { file.Write(sRun_Json(result)); }

}  // namespace

const std::vector<RecordSink>& Record_Sinks() {
  static const std::vector<RecordSink> sinks = {
      {"data-csv", bData_Csv_Write, vData_Csv_Fill},
      {"summary-csv", bSummary_Csv_Write, vSummary_Csv_Fill},
      {"facts-csv", bFacts_Csv_Write, vFacts_Csv_Fill},
      {"report-pdf", bReport_Pdf_Write, vReport_Pdf_Fill},
      {"json", bJson_Write, vJson_Fill},
  };
  return sinks;
}

const RecordSink* Find_Record_Sink(const std::string& name) {
  for (const RecordSink& sink : Record_Sinks())
    if (name == sink.Name) return &sink;
  return nullptr;
}

bool bSink_File_Write(void (*fill)(const RunResult&, TFileReplace&), const RunResult& result,
                      const std::string& destination, std::string& error) {
  TFileReplace file(destination);
  fill(result, file);
  if (file.Commit()) return true;
  error = file.Error();
  return false;
}
