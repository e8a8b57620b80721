// The run loop's own two flags, kept in the store so that whoever asks whether a run is going
// (the records, the window, the batch mode) reads what the engine goes by, never a caption.
#pragma once

struct RunLoopData {
  bool OnStack = false;  // a run loop of vTest_Start is on the stack (from before the range pass)
  bool Stopped = false;  // vTest_Stop has ended that loop's run; the loop is yet to return
};

// Written by run control only.
extern RunLoopData RunLoop;
