// A report page drawn as a one-page A4 landscape PDF: needs a Qt application object (the
// offscreen platform serves), never a window.
#pragma once

#include <string>

#include "records/report_page.h"

// The PDF file's bytes; false with the reason when the page cannot be drawn.
bool bReport_Pdf_Draw(const TReportPage& page, std::string& pdf, std::string& error);
