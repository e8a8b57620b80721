// Whether a run is going: the one question the window, the records and the batch mode ask, answered
// from the engine's own flags (the store's run flags, the run loop's, the stored run), never from
// the start button's caption.
#pragma once

enum class RunState {
  Idle,      // no run loop on the stack and no run stored
  Running,   // a run goes on: active, or its loop on the stack with no stop asked yet
  Stopping,  // its stop is asked or done, and its loop is yet to return with the result
  Ended,     // no run goes on and a run's cycles are stored: its records may be written
};

RunState eRun_State();

// "idle", "running", "stopping", "ended": for messages and tests.
const char* sRun_State_Name(RunState state);
