// The batch mode: one board tested with no display and no person, for a station's test
// executive. The same main window runs on the headless toolkit with the same settings rules;
// ПУСК is pressed as the operator would, and the result's outputs are written to a folder.
#pragma once

#include <ostream>

#include "app/command_line.h"
#include "app/exit_status.h"  // the BATCH_* statuses a station's script branches on

// Runs the batch mode; the device library is already chosen. The JSON result (with --json) goes
// to `out`; progress, boxes and failures go to `err`.
int iBatch_Run(const CommandLine& line, std::ostream& out, std::ostream& err);
