#include "records/run_json.h"

#include <nlohmann/json.hpp>

#include "platform/os/file_replace.h"
#include "records/record_numbers.h"
#include "records/sinks/record_sinks.h"

const char* const RUN_JSON_FORMAT = "kivmar-run/1";

namespace {

using json = nlohmann::ordered_json;

// A single-precision figure as the number it reads as: 0.17, not the 0.17000000178813934 of its
// widening, and still that float when a reader narrows it back.
json Float_Json(float value) { return dRecord_Float(value); }

json Channel_Json(const ChannelResult& c) {
  const auto figure = [&](float value) { return c.Measured ? Float_Json(value) : json(nullptr); };
  json broken = json::object();
  for (int rule = 0; rule < TOLERANCE_RULE_COUNT; ++rule) broken[TOLERANCE_CAPTIONS[rule]] = c.Broken[rule];
  return {
      {"index", c.Channel},
      {"measured", c.Measured},
      {"judged", c.Judged},
      {"status", c.Status()},
      {"expected", Float_Json(c.Expected)},
      {"range", c.Range},
      {"range_code", c.RangeCode},
      {"average", figure(c.Average)},
      {"min", figure(c.Minimum)},
      {"max", figure(c.Maximum)},
      {"spread_max", figure(c.SpreadMax)},
      {"spread_average", figure(c.SpreadAverage)},
      {"spread_min", figure(c.SpreadMin)},
      {"scale", Float_Json(c.Scale)},
      {"last_input", figure(c.LastInput)},
      {"last_code", figure(c.LastCode)},
      {"out_of_tolerance", broken},
      {"failed", c.Failed()},
  };
}

}  // namespace

std::string sRun_Json(const RunResult& result) {
  const RunIdentity& id = result.Identity;
  json channels = json::array();
  for (const ChannelResult& c : result.Channels) channels.push_back(Channel_Json(c));
  json self_test = nullptr;
  if (result.SelfTestRan) {
    json findings = json::array();
    for (const RunFinding& f : result.SelfTest) findings.push_back({{"text", f.Text}, {"error", f.Error}});
    self_test = {{"findings", findings}};
  }
  const RunChoices& choices = result.Choices;
  const json document = {
      {"format", RUN_JSON_FORMAT},
      {"identity",
       {{"board", id.BoardName},
        {"device_number", id.DeviceNumber},
        {"library", id.Library},
        {"simulated", id.Simulated},
        {"device_file", id.DeviceFile.empty() ? json(nullptr) : json(id.DeviceFile)},
        {"program_version", id.ProgramVersion},
        {"station", id.Station},
        {"start", id.Start},
        {"end", id.End},
        {"end_unix", id.EndSeconds}}},
      {"serial", result.Serial},
      {"operator", result.Operator},
      {"run_key", result.RunKey},
      {"rates",
       {{"requested_hz", result.RequestedRateHz},
        {"achieved_hz", result.AchievedRateHz},
        {"notice_hz", result.NoticeRateHz},
        {"lowered", result.RateLowered}}},
      {"cycles_stored", result.CyclesStored},
      {"cycle_capacity", result.CycleCapacity},
      {"tolerances",
       {{"offset_accounts", Float_Json(result.Tolerances.OffsetAccounts)},
        {"delta_averages", Float_Json(result.Tolerances.DeltaAverages)},
        {"deltas", Float_Json(result.Tolerances.Deltas)},
        {"inputs", Float_Json(result.Tolerances.Inputs)}}},
      {"choices",
       {{"stop_on_tolerance", choices.StopOnTolerance},
        {"background", choices.Background},
        {"offset_zero_mode", choices.OffsetZeroMode},
        {"gains_calculate", choices.GainsCalculate},
        {"sound", choices.Sound},
        {"default_range", choices.DefaultRange}}},
      {"cleared_during_run", result.ClearedDuringRun},
      {"interrupted", result.Interrupted},
      {"simulated", id.Simulated},
      {"verdict", result.Verdict},
      {"judgement", result.Judgement},
      {"reasons", result.Reasons},
      {"channels", channels},
      {"self_test", self_test},
      {"files", result.Files},
  };
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool bJson_Write(const RunResult& result, const std::string& destination, std::string& error) {
  return bFile_Replace(destination, sRun_Json(result), error);
}
