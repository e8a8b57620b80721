/*
 * Keeps the writers in one static table, built on first use and never changed, so pointers from
 * Find_Record_Sink stay valid until the program exits.
 */
#include "records/sinks/record_sinks.h"

const std::vector<RecordSink>& Record_Sinks() {
  static const std::vector<RecordSink> sinks = {
      {"data-csv", bData_Csv_Write},
      {"summary-csv", bSummary_Csv_Write},
      {"report-pdf", bReport_Pdf_Write},
      {"json", bJson_Write},
  };
  return sinks;
}

const RecordSink* Find_Record_Sink(const std::string& name) {
  for (const RecordSink& sink : Record_Sinks())
    if (name == sink.Name) return &sink;
  return nullptr;
}
