#include "records/run_record.h"

#include "measure/store/measurement_store.h"
#include "util/form_main.h"

RunRecordData RunRecord;

void vRun_Record_Start() {
  RunRecord.RunStored = false;
  RunRecord.ClearedDuringRun = false;
  RunRecord.RateLowered = false;
}

void vRun_Record_Cleared(bool during_run) {
  if (during_run) {
    RunRecord.ClearedDuringRun = true;
  } else {
    RunRecord.RunStored = false;
  }
}

void vRun_Record_Rate_Shown(int achieved_rate_hz) {
  RunRecord.AchievedRateHz = achieved_rate_hz;
  RunRecord.RateLowered = true;
}

void vRun_Record_End(int requested_rate_hz) {
  RunRecord.RequestedRateHz = requested_rate_hz;
  if (!RunRecord.RateLowered) RunRecord.AchievedRateHz = requested_rate_hz;
  RunRecord.RunStored = true;
  ++RunRecord.RunNumber;
}

void vRun_Record_Self_Test(std::vector<RecordFinding> findings) {
  if (!RunRecord.RunStored) return;
  RunRecord.SelfTestRunNumber = RunRecord.RunNumber;
  RunRecord.SelfTestFindings = std::move(findings);
}

bool bRun_Records_Available() {
  if (!RunRecord.RunStored || MeasurementStore.RunActive || Form_Main == nullptr) return false;
  if (Form_Main->ComponentCount() == 0) return false;
  const TButton* start = tcGet_Control<TButton>("Button_Settings_Start_Stop");
  return start != nullptr && start->Caption() == "ПУСК";
}
