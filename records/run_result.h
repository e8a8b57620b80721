// A run's result as one value: taken once when a run ends, read by every output (the data and
// summary CSVs, the report page, the plot, the JSON result, the archive) and never by controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "records/verdict.h"
#include "store/measurement_store.h"
#include "store/series_statistics.h"
#include "tolerance/tolerance_rules.h"

struct RunIdentity {
  std::string BoardName;  // the listed name of the board opened for the run (DeviceNumber)
  int DeviceNumber = 0;
  std::string Library;     // the device library's one-line description
  bool Simulated = false;  // the simulated device library served the run
  std::string DeviceFile;  // real boards: the device file, e.g. "/dev/comedi0"
  std::string ProgramVersion;
  std::string Station;  // the station's host name
  std::string Start;    // local time with offset, "2026-12-16T11:53:49+03:00"
  std::string End;
  std::int64_t EndSeconds = 0;  // the end as seconds since 1970, for file names and the report
};

struct RunTolerances {
  float OffsetAccounts = 0, DeltaAverages = 0, Deltas = 0, Inputs = 0;
};

// The check boxes and choices that judged the run, as they stood at its end.
struct RunChoices {
  bool StopOnTolerance = false;  // "Стоп при выходе за допуск"
  bool Background = false;
  bool OffsetZeroMode = false;
  bool GainsCalculate = false;  // "Подстроить Uопорн. под Uсчит."
  bool Sound = false;
  std::string DefaultRange;  // the default range list's text
};

struct ChannelResult {
  int Channel = 0;
  bool Measured = false;  // at least one reading stored
  bool Judged = false;    // its box in "Стоп (допуска)" is ticked
  float Expected = 0;     // Uрасч.
  std::string Range;      // the range label's caption
  int RangeCode = 0;
  float Average = 0;               // single-precision sums in cycle order, as the grid forms them
  float Minimum = 0, Maximum = 0;  // of the read voltages
  float SpreadMax = 0, SpreadAverage = 0, SpreadMin = 0;
  float Scale = 0;                    // Kмасшт.ср.расч.
  float LastInput = 0, LastCode = 0;  // the latest stored reading
  std::array<bool, TOLERANCE_RULE_COUNT> Broken{};
  bool AnyBroken() const;
  bool Failed() const { return Judged && AnyBroken(); }
  // The captions of the tolerances it broke, in the rules' order.
  std::vector<std::string> BrokenCaptions() const;
  // "не измерен", "не проверялся", "годен" or "не годен".
  std::string Status() const;
};

struct RunFinding {
  std::string Text;
  bool Error = false;  // an error box; otherwise a warning
};

// The stored readings of the run, read-only: row i is stored cycle First + i.
struct RunSeries {
  const MeasurementStoreData* Store = nullptr;
  int First = 0;
  int Count = 0;
  float Input(int ch, int i) const { return Store->InputSeries[ch][First + i]; }
  float Code(int ch, int i) const { return Store->CodeSeries[ch][First + i]; }
  float Spread(int ch, int i) const { return Store->OffsetSeries[ch][First + i]; }
};

struct RunResult {
  RunIdentity Identity;
  std::string Serial;  // typed for the report or given to the batch run
  std::string Operator;
  std::string RunKey;  // 128 random bits in hex, made when the result is taken: the same for every
                       // record and reprint of this run, shared with no other run

  int RequestedRateHz = 0;
  double AchievedRateHz = 0;  // stored cycles over the run loop's time
  int NoticeRateHz = 0;       // the rate the notice named: the latest overlong cycle's, else the requested
  bool RateLowered = false;

  int CyclesStored = 0;
  int CycleCapacity = CYCLE_CAPACITY;
  bool ClearedDuringRun = false;
  bool Interrupted = false;                 // a termination signal stopped the run
  std::vector<std::string> DriverFailures;  // the driver messages shown during the run

  RunTolerances Tolerances;
  RunChoices Choices;
  std::vector<ChannelResult> Channels;  // 32, in channel order

  std::string Judgement;  // VERDICT_PASSED / VERDICT_FAILED from the figures alone
  std::string Verdict;    // the judgement, or VERDICT_SIMULATED for every simulated run
  std::vector<std::string> Reasons;

  bool SelfTestRan = false;
  std::vector<RunFinding> SelfTest;

  RunSeries Series;
  std::vector<std::string> Files;  // the paths the outputs write, set by whoever writes them

  bool Passed() const { return Verdict == VERDICT_PASSED; }
};

// What the result needs that neither the store nor the window holds: when the run loop ran and
// how the run went, as the run's record noted it.
struct RunFacts {
  std::int64_t StartSeconds = 0, EndSeconds = 0;  // wall clock
  std::int64_t LoopMicroseconds = 0;              // the run loop's own time
  int FirstStoredCycle = 0;              // cycles before it were cleared during the run and never read
  int LastStoredCycle = CYCLE_CAPACITY;  // no cycle after it holds a reading (a failed read, none read)
  int RunNumber = 0;
  std::string ProgramVersion;
  int RequestedRateHz = 0;
  int NoticeRateHz = 0;
  bool RateLowered = false;
  bool ClearedDuringRun = false;
  bool Interrupted = false;
  std::vector<std::string> DriverFailures;
  bool TotalsKept = false;  // RunTotals were kept by the run's cycles (used when they cover its rows)
};

// Takes the result from the store, the window's controls (found by name) and the facts.
RunResult Run_Result_Take(const RunFacts& facts);

// Works out the channels' figures from the series and the tolerances, then the judgement, the
// verdict and the reasons: everything a result holds that follows from its readings.
void vRun_Result_Judge(RunResult& result, const SeriesTotals* totals = nullptr);

// "YYYY-MM-DDTHH:MM:SS+HH:MM" of a moment in local time.
std::string sLocal_Time_Iso(std::int64_t seconds);
