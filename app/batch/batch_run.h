// The batch mode: one board tested with no display and no person, for a station's test
// executive. The same main window runs on the headless toolkit with the same settings rules;
// ПУСК is pressed as the operator would, and the result's outputs are written to a folder.
#pragma once

#include <ostream>

#include "app/command_line.h"

// Exit statuses a station's script branches on.
constexpr int BATCH_PASSED = 0;
constexpr int BATCH_FAILED = 1;  // НЕ ГОДЕН, or the run was interrupted
constexpr int BATCH_USAGE = 2;
constexpr int BATCH_NO_BOARD = 3;  // no board, or a driver failure before the run
constexpr int BATCH_OUTPUT = 4;    // an output could not be written

// Runs the batch mode; the device library is already chosen. The JSON result (with --json) goes
// to `out`; progress, boxes and failures go to `err`.
int iBatch_Run(const CommandLine& line, std::ostream& out, std::ostream& err);
