// What the records of a run need beyond the store: whether a run's cycles are stored, how it
// went, its result taken once at its end, and what the self-test found after it. Plain data,
// kept by the window's handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/run_result.h"

struct RunRecordData {
  bool RunStored = false;         // a run has ended and its cycles are in the store
  bool ClearedDuringRun = false;  // "Очистить все" during the run: the cycles before it are gone
  int FirstStoredCycle = 0;       // the first cycle read since the run began or was cleared
  int RunNumber = 0;              // runs ended since the program started
  int RequestedRateHz = 0;
  int AchievedRateHz = 0;           // the rate of the latest overlong cycle, else the requested one
  bool RateLowered = false;         // some cycle overran its period
  bool Interrupted = false;         // a termination signal asked the run to stop
  std::int64_t StartSeconds = 0;    // wall clock at the start
  std::string ProgramVersion;       // given by the window, for the results
  std::optional<RunResult> Result;  // the stored run's result
};

extern RunRecordData RunRecord;

// A run begins: the store no longer holds a finished run.
void vRun_Record_Start();
// "Очистить все": while a run goes on (its loop still on the stack, even after a "СТОП" in the
// same message processing), it loses its first cycles; otherwise the run is gone.
void vRun_Record_Cleared(bool during_run);
// A cycle overran its period and the frequency edit shows this achieved rate.
void vRun_Record_Rate_Shown(int achieved_rate_hz);
// A termination signal stops the run: its result says so.
void vRun_Record_Interrupted();
// The run loop has ended; its cycles are stored. It was asked for this rate. Takes the result.
void vRun_Record_End(int requested_rate_hz);
// A self-test ran through to its end after the stored run.
void vRun_Record_Self_Test(std::vector<RunFinding> findings);

// The three record items may be used: the run state is "ended" (no run is in progress and a
// run's cycles are stored) and the window has its controls.
bool bRun_Records_Available();
