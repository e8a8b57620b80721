// The data CSV: every stored cycle, written row by row straight to the file.
#include "platform/os/file_replace.h"
#include "records/run_csv.h"
#include "records/sinks/record_sinks.h"

namespace {

void vData_Csv_Fill(const RunResult& result, TFileReplace& file) {
  file.Write(CSV_BYTE_ORDER_MARK);
  file.Write(sRun_Csv_Header());
  for (int i = 0; i < result.Series.Count && !file.Failed(); ++i) file.Write(sRun_Csv_Row(result, i));
}

}  // namespace

extern constinit const RecordSink kDataCsvSink = {
    .Name = "data-csv",
    .Prefix = "run",
    .Beside = nullptr,
    .Extension = ".csv",
    .Format = "CSV",
    .ListsFiles = false,
    .Fill = vData_Csv_Fill,
};
