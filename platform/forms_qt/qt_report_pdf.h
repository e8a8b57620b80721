// A report page printed to a one-page A4 landscape PDF.
#pragma once

#include <string>

#include "platform/forms/report_page.h"

// False, with the reason, when the file cannot be written.
bool bReport_Pdf_Write(const TReportPage& page, const std::string& path, std::string& error);
