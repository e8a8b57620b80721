/*
 * Converts a run's result to its JSON document and back. The Describe_ templates name each key
 * once and call the same methods on a visitor: JsonWriter copies the members into a document,
 * JsonReader fills them from one. Both visitors must therefore offer the same methods with
 * matching arguments, and a key added to a description is at once written and read. The format
 * mark stands outside the descriptions: sRun_Json writes it first, and bRun_Result_From_Json
 * checks it before it reads anything else.
 */
#include "records/run_json.h"

#include <nlohmann/json.hpp>

#include "records/record_numbers.h"

const char* const RUN_JSON_FORMAT = "kivmar-run/1";

namespace {

using json = nlohmann::ordered_json;

// Each part of the result is described once, as its keys in the document's order; the writer and
// the reader below both walk that description. R is the part, const for the writer.

template <class V, class R>
void Describe_Identity(V& v, R& id) {
  // These keys serve both the "identity" part of the full document and the compact object of
  // sRun_Identity_Json, so a change here alters both.
  v.Field("board", id.BoardName);
  v.Field("device_number", id.DeviceNumber);
  v.Field("library", id.Library);
  v.Field("simulated", id.Simulated);
  v.TextOrNull("device_file", id.DeviceFile);
  v.Field("program_version", id.ProgramVersion);
  v.Field("station", id.Station);
  v.Field("start", id.Start);
  v.Field("end", id.End);
  v.Field("end_unix", id.EndSeconds);
}

template <class V, class R>
void Describe_Channel(V& v, R& c) {
  // When reading, this is taken before "measured" has been filled in; that has no effect, because
  // the reader's Figure ignores the flag and goes by whether the value is a number.
  const bool shown = c.Measured;  // an unmeasured channel has no figures
  v.Field("index", c.Channel);
  v.Field("measured", c.Measured);
  v.Field("judged", c.Judged);
  // Status follows from other members, so it is written for those who read the document and
  // skipped on the way back; the same holds for "failed" below.
  v.Derived("status", [&] { return c.Status(); });
  v.Figure("expected", c.Expected);
  v.Field("range", c.Range);
  v.Field("range_code", c.RangeCode);
  v.Figure("average", c.Average, shown);
  v.Figure("min", c.Minimum, shown);
  v.Figure("max", c.Maximum, shown);
  v.Figure("spread_max", c.SpreadMax, shown);
  v.Figure("spread_average", c.SpreadAverage, shown);
  v.Figure("spread_min", c.SpreadMin, shown);
  v.Figure("scale", c.Scale);
  v.Figure("last_input", c.LastInput, shown);
  v.Figure("last_code", c.LastCode, shown);
  v.Rules("out_of_tolerance", c.Broken);
  v.Derived("failed", [&] { return c.Failed(); });
}

template <class V, class R>
void Describe_Finding(V& v, R& f) {
  v.Field("text", f.Text);
  v.Field("error", f.Error);
}

template <class V, class R>
void Describe_Result(V& v, R& r) {
  v.Part("identity", [&](auto& p) { Describe_Identity(p, r.Identity); });
  v.Field("serial", r.Serial);
  v.Field("operator", r.Operator);
  v.Field("run_key", r.RunKey);
  v.Part("rates", [&](auto& p) {
    p.Field("requested_hz", r.RequestedRateHz);
    p.Field("achieved_hz", r.AchievedRateHz);
    p.Field("notice_hz", r.NoticeRateHz);
    p.Field("lowered", r.RateLowered);
  });
  v.Field("cycles_stored", r.CyclesStored);
  // A document without this key reads as CYCLE_CAPACITY rather than 0, the default the other
  // integer fields take.
  v.Field("cycle_capacity", r.CycleCapacity, CYCLE_CAPACITY);
  v.Part("tolerances", [&](auto& p) {
    p.Figure("offset_accounts", r.Tolerances.OffsetAccounts);
    p.Figure("delta_averages", r.Tolerances.DeltaAverages);
    p.Figure("deltas", r.Tolerances.Deltas);
    p.Figure("inputs", r.Tolerances.Inputs);
  });
  v.Part("choices", [&](auto& p) {
    p.Field("stop_on_tolerance", r.Choices.StopOnTolerance);
    p.Field("background", r.Choices.Background);
    p.Field("offset_zero_mode", r.Choices.OffsetZeroMode);
    p.Field("gains_calculate", r.Choices.GainsCalculate);
    p.Field("sound", r.Choices.Sound);
    p.Field("default_range", r.Choices.DefaultRange);
  });
  v.Field("cleared_during_run", r.ClearedDuringRun);
  v.Field("interrupted", r.Interrupted);
  v.Derived("simulated", [&] { return r.Identity.Simulated; });  // the identity's, at the top for scripts
  v.Field("verdict", r.Verdict);
  v.Field("judgement", r.Judgement);
  v.List("reasons", r.Reasons);
  v.Items("channels", r.Channels, [](auto& p, auto& c) { Describe_Channel(p, c); });
  // SelfTestRan has no key of its own: the writer puts null for a run without a self-test and an
  // object otherwise, and the reader sets the flag from which of the two it finds.
  v.OptionalPart("self_test", r.SelfTestRan, [&](auto& p) {
    p.Items("findings", r.SelfTest, [](auto& q, auto& f) { Describe_Finding(q, f); });
  });
  v.List("files", r.Files);
}

// Builds the document in the description's order.
struct JsonWriter {
  json& Out;

  // The unnamed third parameter is unused here; it lets a description pass the default that the
  // reader needs.
  template <class T>
  void Field(const char* key, const T& value, const T& = T{}) {
    Out[key] = value;
  }
  template <class F>
  void Derived(const char* key, F value) {
    Out[key] = value();
  }
  void TextOrNull(const char* key, const std::string& text) {
    Out[key] = text.empty() ? json(nullptr) : json(text);
  }
  // A single-precision figure as the number it reads as: 0.17, not the 0.17000000178813934 of its
  // widening, and still that float when a reader narrows it back.
  void Figure(const char* key, float value, bool shown = true) {
    Out[key] = shown ? json(dRecord_Float(value)) : json(nullptr);
  }
  void Rules(const char* key, const std::array<bool, TOLERANCE_RULE_COUNT>& broken) {
    json rules = json::object();
    // The captions are the keys, so changing one makes the reader take false for that rule in
    // documents written with the former caption.
    for (int rule = 0; rule < TOLERANCE_RULE_COUNT; ++rule) rules[TOLERANCE_CAPTIONS[rule]] = broken[rule];
    Out[key] = rules;
  }
  void List(const char* key, const std::vector<std::string>& texts) { Out[key] = texts; }
  template <class F>
  void Part(const char* key, F describe) {
    // The part is filled as a local value and stored only when complete, since a reference to an
    // element inside an ordered_json object can go stale when further keys are added to that
    // object.
    json part = json::object();
    JsonWriter writer{part};
    describe(writer);
    Out[key] = part;
  }
  template <class F>
  void OptionalPart(const char* key, bool present, F describe) {
    if (present)
      Part(key, describe);
    else
      Out[key] = nullptr;
  }
  template <class T, class F>
  void Items(const char* key, const std::vector<T>& items, F describe) {
    json list = json::array();
    for (const T& item : items) {
      json part = json::object();
      JsonWriter writer{part};
      describe(writer, item);
      list.push_back(part);
    }
    Out[key] = list;
  }
};

// Reads a document back: a missing plain field takes its default, a missing part, list or figure
// is a damaged entry (json::exception).
struct JsonReader {
  const json& In;

  template <class T>
  void Field(const char* key, T& value, const T& missing = T{}) {
    // The default covers only an absent key: a value that is present but of an unfit type, such as
    // null for a string, throws json::exception.
    value = In.value(key, missing);
  }
  template <class F>
  void Derived(const char*, F) {}
  void TextOrNull(const char* key, std::string& text) {
    const json& value = In.at(key);
    // Null comes back as the empty string, the reverse of the writer's TextOrNull; a missing key
    // throws from at().
    text = value.is_string() ? value.get<std::string>() : "";
  }
  void Figure(const char* key, float& value, bool = true) {
    const json& number = In.at(key);
    // An unmeasured channel's null figures come back as 0, so only Measured tells them from a real
    // reading of 0.
    value = number.is_number() ? number.get<float>() : 0.0f;
  }
  void Rules(const char* key, std::array<bool, TOLERANCE_RULE_COUNT>& broken) {
    const json& rules = In.at(key);
    for (int rule = 0; rule < TOLERANCE_RULE_COUNT; ++rule)
      broken[rule] = rules.value(TOLERANCE_CAPTIONS[rule], false);
  }
  void List(const char* key, std::vector<std::string>& texts) {
    texts = In.at(key).get<std::vector<std::string>>();
  }
  template <class F>
  void Part(const char* key, F describe) {
    // The nested reader holds a reference into the parsed document, not a copy, so the document
    // must outlive the whole walk.
    JsonReader reader{In.at(key)};
    describe(reader);
  }
  template <class F>
  void OptionalPart(const char* key, bool& present, F describe) {
    const json& part = In.at(key);
    // With null here describe is not called and the findings vector stays as it was, which is why
    // bRun_Result_From_Json empties it beforehand.
    present = part.is_object();
    if (present) {
      JsonReader reader{part};
      describe(reader);
    }
  }
  template <class T, class F>
  void Items(const char* key, std::vector<T>& items, F describe) {
    // Emptying the list first lets a result that already holds channels be read into again without
    // doubling them.
    items.clear();
    for (const json& part : In.at(key)) {
      T item;
      JsonReader reader{part};
      describe(reader, item);
      items.push_back(std::move(item));
    }
  }
};

}  // namespace

std::string sRun_Json(const RunResult& result) {
  json document = json::object();
  document["format"] = RUN_JSON_FORMAT;
  JsonWriter writer{document};
  Describe_Result(writer, result);
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string sRun_Identity_Json(const RunResult& result) {
  json identity = json::object();
  JsonWriter writer{identity};
  Describe_Identity(writer, result.Identity);
  // An indent of -1 puts everything on one line, and no line feed is added.
  return identity.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool bRun_Result_From_Json(const std::string& text, RunResult& result, std::string& error) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw. The
  // object test has to come before value(), which throws on anything but an object.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || document.value("format", "") != RUN_JSON_FORMAT) {
    error = "запись архива не содержит результата прогона";
    return false;
  }
  result.SelfTest.clear();  // a run without a self-test after it has no findings
  // A damaged entry is noticed midway, when members before the bad key are already overwritten, so
  // after false the result must not be used.
  try {
    JsonReader reader{document};
    Describe_Result(reader, result);
  } catch (const json::exception& e) {
    error = std::string("запись архива повреждена: ") + e.what();
    return false;
  }
  // The document holds no readings, so the series is reset to keep the result from pointing at a
  // store whose cycles belong to another run.
  result.Series = RunSeries{};
  return true;
}
