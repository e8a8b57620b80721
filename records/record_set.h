// A result's files written together through their sinks, the one routine for the window's saves
// and the batch mode. A batch run's set shares one name, "[-<serial>]-YYYYMMDD-HHMMSS[-<copy>]",
// in one folder, and a file already there (another run's of the same second and serial, or of a
// clock set back) is never replaced: the set takes the next copy number whose names are all free.
// A save of the window writes where the operator chose, the files beside the one chosen, replacing
// what is there (the operator agreed). A sink that lists the files (the JSON) is written last and
// lists those that are there.
#pragma once

#include <string>
#include <vector>

#include "records/run_result.h"
#include "records/sinks/record_sinks.h"

struct RecordSetRefusal {
  std::string Path;
  std::string Error;
};

// Every sink of the list written into the folder under names no file holds (an absolute folder
// makes the names in Files absolute); sets result.Files to the files written. Each file that
// could not be written is one refusal.
std::vector<RecordSetRefusal> vRecord_Set_Write(RunResult& result, const std::string& folder);
// The same for the sinks given, in their order.
std::vector<RecordSetRefusal> vRecord_Set_Write(RunResult& result, const std::string& folder,
                                                const std::vector<const RecordSink*>& sinks);

// The paths a save at `path` writes: the first sink's file there, each other beside it.
std::vector<std::string> RecordSetPathsAt(const std::vector<const RecordSink*>& sinks,
                                          const std::string& path);
// The sinks written at `path` as RecordSetPathsAt names them, in order, replacing files there;
// sets result.Files to the absolute paths of the files written. The first refusal ends the
// writing: the files after it are not written, and it is the one refusal returned.
std::vector<RecordSetRefusal> RecordSetWriteAt(RunResult& result, const std::vector<const RecordSink*>& sinks,
                                               const std::string& path);
