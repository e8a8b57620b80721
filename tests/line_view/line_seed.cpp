/*
 * Turns a fixed table of runs into whole results and files them through the archive's own Add, so
 * pages are tested on entries built the way real ones are. Dates are counted back from the day the
 * caller passes, which keeps "today" figures steady whenever the tests run. The table's order
 * matters: it is the filing order, and a reprint takes the run key of the row before it.
 */
#include "line_seed.h"

#include <ctime>

#include "line_view/view_query.h"
#include "platform/archive/entry_codec.h"
#include "records/archive_record.h"
#include "records/verdict.h"

const std::vector<SeedRun>& Seed_Runs() {
  static const std::vector<SeedRun> runs = {
      {"SN-B1", "Сидоров", "ST-1", VERDICT_PASSED, 3, "09:00:00", {}, false},
      {"SN-B2", "Сидоров", "ST-1", VERDICT_FAILED, 3, "09:30:00", {7}, false},
      {"SN-A1", "Иванов", "ST-1", VERDICT_PASSED, 0, "00:10:00", {}, false},
      {"SN-A1", "Иванов", "ST-1", VERDICT_PASSED, 0, "00:12:00", {}, true},
      {"SN-A2", "Петров", "ST-1", VERDICT_FAILED, 0, "00:20:00", {5, 7}, false},
      {"SN-A2", "Петров", "ST-1", VERDICT_PASSED, 0, "00:25:00", {}, false},
      {"SN-A3", "Иванов", "ST-2", VERDICT_PASSED, 0, "00:30:00", {}, false},
      {"SN-A4", "Петров", "ST-2", VERDICT_PASSED, 0, "00:35:00", {}, false},
      {kMarkupSerial, "Петров", "ST-2", VERDICT_FAILED, 0, "00:40:00", {5}, false},
      {"SN-SIM", "Иванов", "ST-2", VERDICT_SIMULATED, 0, "00:50:00", {}, false},
  };
  return runs;
}

RunResult Seed_Result(const SeedRun& run, const std::string& today, const std::string& run_key) {
  RunResult r;
  // With today 2026-06-02, a run 3 days ago is dated 2026-05-30.
  const std::string date = sDate_Add_Days(today, -run.DaysAgo);
  r.Identity.BoardName = "PCI-1713 BoardID=0";
  r.Identity.Library = run.Verdict == VERDICT_SIMULATED ? "Имитация плат PCI-1713" : "comedi 0.7.76";
  r.Identity.Simulated = run.Verdict == VERDICT_SIMULATED;
  r.Identity.DeviceFile = r.Identity.Simulated ? "" : "/dev/comedi0";
  r.Identity.ProgramVersion = "1.3.0.0";
  r.Identity.Station = run.Station;
  r.Identity.Start = date + "T" + run.Clock + "+00:00";
  r.Identity.End = r.Identity.Start;
  ArchiveTimeSeconds(r.Identity.End, r.Identity.EndSeconds);  // the report's date and time
  r.Serial = run.Serial;
  r.Operator = run.Operator;
  r.RunKey = run_key;
  r.RequestedRateHz = 1000;
  r.AchievedRateHz = 1000;
  r.CyclesStored = 100;
  r.CycleCapacity = 32000;
  r.Tolerances = {0.00114f, 0.005f, 0.01f, 0.05f};
  r.Choices = {true, false, false, false, false, "±10 В"};
  // A simulated run is judged as passed while its verdict stays simulated, so the two fields
  // differ for it alone.
  r.Judgement = run.Verdict == VERDICT_SIMULATED ? VERDICT_PASSED : run.Verdict;
  r.Verdict = run.Verdict;
  for (int ch : run.Failed) r.Reasons.push_back("канал " + std::to_string(ch) + " вне допуска");
  if (r.Identity.Simulated) r.Reasons.push_back("ИМИТАЦИЯ: прогон выполнен на имитации платы");
  for (int ch = 0; ch < 32; ++ch) {
    ChannelResult c;
    c.Channel = ch;
    c.Measured = true;
    c.Judged = true;
    // Rises from 0.15 V on channel 0 to 4.8 V on channel 31, so no two channels expect the same
    // voltage.
    c.Expected = 0.15f * static_cast<float>(ch + 1);
    c.Range = "±10 В";
    c.RangeCode = 0;
    // The fixed 0.5 mV offset is what the channels page must show as the mean deviation.
    c.Average = c.Expected + 0.0005f;
    c.Minimum = c.Average - 0.002f;
    c.Maximum = c.Average + 0.002f;
    bool failed = false;
    for (int f : run.Failed) failed = failed || f == ch;
    // Over the eight counted tests, channel 5 has 20 mV twice and 3 mV six times: (40 + 18) / 8 =
    // 7.25 mV, the figure the channels test expects. Changing either number changes that test.
    c.SpreadMax = failed ? 0.02f : 0.003f;
    c.SpreadAverage = 0.001f;
    c.SpreadMin = 0.0001f;
    c.Scale = 1;
    c.LastInput = c.Average;
    c.LastCode = 2100;
    c.Broken[TOLERANCE_DELTAS] = failed;
    r.Channels.push_back(c);
  }
  return r;
}

bool bSeed_Archive(Archive& archive, const std::string& today, std::string& error) {
  std::string key;
  for (const SeedRun& run : Seed_Runs()) {
    // A reprint keeps the previous key, so it must directly follow its run and can never be the
    // first row.
    if (!run.Reprint) key = NewArchiveUid();
    ArchiveEntry entry = Archive_Entry_Of(Seed_Result(run, today, key));
    // Stops at the first entry not newly stored; those filed before it stay in the archive.
    if (archive.Add(entry, error) != ArchiveWrite::Stored) return false;
  }
  return true;
}

std::string sSeed_Today_Utc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}
