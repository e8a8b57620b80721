// The test report: the result's page drawn by the installed page writer, then written whole.
#include "records/report_page.h"
#include "platform/os/file_replace.h"
#include "records/report_layout.h"
#include "records/sinks/record_sinks.h"

void vReport_Pdf_Fill(const RunResult& result, TFileReplace& file) {
  std::string pdf, error;
  if (!bReport_Page_Draw(Report_Layout(result), pdf, error)) {
    file.Abandon(error);
    return;
  }
  file.Write(pdf);
}

bool bReport_Pdf_Write(const RunResult& result, const std::string& destination, std::string& error) {
  return bSink_File_Write(vReport_Pdf_Fill, result, destination, error);
}
