#include "records/archive_record.h"

#include "records/record_numbers.h"
#include "records/run_json.h"
#include "spc/tolerance_bins.h"

namespace {

// Each channel's figures for the line's statistics, from the numbers the document holds (each
// float as the number it reads as), so that figures computed from the archived documents agree
// with the kept ones to the last bit. Only a real board's test of a counted verdict outside
// offset-zero mode counts, and of it the channels measured and judged while both spread
// tolerances are above zero.
std::vector<ArchiveChannelFigure> Archive_Channel_Figures(const RunResult& result) {
  std::vector<ArchiveChannelFigure> figures;
  const ArchiveCounted counted = Archive_Counted();
  if (result.Identity.Simulated || result.Choices.OffsetZeroMode ||
      (result.Verdict != counted.Good && result.Verdict != counted.NotGood))
    return figures;
  const double error_tolerance = dRecord_Float(result.Tolerances.DeltaAverages);
  const double spread_tolerance = dRecord_Float(result.Tolerances.Deltas);
  if (!(error_tolerance > 0) || !(spread_tolerance > 0)) return figures;
  for (const ChannelResult& c : result.Channels) {
    if (!c.Measured || !c.Judged) continue;
    ArchiveChannelFigure f;
    f.Channel = c.Channel;
    f.Error = dRecord_Float(c.Average) - dRecord_Float(c.Expected);
    f.ErrorUnits = f.Error / error_tolerance;
    f.Spread = dRecord_Float(c.SpreadMax);
    f.SpreadUnits = f.Spread / spread_tolerance;
    f.ErrorBin = ToleranceBin(f.ErrorUnits);
    f.SpreadBin = ToleranceBin(f.SpreadUnits);
    figures.push_back(f);
  }
  return figures;
}

}  // namespace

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
  entry.Identity = sRun_Identity_Json(result);
  entry.ChannelFigures = Archive_Channel_Figures(result);
  return entry;
}

ArchiveCounted Archive_Counted() {
  return {VERDICT_PASSED, VERDICT_FAILED};
}

ArchiveWrite eArchive_Result_Write(const RunResult& result, const std::string& url,
                                   const std::string& spool_path, std::string& error) {
  std::unique_ptr<Archive> archive = OpenArchive(url, spool_path, error);
  if (!archive) return ArchiveWrite::Failed;
  ArchiveEntry entry = Archive_Entry_Of(result);
  return archive->Add(entry, error);
}
