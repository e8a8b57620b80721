// The result's JSON, which names the files written with it: a batch run's set lists it last.
#include "platform/os/file_replace.h"
#include "records/run_json.h"
#include "records/sinks/record_sinks.h"

namespace {

void vJson_Fill(const RunResult& result, TFileReplace& file) {
  file.Write(sRun_Json(result));
}

}  // namespace

extern constinit const RecordSink kJsonSink = {
    .Name = "json",
    .Prefix = "result",
    .Beside = nullptr,
    .Extension = ".json",
    .Format = "JSON",
    .ListsFiles = true,
    .Fill = vJson_Fill,
};
