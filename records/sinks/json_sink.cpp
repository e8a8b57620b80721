#include "records/run_json.h"

#include "platform/os/file_replace.h"
#include "records/sinks/record_sinks.h"

bool bJson_Write(const RunResult& result, const std::string& destination, std::string& error) {
  return bFile_Replace(destination, sRun_Json(result), error);
}
