// The facts CSV (the verdict, the identity and the settings), written beside the data file.
#include "platform/os/file_replace.h"
#include "records/run_summary.h"
#include "records/sinks/record_sinks.h"

namespace {

void vFacts_Csv_Fill(const RunResult& result, TFileReplace& file) {
  file.Write(sRun_Facts_Csv(result));
}

}  // namespace

extern constinit const RecordSink kFactsCsvSink = {
    .Name = "facts-csv",
    .Prefix = nullptr,
    .Beside = "data-csv",
    .Extension = ".facts.csv",
    .Format = "CSV",
    .ListsFiles = false,
    .Fill = vFacts_Csv_Fill,
};
