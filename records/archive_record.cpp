#include "records/archive_record.h"

#include <nlohmann/json.hpp>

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
  // What the figures judged, a simulated run's too: its verdict is ИМИТАЦИЯ, but its failures are
  // kept for the journal to list (the figures count only ГОДЕН / НЕ ГОДЕН verdicts). A channel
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

ArchiveWrite eArchive_Result_Write(const RunResult& result, const std::string& url, const std::string& spool_path,
                                   std::string& error) {
  std::unique_ptr<Archive> archive = OpenArchive(url, spool_path, error);
  if (!archive) return ArchiveWrite::Failed;
  ArchiveEntry entry = Archive_Entry_Of(result);
  return archive->Add(entry, error);
}

namespace {

using json = nlohmann::json;

float fNumber(const json& value) { return value.is_number() ? value.get<float>() : 0.0f; }

}  // namespace

bool bRun_Result_From_Json(const std::string& text, RunResult& result, std::string& error) {
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || document.value("format", "") != RUN_JSON_FORMAT) {
    error = "запись архива не содержит результата прогона";
    return false;
  }
  try {
    const json& id = document.at("identity");
    RunIdentity& identity = result.Identity;
    identity.BoardName = id.value("board", "");
    identity.DeviceNumber = id.value("device_number", 0);
    identity.Library = id.value("library", "");
    identity.Simulated = id.value("simulated", false);
    identity.DeviceFile = id.at("device_file").is_string() ? id.at("device_file").get<std::string>() : "";
    identity.ProgramVersion = id.value("program_version", "");
    identity.Station = id.value("station", "");
    identity.Start = id.value("start", "");
    identity.End = id.value("end", "");
    identity.EndSeconds = id.value("end_unix", static_cast<std::int64_t>(0));
    result.Serial = document.value("serial", "");
    result.Operator = document.value("operator", "");
    result.RunKey = document.value("run_key", "");
    const json& rates = document.at("rates");
    result.RequestedRateHz = rates.value("requested_hz", 0);
    result.AchievedRateHz = rates.value("achieved_hz", 0.0);
    result.NoticeRateHz = rates.value("notice_hz", 0);
    result.RateLowered = rates.value("lowered", false);
    result.CyclesStored = document.value("cycles_stored", 0);
    result.CycleCapacity = document.value("cycle_capacity", CYCLE_CAPACITY);
    const json& t = document.at("tolerances");
    result.Tolerances = {fNumber(t.at("offset_accounts")), fNumber(t.at("delta_averages")), fNumber(t.at("deltas")),
                         fNumber(t.at("inputs"))};
    const json& c = document.at("choices");
    result.Choices = {c.value("stop_on_tolerance", false), c.value("background", false),
                      c.value("offset_zero_mode", false),  c.value("gains_calculate", false),
                      c.value("sound", false),             c.value("default_range", "")};
    result.ClearedDuringRun = document.value("cleared_during_run", false);
    result.Interrupted = document.value("interrupted", false);
    result.Verdict = document.value("verdict", "");
    result.Judgement = document.value("judgement", "");
    result.Reasons = document.at("reasons").get<std::vector<std::string>>();
    result.Channels.clear();
    for (const json& ch : document.at("channels")) {
      ChannelResult channel;
      channel.Channel = ch.value("index", 0);
      channel.Measured = ch.value("measured", false);
      channel.Judged = ch.value("judged", false);
      channel.Expected = fNumber(ch.at("expected"));
      channel.Range = ch.value("range", "");
      channel.RangeCode = ch.value("range_code", 0);
      channel.Average = fNumber(ch.at("average"));
      channel.Minimum = fNumber(ch.at("min"));
      channel.Maximum = fNumber(ch.at("max"));
      channel.SpreadMax = fNumber(ch.at("spread_max"));
      channel.SpreadAverage = fNumber(ch.at("spread_average"));
      channel.SpreadMin = fNumber(ch.at("spread_min"));
      channel.Scale = fNumber(ch.at("scale"));
      channel.LastInput = fNumber(ch.at("last_input"));
      channel.LastCode = fNumber(ch.at("last_code"));
      const json& broken = ch.at("out_of_tolerance");
      for (int rule = 0; rule < TOLERANCE_RULE_COUNT; ++rule) channel.Broken[rule] = broken.value(TOLERANCE_CAPTIONS[rule], false);
      result.Channels.push_back(std::move(channel));
    }
    const json& self_test = document.at("self_test");
    result.SelfTestRan = self_test.is_object();
    result.SelfTest.clear();
    if (result.SelfTestRan)
      for (const json& f : self_test.at("findings")) result.SelfTest.push_back({f.value("text", ""), f.value("error", false)});
    result.Files = document.at("files").get<std::vector<std::string>>();
  } catch (const json::exception& e) {
    error = std::string("запись архива повреждена: ") + e.what();
    return false;
  }
  result.Series = RunSeries{};
  return true;
}
