// A batch run made by a test whose own window is open: the run starts from fresh globals, as a
// new process would, and the test's window, application and settings file are put back after it.
#pragma once

#include <cstring>
#include <ostream>

#include "app/batch/batch_run.h"
#include "app/command_line.h"
#include "app/settings_file.h"
#include "board/driver_calls.h"
#include "measure/evaluation.h"
#include "platform/forms/application.h"
#include "store/measurement_store.h"
#include "util/main_window_controls.h"

inline int iBatch_Beside_Window(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::memset(&MeasurementStore, 0, sizeof MeasurementStore);
  vEvaluation_Cache_Reset();
  vBoard_Globals_Reset();
  TApplication* const window_application = Application;
  TForm* const window = Form_Main;
  const int status = iBatch_Run(line, out, err);
  Application = window_application;
  Form_Main = window;
  vSettings_Set_File("");
  return status;
}
