// The outputs of a run's result: each a named entry with one write call, used alike by the
// window's menus, the batch mode and the tests. A sink never asks anything: the caller chooses
// where, the sink writes the whole file or says why not (the old file then stays as it was).
#pragma once

#include <string>
#include <vector>

#include "records/run_result.h"

class TFileReplace;

struct RecordSink {
  const char* Name;  // "data-csv", "summary-csv", "facts-csv", "report-pdf", "json"
  bool (*Write)(const RunResult& result, const std::string& destination, std::string& error);
  // The file's bytes into a write the caller began, which then chooses how the file takes its
  // name (a batch run's set claims names no other run holds). A failure stays in the write.
  void (*Fill)(const RunResult& result, TFileReplace& file);
};

const std::vector<RecordSink>& Record_Sinks();
// nullptr for an unknown name.
const RecordSink* Find_Record_Sink(const std::string& name);

// Each sink's write, also reachable by its own name.
bool bData_Csv_Write(const RunResult& result, const std::string& destination, std::string& error);
bool bSummary_Csv_Write(const RunResult& result, const std::string& destination, std::string& error);
bool bFacts_Csv_Write(const RunResult& result, const std::string& destination, std::string& error);
bool bReport_Pdf_Write(const RunResult& result, const std::string& destination, std::string& error);
bool bJson_Write(const RunResult& result, const std::string& destination, std::string& error);

void vData_Csv_Fill(const RunResult& result, TFileReplace& file);
void vSummary_Csv_Fill(const RunResult& result, TFileReplace& file);
void vFacts_Csv_Fill(const RunResult& result, TFileReplace& file);
void vReport_Pdf_Fill(const RunResult& result, TFileReplace& file);
// The report's bytes, as vReport_Pdf_Fill writes them, for a reader that serves them (the line's view).
bool bReport_Pdf_Draw_Result(const RunResult& result, std::string& pdf, std::string& error);

// A fill written whole to its destination, replacing what is there.
bool bSink_File_Write(void (*fill)(const RunResult&, TFileReplace&), const RunResult& result,
                      const std::string& destination, std::string& error);
