#include "records/run_state.h"

#include "records/run_record.h"
#include "store/measurement_store.h"
#include "store/run_loop.h"

RunState eRun_State() {
  // The start button offers the stop exactly while a loop is on the stack whose run no stop has ended.
  const bool loop_unstopped = RunLoop.OnStack && !RunLoop.Stopped;
  if (MeasurementStore.RunActive || (loop_unstopped && !MeasurementStore.StopRequested))
    return RunState::Running;
  if (loop_unstopped) return RunState::Stopping;
  // A close during the run takes its result while its stopped loop is still on the stack.
  if (RunRecord.RunStored) return RunState::Ended;
  return RunLoop.OnStack ? RunState::Stopping : RunState::Idle;
}

const char* sRun_State_Name(RunState state) {
  switch (state) {
    case RunState::Idle:
      return "idle";
    case RunState::Running:
      return "running";
    case RunState::Stopping:
      return "stopping";
    case RunState::Ended:
      return "ended";
  }
  return "";
}
