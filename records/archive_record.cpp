#include "records/archive_record.h"

#include "records/run_json.h"

ArchiveEntry Archive_Entry_Of(const RunResult& result) {
  ArchiveEntry entry;
  entry.Uid = NewArchiveUid();
  entry.Time = result.Identity.End;
  entry.Serial = result.Serial;
  entry.Operator = result.Operator;
  entry.Station = result.Identity.Station;
  entry.Board = result.Identity.BoardName;
  entry.Verdict = result.Verdict;
  entry.Judgement = result.Judgement;
  entry.Reasons = result.Reasons;
  // What the figures judged, a simulated run's too: its verdict is VERDICT_SIMULATED, but its
  // failures are kept for the journal to list (the figures count only Archive_Counted()). A channel
  // whose "Стоп (допуска)" box is unticked never fails.
  if (result.Judgement == VERDICT_FAILED) {
    std::array<bool, TOLERANCE_RULE_COUNT> any{};
    for (const ChannelResult& c : result.Channels) {
      if (!c.Failed()) continue;
      entry.FailedChannels.push_back(c.Channel);
      for (int rule = 0; rule < TOLERANCE_RULE_COUNT; ++rule) any[rule] = any[rule] || c.Broken[rule];
    }
    for (int rule = 0; rule < TOLERANCE_RULE_COUNT; ++rule)
      if (any[rule]) entry.FailedTolerances.push_back(TOLERANCE_CAPTIONS[rule]);
  }
  entry.RunKey = result.RunKey;
  entry.Files = result.Files;
  entry.Document = sRun_Json(result);
  return entry;
}

ArchiveCounted Archive_Counted() { return {VERDICT_PASSED, VERDICT_FAILED}; }

ArchiveWrite eArchive_Result_Write(const RunResult& result, const std::string& url, const std::string& spool_path,
                                   std::string& error) {
  std::unique_ptr<Archive> archive = OpenArchive(url, spool_path, error);
  if (!archive) return ArchiveWrite::Failed;
  ArchiveEntry entry = Archive_Entry_Of(result);
  return archive->Add(entry, error);
}
