// The test report: the result's page drawn by the installed page writer, then written whole.
#include "platform/os/file_replace.h"
#include "records/report_layout.h"
#include "records/report_page.h"
#include "records/sinks/record_sinks.h"

bool bReport_Pdf_Draw_Result(const RunResult& result, std::string& pdf, std::string& error) {
  return bReport_Page_Draw(Report_Layout(result), pdf, error);
}

namespace {

void vReport_Pdf_Fill(const RunResult& result, TFileReplace& file) {
  std::string pdf, error;
  if (!bReport_Pdf_Draw_Result(result, pdf, error)) {
    // The drawing's error is handed to the write, since Fill has no result of its own;
    // RecordSink::Write then passes it on to its caller.
    file.Abandon(error);
    return;
  }
  file.Write(pdf);
}

}  // namespace

// The extern is needed: a const at namespace scope is otherwise private to its file, and the sink
// list could not link to it.
extern constinit const RecordSink kReportPdfSink = {
    .Name = "report-pdf",
    .Prefix = "report",
    .Beside = nullptr,
    .Extension = ".pdf",
    .Format = "PDF",
    .ListsFiles = false,
    .Fill = vReport_Pdf_Fill,
};

bool bReport_Pdf_Write(const RunResult& result, const std::string& destination, std::string& error) {
  return kReportPdfSink.Write(result, destination, error);
}
