/*
 * Keeps the list of outputs and works out where each one's file goes. Lookups by name search that
 * list; paths follow from a sink's own prefix, or from the path of the sink it goes beside. Write
 * then runs the sink's Fill into a replacing write and commits it.
 */
#include "records/sinks/record_sinks.h"

#include "platform/os/file_replace.h"
#include "records/record_names.h"

// The sinks, each defined in its own file beside this one. A new output is one more file there
// and one more line in each of the two lists below.
extern const RecordSink kDataCsvSink;
extern const RecordSink kSummaryCsvSink;
extern const RecordSink kFactsCsvSink;
extern const RecordSink kReportPdfSink;
extern const RecordSink kJsonSink;

// In the order a batch run's JSON lists the files of its set.
const std::vector<RecordSink>& Record_Sinks() {
  // Built once and kept, so the pointers handed out by the two lookups below stay valid.
  static const std::vector<RecordSink> sinks = {
      kDataCsvSink, kSummaryCsvSink, kFactsCsvSink, kReportPdfSink, kJsonSink,
  };
  return sinks;
}

const RecordSink* Find_Record_Sink(const std::string& name) {
  for (const RecordSink& sink : Record_Sinks())
    if (name == sink.Name) return &sink;
  return nullptr;
}

std::vector<const RecordSink*> RecordSinksBeside(const std::string& name) {
  const RecordSink* lead = Find_Record_Sink(name);
  if (lead == nullptr) return {};
  std::vector<const RecordSink*> sinks = {lead};
  for (const RecordSink& sink : Record_Sinks())
    if (sink.Beside != nullptr && name == sink.Beside) sinks.push_back(&sink);
  return sinks;
}

std::string RecordSinkPathBeside(const RecordSink& sink, const std::string& lead_path) {
  const RecordSink* lead = sink.Beside ? Find_Record_Sink(sink.Beside) : nullptr;
  if (lead == nullptr) return lead_path;
  const std::string lead_extension = lead->Extension;
  std::string base = lead_path;
  // "a.csv" gives "a.summary.csv"; a chosen name without the lead's exact extension, such as
  // "a.txt", is kept whole and gives "a.txt.summary.csv".
  if (base.ends_with(lead_extension)) base.erase(base.size() - lead_extension.size());
  return base + sink.Extension;
}

std::string RecordSinkPath(const RecordSink& sink, const RunResult& result, const std::string& folder,
                           int copy) {
  // A sink beside another has a null Prefix and must not reach the call below. The recursion ends
  // at a sink with no Beside, so two sinks must never name each other.
  if (const RecordSink* lead = sink.Beside ? Find_Record_Sink(sink.Beside) : nullptr)
    return RecordSinkPathBeside(sink, RecordSinkPath(*lead, result, folder, copy));
  return sRecord_File_Path(folder, sink.Prefix, result.Serial, result.Identity.EndSeconds, sink.Extension,
                           copy);
}

std::string RecordSinkFilter(const RecordSink& sink) {
  return std::string(sink.Format) + " (*" + sink.Extension + ")";
}

bool RecordSink::Write(const RunResult& result, const std::string& destination, std::string& error) const {
  TFileReplace file(destination);
  Fill(result, file);
  // Fill returns nothing; its failure is held in the file and comes out here.
  if (file.Commit()) return true;
  error = file.Error();
  return false;
}
