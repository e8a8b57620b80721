// The Qt view of the run records, free of Qt so the program entry can install it: plot and
// journal windows beside the main window, report pages drawn as PDF (no window needed).
#pragma once

#include <memory>

#include "records/record_views.h"

// Windows are shown only where Qt runs with widgets; with the batch mode's printing alone
// (bQt_Printing_Start) a plot or journal is not shown, and reports are drawn all the same.
std::unique_ptr<RecordViews> CreateQtRecordViews();
