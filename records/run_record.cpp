#include "records/run_record.h"

#include <ctime>

#include "board/driver_calls.h"
#include "records/run_state.h"
#include "store/measurement_store.h"
#include "store/run_span.h"
#include "util/main_window_controls.h"

RunRecordData RunRecord;

void vRun_Record_Start() {
  RunRecord.RunStored = false;
  RunRecord.ClearedDuringRun = false;
  RunRecord.FirstStoredCycle = 0;
  RunRecord.RateLowered = false;
  RunRecord.Interrupted = false;
  RunRecord.StartSeconds = static_cast<std::int64_t>(std::time(nullptr));
  RunRecord.Result.reset();
  // Without these two resets the previous run's timing and driver messages could enter the new
  // result.
  LastRunSpan = RunSpanData{};
  BoardMessagesShown.clear();
}

void vRun_Record_Cleared(bool during_run) {
  // A "СТОП" handled in the same message processing has given the button back its idle caption,
  // but the run loop is still on the stack and takes the result when it returns: the clearing
  // belongs to that run.
  if (during_run || LastRunSpan.Going) {
    RunRecord.ClearedDuringRun = true;
    // The store starts again at cycle 0, which a going run loop steps past before its next read:
    // the cleared cycle 0 is never read, so the stored run begins at the next one. Before the
    // loop (the range pass) the loop itself starts at 0.
    RunRecord.FirstStoredCycle = LastRunSpan.Going ? 1 : 0;
  } else {
    RunRecord.RunStored = false;
    RunRecord.Result.reset();
  }
}

void vRun_Record_Rate_Shown(int achieved_rate_hz) {
  RunRecord.AchievedRateHz = achieved_rate_hz;
  RunRecord.RateLowered = true;
}

void vRun_Record_Interrupted() {
  RunRecord.Interrupted = true;
}

void vRun_Record_End(int requested_rate_hz) {
  RunRecord.RequestedRateHz = requested_rate_hz;
  // After a slow cycle AchievedRateHz already holds the shown rate and must stay.
  if (!RunRecord.RateLowered) RunRecord.AchievedRateHz = requested_rate_hz;
  RunRecord.RunStored = true;
  ++RunRecord.RunNumber;

  RunFacts facts;
  facts.StartSeconds = RunRecord.StartSeconds;
  facts.EndSeconds = static_cast<std::int64_t>(std::time(nullptr));
  facts.LoopMicroseconds = LastRunSpan.EndMicroseconds - LastRunSpan.StartMicroseconds;
  facts.FirstStoredCycle = RunRecord.FirstStoredCycle;
  facts.LastStoredCycle = LastRunSpan.LastStoredCycle;
  facts.RunNumber = RunRecord.RunNumber;
  facts.ProgramVersion = RunRecord.ProgramVersion;
  facts.RequestedRateHz = requested_rate_hz;
  facts.NoticeRateHz = RunRecord.AchievedRateHz;
  facts.RateLowered = RunRecord.RateLowered;
  facts.ClearedDuringRun = RunRecord.ClearedDuringRun;
  facts.Interrupted = RunRecord.Interrupted;
  facts.DriverFailures = BoardMessagesShown;
  // This is only an offer: vRun_Result_Judge uses RunTotals if their first cycle and count match
  // the stored rows.
  facts.TotalsKept = true;
  RunRecord.Result = Run_Result_Take(facts);
}

void vRun_Record_Self_Test(std::vector<RunFinding> findings) {
  // Findings without a stored run are dropped, for example after the run was cleared.
  if (!RunRecord.RunStored || !RunRecord.Result) return;
  RunRecord.Result->SelfTestRan = true;
  RunRecord.Result->SelfTest = std::move(findings);
}

bool bRun_Records_Available() {
  if (eRun_State() != RunState::Ended || !RunRecord.Result || Form_Main == nullptr) return false;
  if (Form_Main->ComponentCount() == 0) return false;
  return tcGet_Control<TButton>("Button_Settings_Start_Stop") != nullptr;
}
