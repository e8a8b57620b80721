// The test report: the result's page drawn by the installed page writer, then written whole.
#include "platform/forms/report_page.h"
#include "platform/os/file_replace.h"
#include "records/report_layout.h"
#include "records/sinks/record_sinks.h"

bool bReport_Pdf_Write(const RunResult& result, const std::string& destination, std::string& error) {
  std::string pdf;
  if (!bReport_Page_Draw(Report_Layout(result), pdf, error)) return false;
  return bFile_Replace(destination, pdf, error);
}
