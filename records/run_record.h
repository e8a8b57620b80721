// What the records of a run need beyond the store: whether a run's cycles are stored, how it
// went, and what the self-test found after it. Plain data, kept by the window's handlers.
#pragma once

#include <string>
#include <vector>

struct RecordFinding {
  std::string Text;
  bool Error = false;  // an error box; otherwise a warning
};

struct RunRecordData {
  bool RunStored = false;         // a run has ended and its cycles are in the store
  bool ClearedDuringRun = false;  // "Очистить все" during the run: the cycles before it are gone
  int RunNumber = 0;              // runs ended since the program started
  int RequestedRateHz = 0;
  int AchievedRateHz = 0;         // the rate of the latest overlong cycle, else the requested one
  bool RateLowered = false;       // some cycle overran its period
  int SelfTestRunNumber = 0;      // the run after whose end the self-test last ran through; 0 none
  std::vector<RecordFinding> SelfTestFindings;
};

extern RunRecordData RunRecord;

// A run begins: the store no longer holds a finished run.
void vRun_Record_Start();
// "Очистить все": while a run goes on, it loses its first cycles; otherwise the run is gone.
void vRun_Record_Cleared(bool during_run);
// A cycle overran its period and the frequency edit shows this achieved rate.
void vRun_Record_Rate_Shown(int achieved_rate_hz);
// The run loop has ended; its cycles 0 to ReadIndex are stored. It was asked for this rate.
void vRun_Record_End(int requested_rate_hz);
// A self-test ran through to its end after the stored run.
void vRun_Record_Self_Test(std::vector<RecordFinding> findings);

// The three record items may be used: no run is in progress (the start button shows "ПУСК"
// and no run is active) and a run's cycles are stored.
bool bRun_Records_Available();
