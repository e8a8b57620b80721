// The summary CSV (each channel's figures), written beside the data file.
#include "platform/os/file_replace.h"
#include "records/run_summary.h"
#include "records/sinks/record_sinks.h"

namespace {

void vSummary_Csv_Fill(const RunResult& result, TFileReplace& file) {
  file.Write(sRun_Summary_Csv(result));
}

}  // namespace

extern constinit const RecordSink kSummaryCsvSink = {
    .Name = "summary-csv",
    .Prefix = nullptr,
    .Beside = "data-csv",
    .Extension = ".summary.csv",
    .Format = "CSV",
    .ListsFiles = false,
    .Fill = vSummary_Csv_Fill,
};
