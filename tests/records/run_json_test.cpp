// The result's JSON read back: every field a "kivmar-run/1" document holds comes back as written.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "records/archive_record.h"
#include "records/run_json.h"

namespace {

// Every field set, each to a value no other field holds, so a key read into the wrong member shows.
RunResult Full_Result() {
  // Members are assigned one at a time, so a member added to RunResult needs a value here and a
  // comparison in EveryFieldOfAFullResultReadsBack. The test there compares field by field, and a
  // member missing from both would go unnoticed.
  RunResult r;
  // The braces fill RunIdentity by position, so the values must follow its declaration order. End
  // and EndSeconds are the same instant: 11:54:07 at +03:00 is 08:54:07 UTC, which is 1797411247
  // seconds after the epoch.
  r.Identity = {"PCI-1713 BoardID=3",
                3,
                "comedi 0.7.76",
                true,
                "/dev/comedi2",
                "1.4.2",
                "stand-7",
                "2026-12-16T11:53:49+03:00",
                "2026-12-16T11:54:07+03:00",
                1797411247};
  r.Serial = "SN-0042";
  r.Operator = "Иванов";
  r.RunKey = "0123456789abcdef0123456789abcdef";
  r.RequestedRateHz = 1000;
  r.AchievedRateHz = 987.25;
  r.NoticeRateHz = 640;
  r.RateLowered = true;
  r.CyclesStored = 777;
  r.CycleCapacity = 5001;
  r.ClearedDuringRun = true;
  r.Interrupted = true;
  r.Tolerances = {0.17f, 0.25f, 1.5f, 2.75f};
  r.Choices = {true, true, true, true, true, "±5 В"};
  r.Judgement = "НЕ ГОДЕН";
  r.Verdict = "ИМИТАЦИЯ";
  r.Reasons = {"канал 3 вне допуска", "канал 9 вне допуска"};
  for (int ch = 0; ch < 32; ++ch) {
    ChannelResult c;
    c.Channel = ch;
    // Period three against the period two of Judged gives all four combinations: channel 0 is
    // measured and judged, 1 only measured, 2 only judged, 5 neither.
    c.Measured = ch % 3 != 2;
    c.Judged = ch % 2 == 0;
    // The figures step by 0.01 from this base and stay below the next channel's. Channel 3 has
    // Expected near 3.11 and LastInput near 3.19, while channel 4 starts near 4.11, so both a
    // swapped key and a swapped channel show.
    const float base = static_cast<float>(ch) + 0.1f;
    c.Expected = base + 0.01f;
    c.Range = "±" + std::to_string(ch) + " В";
    c.RangeCode = 100 + ch;
    c.Average = base + 0.02f;
    c.Minimum = base + 0.03f;
    c.Maximum = base + 0.04f;
    c.SpreadMax = base + 0.05f;
    c.SpreadAverage = base + 0.06f;
    c.SpreadMin = base + 0.07f;
    c.Scale = base + 0.08f;
    c.LastInput = base + 0.09f;
    c.LastCode = base + 1000.0f;
    // Neighbouring rules always differ, and so do neighbouring channels: channel 0 breaks the odd
    // rules, channel 1 the even ones. Flags shifted by one place cannot compare equal.
    for (int rule = 0; rule < TOLERANCE_RULE_COUNT; ++rule) c.Broken[rule] = (ch + rule) % 2 == 1;
    r.Channels.push_back(c);
  }
  r.SelfTestRan = true;
  // One message of each kind, so a flag that is lost or stuck at one value fails on one of the
  // two.
  r.SelfTest = {{"предупреждение", false}, {"ошибка", true}};
  r.Files = {"/tmp/a.csv", "/tmp/b.json"};
  return r;
}

// Floats are compared exactly here, so the document must carry enough digits to give back the same
// float. The trace puts the channel number into every failure message.
void Expect_Channel(const ChannelResult& read, const ChannelResult& written) {
  SCOPED_TRACE(written.Channel);
  EXPECT_EQ(read.Channel, written.Channel);
  EXPECT_EQ(read.Measured, written.Measured);
  EXPECT_EQ(read.Judged, written.Judged);
  EXPECT_EQ(read.Expected, written.Expected);
  EXPECT_EQ(read.Range, written.Range);
  EXPECT_EQ(read.RangeCode, written.RangeCode);
  // Scale, like Expected and the range, is compared as written even for an unmeasured channel;
  // only the figures below fall back to zero.
  EXPECT_EQ(read.Scale, written.Scale);
  // An unmeasured channel's figures are written as null and read as zero.
  const auto figure = [&](float value) { return written.Measured ? value : 0.0f; };
  EXPECT_EQ(read.Average, figure(written.Average));
  EXPECT_EQ(read.Minimum, figure(written.Minimum));
  EXPECT_EQ(read.Maximum, figure(written.Maximum));
  EXPECT_EQ(read.SpreadMax, figure(written.SpreadMax));
  EXPECT_EQ(read.SpreadAverage, figure(written.SpreadAverage));
  EXPECT_EQ(read.SpreadMin, figure(written.SpreadMin));
  EXPECT_EQ(read.LastInput, figure(written.LastInput));
  EXPECT_EQ(read.LastCode, figure(written.LastCode));
  EXPECT_EQ(read.Broken, written.Broken);
}

TEST(RunJson, EveryFieldOfAFullResultReadsBack) {
  const RunResult written = Full_Result();
  const std::string text = sRun_Json(written);
  // With the variable set to a path, the document is also saved there, byte for byte. This comes
  // before the read, so the text is available even when reading it back fails.
  if (const char* dump = std::getenv("KIVMAR_RUN_JSON_DUMP")) std::ofstream(dump, std::ios::binary) << text;
  RunResult read;
  std::string error;
  ASSERT_TRUE(bRun_Result_From_Json(text, read, error)) << error;

  const RunIdentity& a = read.Identity;
  const RunIdentity& b = written.Identity;
  EXPECT_EQ(a.BoardName, b.BoardName);
  EXPECT_EQ(a.DeviceNumber, b.DeviceNumber);
  EXPECT_EQ(a.Library, b.Library);
  EXPECT_EQ(a.Simulated, b.Simulated);
  EXPECT_EQ(a.DeviceFile, b.DeviceFile);
  EXPECT_EQ(a.ProgramVersion, b.ProgramVersion);
  EXPECT_EQ(a.Station, b.Station);
  EXPECT_EQ(a.Start, b.Start);
  EXPECT_EQ(a.End, b.End);
  EXPECT_EQ(a.EndSeconds, b.EndSeconds);
  EXPECT_EQ(read.Serial, written.Serial);
  EXPECT_EQ(read.Operator, written.Operator);
  EXPECT_EQ(read.RunKey, written.RunKey);
  EXPECT_EQ(read.RequestedRateHz, written.RequestedRateHz);
  EXPECT_EQ(read.AchievedRateHz, written.AchievedRateHz);
  EXPECT_EQ(read.NoticeRateHz, written.NoticeRateHz);
  EXPECT_EQ(read.RateLowered, written.RateLowered);
  EXPECT_EQ(read.CyclesStored, written.CyclesStored);
  EXPECT_EQ(read.CycleCapacity, written.CycleCapacity);
  EXPECT_EQ(read.Tolerances.OffsetAccounts, written.Tolerances.OffsetAccounts);
  EXPECT_EQ(read.Tolerances.DeltaAverages, written.Tolerances.DeltaAverages);
  EXPECT_EQ(read.Tolerances.Deltas, written.Tolerances.Deltas);
  EXPECT_EQ(read.Tolerances.Inputs, written.Tolerances.Inputs);
  EXPECT_EQ(read.Choices.StopOnTolerance, written.Choices.StopOnTolerance);
  EXPECT_EQ(read.Choices.Background, written.Choices.Background);
  EXPECT_EQ(read.Choices.OffsetZeroMode, written.Choices.OffsetZeroMode);
  EXPECT_EQ(read.Choices.GainsCalculate, written.Choices.GainsCalculate);
  EXPECT_EQ(read.Choices.Sound, written.Choices.Sound);
  EXPECT_EQ(read.Choices.DefaultRange, written.Choices.DefaultRange);
  EXPECT_EQ(read.ClearedDuringRun, written.ClearedDuringRun);
  EXPECT_EQ(read.Interrupted, written.Interrupted);
  EXPECT_EQ(read.Judgement, written.Judgement);
  EXPECT_EQ(read.Verdict, written.Verdict);
  EXPECT_EQ(read.Reasons, written.Reasons);
  // The sizes must match before the loop indexes both lists; ASSERT ends the test here instead of
  // reading past the shorter one.
  ASSERT_EQ(read.Channels.size(), written.Channels.size());
  for (std::size_t i = 0; i < written.Channels.size(); ++i)
    Expect_Channel(read.Channels[i], written.Channels[i]);
  EXPECT_EQ(read.SelfTestRan, written.SelfTestRan);
  ASSERT_EQ(read.SelfTest.size(), written.SelfTest.size());
  for (std::size_t i = 0; i < written.SelfTest.size(); ++i) {
    EXPECT_EQ(read.SelfTest[i].Text, written.SelfTest[i].Text);
    EXPECT_EQ(read.SelfTest[i].Error, written.SelfTest[i].Error);
  }
  EXPECT_EQ(read.Files, written.Files);
  // What the reader makes is written again as the same document.
  EXPECT_EQ(sRun_Json(read), text);
}

// JSON has no NaN or infinity, so such figures become null and cannot come back as written. They
// are tested apart from the full round trip, where NaN would not even equal itself.
TEST(RunJson, NoDeviceFileNoSelfTestAndNonFiniteFiguresAreNull) {
  RunResult written = Full_Result();
  written.Identity.DeviceFile.clear();
  written.SelfTestRan = false;
  written.SelfTest.clear();
  // An unmeasured channel's average is null anyway, so the channel has to be measured for the null
  // to come from the NaN.
  written.Channels[0].Measured = true;
  written.Channels[0].Average = std::numeric_limits<float>::quiet_NaN();
  written.Channels[0].Scale = std::numeric_limits<float>::infinity();
  const std::string text = sRun_Json(written);
  const nlohmann::json parsed = nlohmann::json::parse(text);
  EXPECT_TRUE(parsed["identity"]["device_file"].is_null());
  EXPECT_TRUE(parsed["self_test"].is_null());
  EXPECT_TRUE(parsed["channels"][0]["average"].is_null());
  EXPECT_TRUE(parsed["channels"][0]["scale"].is_null());
  RunResult read;
  // The target starts with an old self-test, so the checks below pass only if a null in the
  // document clears what was there, rather than being skipped.
  read.SelfTestRan = true;
  read.SelfTest = {{"старое", true}};
  std::string error;
  ASSERT_TRUE(bRun_Result_From_Json(text, read, error)) << error;
  EXPECT_EQ(read.Identity.DeviceFile, "");
  EXPECT_FALSE(read.SelfTestRan);
  EXPECT_TRUE(read.SelfTest.empty());
  EXPECT_EQ(read.Channels[0].Average, 0.0f);
  EXPECT_EQ(read.Channels[0].Scale, 0.0f);
}

// Four ways to be refused: text that is not JSON, JSON that is not an object, another format name,
// and the right name with none of the fields. Each must also leave a message in error.
TEST(RunJson, ADocumentOfAnotherFormatIsRefused) {
  for (const char* text : {"", "[]", "{\"format\":\"kivmar-run/2\"}", "{\"format\":\"kivmar-run/1\"}"}) {
    RunResult read;
    std::string error;
    EXPECT_FALSE(bRun_Result_From_Json(text, read, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
