// The outputs of a run's result. Each sink is one file under sinks/ that says what it writes and
// how its file is named; Record_Sinks() is the one list of them. The window's saves and the batch
// mode write them through one routine (records/record_set.h), so a sink in the list is written by
// both: by the batch mode always, by the window with the save of the sink it goes beside.
#pragma once

#include <string>
#include <vector>

#include "records/run_result.h"

class TFileReplace;

struct RecordSink {
  const char* Name;  // "data-csv", "summary-csv", "facts-csv", "report-pdf", "json"
  // The file's name in its folder: "<Prefix>[-<serial>]-YYYYMMDD-HHMMSS[-<copy>]<Extension>", the
  // run's end and its board's serial. A sink that goes Beside another takes that sink's file name
  // less its extension, then its own ("run-….csv", "run-….summary.csv"); its Prefix is unused.
  const char* Prefix;
  const char* Beside;  // nullptr, or the Name of the sink whose file this one goes with
  const char* Extension;
  const char* Format;  // the save dialog's name for the file type: "CSV" asks for "CSV (*.csv)"
  // The bytes name the files written with it (result.Files): it is filled last, once they have
  // their names, and lists itself last.
  bool ListsFiles;
  // The file's bytes into a write the caller began; the caller chooses how the file takes its
  // name. A failure stays in the write.
  void (*Fill)(const RunResult& result, TFileReplace& file);

  // The whole file at the destination, replacing what is there; false with the reason, the old
  // file then as it was.
  bool Write(const RunResult& result, const std::string& destination, std::string& error) const;
};

const std::vector<RecordSink>& Record_Sinks();
// nullptr for an unknown name.
const RecordSink* Find_Record_Sink(const std::string& name);
// The sink named and every sink that goes beside it, in the list's order: what one save of the
// window writes. Empty for an unknown name.
std::vector<const RecordSink*> RecordSinksBeside(const std::string& name);
// The sink's file name for the result in the folder, with a copy number from 2 on.
std::string RecordSinkPath(const RecordSink& sink, const RunResult& result, const std::string& folder,
                           int copy = 1);
// The sink's file beside the file `lead_path` of the sink it goes with (a path the operator chose).
std::string RecordSinkPathBeside(const RecordSink& sink, const std::string& lead_path);
// The save dialog's filter for the sink's files: "CSV (*.csv)".
std::string RecordSinkFilter(const RecordSink& sink);

// The report, also written alone: the journal's and the tests' way to one report.
bool bReport_Pdf_Write(const RunResult& result, const std::string& destination, std::string& error);
// The report's bytes, as the report sink writes them, for a reader that serves them (the line's view).
bool bReport_Pdf_Draw_Result(const RunResult& result, std::string& pdf, std::string& error);
