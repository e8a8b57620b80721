// The fixture self-test on a headless application: the question, the spread verdict, the step
// and channel verdicts, and the case where no step can be judged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/application.h"
#include "platform/forms/headless_backend.h"
#include "selftest/self_test.h"
#include "selftest/self_test_limits.h"
#include "store/measurement_store.h"

namespace {

// The prefixes stop right before the part that varies: the rounded volts and channel numbers here
// and in kChannelPrefix, the row's threshold in kSpreadPrefix. A search by prefix therefore finds
// a message of its kind whatever figures it carries.
const std::string kStepPrefix = "Разница между напряжениями каналов неисправна (";
const std::string kChannelPrefix = "Разброс напряжений в рамках канала больше ±0.0287В (";
const std::string kSpreadPrefix = "Разброс девиации напряжений между каналами больше ";

// Runs vBoard_Self_Test against the global MeasurementStore and reads its message boxes back from
// the headless backend. A test fills the store, sets ReadIndex to the last cycle to be judged,
// runs the check and inspects Boxes, where entry 0 is the question. Tests that set no Answers rely
// on the backend's default answer to get past that question.
class SelfTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::memset(&MeasurementStore, 0, sizeof MeasurementStore);
    auto owned = std::make_unique<THeadlessBackend>();
    // The raw pointer has to be taken before the move, because the application owns the backend
    // from then on.
    backend = owned.get();
    app = std::make_unique<TApplication>(std::move(owned));
    Application = app.get();
  }
  void TearDown() override {
    // The backend goes with the application that owns it, so neither `backend` nor its Boxes may
    // be used after this.
    app.reset();
    std::memset(&MeasurementStore, 0, sizeof MeasurementStore);
  }

  // Channel ch reads first + ch * step (in single precision) in the cycle.
  static void Ladder(int cycle, float step, float first = 0.0f) {
    // The products are rounded to float, so neighbouring steps of 0.15f differ in their last bits.
    // That noise stays far below the lowest spread threshold, 0.5 %.
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) MeasurementStore.InputSeries[ch][cycle] = first + ch * step;
  }
  // Healthy steps of exactly 0.125 V, except pair k, whose step is exactly `step`.
  static void LadderWithPair(int cycle, int k, float step) {
    // Channels 0 to k fall to exactly 0 V at channel k, so channel k + 1 can hold `step` itself
    // and the difference of the pair carries no rounding error. The falling steps are -0.125 V and
    // count as healthy, which holds only because the check judges a step by its size and not its
    // sign.
    for (int ch = 0; ch <= k; ++ch) MeasurementStore.InputSeries[ch][cycle] = (k - ch) * 0.125f;
    for (int ch = k + 1; ch < CHANNEL_COUNT; ++ch) {
      MeasurementStore.InputSeries[ch][cycle] = step + (ch - k - 1) * 0.125f;
    }
  }
  std::vector<THeadlessBackend::Box> BoxesStartingWith(const std::string& prefix) const {
    std::vector<THeadlessBackend::Box> out;
    for (const auto& box : backend->Boxes) {
      // rfind with position 0 tries a match at the start only, so this is a starts-with test that
      // doesn't scan the whole text.
      if (box.Text.rfind(prefix, 0) == 0) out.push_back(box);
    }
    return out;
  }

  // Not owned; valid from SetUp until TearDown resets `app`.
  THeadlessBackend* backend = nullptr;
  std::unique_ptr<TApplication> app;
};

TEST_F(SelfTest, AsksFirstAndAnythingButYesEndsIt) {
  // A store full of faults: only the answer keeps them from being reported.
  MeasurementStore.ReadIndex = 3;
  MeasurementStore.OffsetSeries[4][0] = 1.0f;
  // IDOK is in the list because it is also an agreeing answer, yet only IDYES may start the check.
  for (int answer : {IDNO, IDCANCEL, IDOK}) {
    backend->Boxes.clear();
    // Replaces the whole queue of answers, so nothing is left over from the previous round of the
    // loop.
    backend->Answers = {answer};
    vBoard_Self_Test();
    ASSERT_EQ(backend->Boxes.size(), 1u) << answer;
    const auto& box = backend->Boxes[0];
    EXPECT_EQ(box.Caption, "Самоконтроль платы.");
    EXPECT_EQ(box.Icon(), MB_ICONINFORMATION);
    EXPECT_EQ(box.Buttons(), MB_YESNO);
    EXPECT_EQ(box.Text,
              "Самоконтроль делителей напряжения в составе тестовой платы осуществляется только при "
              "подключении к заведомо исправной и откалиброванной плате аналогового ввода - после "
              "выполнения теста (снятия 32000 измерений). Тестовая плата во время теста должна быть "
              "включена в сеть: иначе результаты самоконтроля непредсказуемы.");
  }
}

TEST_F(SelfTest, EvenStepsOf150MillivoltsShowOnlyTheQuestion) {
  // ReadIndex is the index of the last judged cycle and not a count, so this value covers the full
  // series.
  MeasurementStore.ReadIndex = CYCLE_CAPACITY - 1;
  for (int s = 0; s < CYCLE_CAPACITY; ++s) Ladder(s, 0.15f, 0.15f);
  // 0.05 V is below the channel limit of 0.0574 V, so an offset in every channel still gives no
  // message.
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) MeasurementStore.OffsetSeries[ch][100] = 0.05f;
  vBoard_Self_Test();
  EXPECT_EQ(backend->Boxes.size(), 1u);
}

TEST_F(SelfTest, StepsFrom100To150MillivoltsGiveTheErrorRowAndTheOtherChecksStillRun) {
  MeasurementStore.ReadIndex = 1;
  // The two cycles differ so that the smallest and largest step do: (0.15 - 0.10) / (0.15 + 0.10)
  // = 20 %, above the 15 % row. The step check looks at the largest step of each pair over the
  // cycles, here 0.15 V, and stays silent.
  Ladder(0, 0.15f);
  Ladder(1, 0.10f);
  MeasurementStore.OffsetSeries[7][1] = 0.06f;
  vBoard_Self_Test();
  // The question, the spread error and channel 7. The error row says that work with the board
  // can't go on, but the checks after it run all the same.
  ASSERT_EQ(backend->Boxes.size(), 3u);
  EXPECT_EQ(backend->Boxes[1].Text,
            "Разброс девиации напряжений между каналами больше 15% (20%) - разброс номинала резисторов "
            "больше 30% - дальнейшая работа с платой невозможна.");
  EXPECT_EQ(backend->Boxes[1].Icon(), MB_ICONERROR);
  EXPECT_EQ(backend->Boxes[1].Buttons(), MB_OK);
  // The offset of 0.06 V is over the limit but is shown in whole volts, hence 0В.
  EXPECT_EQ(backend->Boxes[2].Text, "Разброс напряжений в рамках канала больше ±0.0287В (0В, канал 7).");
}

// One pair of ladders and the spread message expected from them. LargeStep fills cycle 0 and
// SmallStep cycle 1; with a null Text the Icon isn't looked at.
struct SpreadCase {
  const char* Name;
  float SmallStep;
  float LargeStep;
  const char* Text;  // none: no spread message
  unsigned Icon;
};

const SpreadCase kSpreads[] = {
    {"Percent20", 0.10f, 0.15f,
     "Разброс девиации напряжений между каналами больше 15% (20%) - разброс номинала резисторов больше 30% - "
     "дальнейшая работа с платой невозможна.",
     MB_ICONERROR},
    {"Percent11", 0.12f, 0.15f,
     "Разброс девиации напряжений между каналами больше 10% (11%) - разброс номинала резисторов больше 20%.",
     MB_ICONWARNING},
    {"Percent9", 0.125f, 0.15f,
     "Разброс девиации напряжений между каналами больше 2.5% (9%) - разброс номинала резисторов больше 5%.",
     MB_ICONWARNING},
    {"Percent3", 0.14f, 0.15f,
     "Разброс девиации напряжений между каналами больше 2.5% (3%) - разброс номинала резисторов больше 5%.",
     MB_ICONWARNING},
    {"Percent0_67RoundsTo1", 0.148f, 0.15f,
     "Разброс девиации напряжений между каналами больше 0.5% (1%) - разброс номинала резисторов больше 1%.",
     MB_ICONWARNING},
    {"Percent0_33", 0.149f, 0.15f, nullptr, 0},
};

class SpreadRowTest : public SelfTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(SpreadRowTest, ShowsTheFirstRowPassedWithTheRoundedPercent) {
  const SpreadCase& c = GetParam();
  // Both cycles have to be judged; with 0 only the large step would be seen and the spread would
  // vanish.
  MeasurementStore.ReadIndex = 1;
  Ladder(0, c.LargeStep);
  Ladder(1, c.SmallStep);
  vBoard_Self_Test();
  auto spread = BoxesStartingWith(kSpreadPrefix);
  if (c.Text == nullptr) {
    EXPECT_TRUE(spread.empty());
  } else {
    ASSERT_EQ(spread.size(), 1u);
    EXPECT_EQ(spread[0].Text, c.Text);
    EXPECT_EQ(spread[0].Icon(), c.Icon);
    EXPECT_EQ(spread[0].Caption, "Самоконтроль платы.");
  }
  // Counting every box catches a stray message of another kind, which the prefix search above
  // would miss. The small steps raise no step fault because each pair's largest step is the one
  // from cycle 0.
  EXPECT_EQ(backend->Boxes.size(), spread.size() + 1) << "no step or channel fault in these ladders";
}

// The case name becomes part of the test name, where GoogleTest accepts letters, digits and
// underscores and wants no duplicates. This is why 0.67 is spelled 0_67.
INSTANTIATE_TEST_SUITE_P(Table, SpreadRowTest, ::testing::ValuesIn(kSpreads),
                         [](const auto& info) { return std::string(info.param.Name); });

// Steps that stand exactly at a threshold's ratio, (100 - T) : (100 + T), and steps one part in
// 2^20 of a volt wider apart. Every step and channel value is exact in single precision, and each
// step lies within 0.1 V to 0.2 V, so the spread message is the only one after the question.
constexpr float kNudge = 1.0f / (1 << 20);

// 17 : 23 gives 6 / 40 = 15 % exactly, which doesn't pass the 15 % row and falls to the 10 % one.
// Lowering the smaller step by kNudge moves the ratio just past the threshold and selects the
// higher row, though the rounded percent shown stays 15. The other pairs work alike: 2 / 20 = 10
// %, 2 / 80 = 2.5 % (shown as 3) and 2 / 400 = 0.5 %.
const SpreadCase kBoundaries[] = {
    {"Exactly15Percent_17To23", 17.0f / 128, 23.0f / 128,
     "Разброс девиации напряжений между каналами больше 10% (15%) - разброс номинала резисторов больше 20%.",
     MB_ICONWARNING},
    {"Above15Percent", 17.0f / 128 - kNudge, 23.0f / 128,
     "Разброс девиации напряжений между каналами больше 15% (15%) - разброс номинала резисторов больше 30% - "
     "дальнейшая работа с платой невозможна.",
     MB_ICONERROR},
    {"Exactly10Percent_9To11", 9.0f / 64, 11.0f / 64,
     "Разброс девиации напряжений между каналами больше 2.5% (10%) - разброс номинала резисторов больше 5%.",
     MB_ICONWARNING},
    {"Above10Percent", 9.0f / 64 - kNudge, 11.0f / 64,
     "Разброс девиации напряжений между каналами больше 10% (10%) - разброс номинала резисторов больше 20%.",
     MB_ICONWARNING},
    {"Exactly2_5Percent_39To41", 39.0f / 256, 41.0f / 256,
     "Разброс девиации напряжений между каналами больше 0.5% (3%) - разброс номинала резисторов больше 1%.",
     MB_ICONWARNING},
    {"Above2_5Percent", 39.0f / 256 - kNudge, 41.0f / 256,
     "Разброс девиации напряжений между каналами больше 2.5% (3%) - разброс номинала резисторов больше 5%.",
     MB_ICONWARNING},
    {"Exactly0_5Percent_199To201", 199.0f / 1024, 201.0f / 1024, nullptr, 0},
    {"Above0_5Percent", 199.0f / 1024 - kNudge, 201.0f / 1024,
     "Разброс девиации напряжений между каналами больше 0.5% (1%) - разброс номинала резисторов больше 1%.",
     MB_ICONWARNING},
};

INSTANTIATE_TEST_SUITE_P(Boundary, SpreadRowTest, ::testing::ValuesIn(kBoundaries),
                         [](const auto& info) { return std::string(info.param.Name); });

// Asks the lookup directly, without ladders, so the percentages can be placed on a threshold or
// one float above it.
TEST(SpreadVerdictRows, EachThresholdIsStrictlyGreater) {
  const struct {
    float Percent;
    float Row;  // threshold of the expected row; 0: none
  } cases[] = {
      {100.0f, 15.0f},
      {std::nextafter(15.0f, 100.0f), 15.0f},
      {15.0f, 10.0f},
      {std::nextafter(10.0f, 100.0f), 10.0f},
      {10.0f, 2.5f},
      {2.5f, 0.5f},
      {std::nextafter(0.5f, 1.0f), 0.5f},
      {0.5f, 0.0f},
      {0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    const SpreadVerdictRow* row = FindSpreadVerdict(c.Percent);
    // Zero can serve as the mark for "no row" because no row has a threshold of 0: a deviation of
    // 0 % must find nothing.
    if (c.Row == 0.0f) {
      EXPECT_EQ(row, nullptr) << c.Percent;
    } else {
      ASSERT_NE(row, nullptr) << c.Percent;
      EXPECT_EQ(row->ThresholdPercent, c.Row) << c.Percent;
    }
  }
  // Only the first row, the one with the highest threshold, is an error. A new row put in front of
  // it would fail here.
  EXPECT_EQ(SPREAD_VERDICT_ROWS[0].Icon, MB_ICONERROR);
  for (int i = 1; i < SPREAD_VERDICT_ROW_COUNT; ++i) EXPECT_EQ(SPREAD_VERDICT_ROWS[i].Icon, MB_ICONWARNING);
}

// One altered step and the message expected for it. Pair k stands for channels k and k + 1, so it
// runs from 0 to 30.
struct StepCase {
  const char* Name;
  int Pair;
  float Step;
  const char* Text;  // none: the step passes
};

// Both limits are inclusive: 0.1f and 0.2f pass, and the nearest float outside either one fails.
// The volts are rounded to whole numbers, so 0.25 shows 0 and 0.7 shows 1; 2.5 shows 3, where
// rounding half to even would give 2.
const StepCase kSteps[] = {
    {"Exactly100mVPasses", 5, 0.1f, nullptr},
    {"JustBelow100mVFails", 5, std::nextafter(0.1f, 0.0f),
     "Разница между напряжениями каналов неисправна (0В, №5-6)."},
    {"Exactly200mVPasses", 5, 0.2f, nullptr},
    {"JustAbove200mVFails", 5, std::nextafter(0.2f, 1.0f),
     "Разница между напряжениями каналов неисправна (0В, №5-6)."},
    {"Pair3Shows3To4", 3, 0.25f, "Разница между напряжениями каналов неисправна (0В, №3-4)."},
    {"SevenTenthsShows1", 0, 0.7f, "Разница между напряжениями каналов неисправна (1В, №0-1)."},
    {"HalfRoundsAwayFromZero", 30, 2.5f, "Разница между напряжениями каналов неисправна (3В, №30-31)."},
    {"TooSmall", 12, 0.05f, "Разница между напряжениями каналов неисправна (0В, №12-13)."},
};

class StepLimitTest : public SelfTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepLimitTest, AStepOutside100To200MillivoltsIsReportedWithItsPair) {
  const StepCase& c = GetParam();
  MeasurementStore.ReadIndex = 0;
  LadderWithPair(0, c.Pair, c.Step);
  vBoard_Self_Test();
  // Filtered by prefix because the odd step can also raise a spread message: 0.1 against 0.125 is
  // a deviation of 11 %.
  auto steps = BoxesStartingWith(kStepPrefix);
  if (c.Text == nullptr) {
    // steps[0] is evaluated only when the expectation fails, that is, when the list has an entry.
    EXPECT_TRUE(steps.empty()) << steps[0].Text;
  } else {
    // Exactly one message also shows that the 30 healthy pairs stay silent.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].Text, c.Text);
    EXPECT_EQ(steps[0].Icon(), MB_ICONERROR);
    EXPECT_EQ(steps[0].Buttons(), MB_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StepLimitTest, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SelfTest, ChannelLimitPassesAtExactly0_0574AndReportsAbove) {
  MeasurementStore.ReadIndex = 9;
  for (int s = 0; s <= 9; ++s) Ladder(s, 0.15f);
  // The limit is the full width of the ±0.0287 V band, 0.0574 V, and a value equal to it passes.
  // The next float up, in channel 5, is reported; it lies in cycle 9, so the cycle at ReadIndex
  // itself is judged too.
  MeasurementStore.OffsetSeries[2][4] = 0.0574f;
  MeasurementStore.OffsetSeries[5][9] = std::nextafter(0.0574f, 1.0f);
  // The largest value of the channel counts, not the latest: 0.6 is shown as 1, whereas 0.2 would
  // be shown as 0.
  MeasurementStore.OffsetSeries[31][0] = 0.6f;
  MeasurementStore.OffsetSeries[31][1] = 0.2f;
  vBoard_Self_Test();
  auto channels = BoxesStartingWith(kChannelPrefix);
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0].Text, "Разброс напряжений в рамках канала больше ±0.0287В (0В, канал 5).");
  EXPECT_EQ(channels[1].Text, "Разброс напряжений в рамках канала больше ±0.0287В (1В, канал 31).");
  EXPECT_EQ(channels[0].Icon(), MB_ICONWARNING);
  EXPECT_EQ(backend->Boxes.size(), 3u);
}

TEST_F(SelfTest, CyclesAfterReadIndexAreNotJudged) {
  MeasurementStore.ReadIndex = 4;
  for (int s = 0; s <= 4; ++s) Ladder(s, 0.15f);
  // Cycle 5 is one past ReadIndex. Its 0.5 V steps and the 1 V offset would each be reported if
  // the range ran one cycle too far.
  Ladder(5, 0.5f);
  MeasurementStore.OffsetSeries[3][5] = 1.0f;
  vBoard_Self_Test();
  EXPECT_EQ(backend->Boxes.size(), 1u);
}

TEST_F(SelfTest, SeveralFaultsGiveOneMessageEachInOrder) {
  MeasurementStore.ReadIndex = 2;
  for (int s = 0; s <= 2; ++s) Ladder(s, 0.15f);
  // In one cycle pair 4 jumps to 0.6 V; in another channel 21 reads channel 20's voltage, so
  // pair 20 collapses to 0 V there (its largest step stays 0.15 V) and pair 21 doubles.
  for (int ch = 5; ch < CHANNEL_COUNT; ++ch) MeasurementStore.InputSeries[ch][1] += 0.45f;
  // Pair 21 now spans 0.30 V in this cycle, above the 0.2 V limit.
  MeasurementStore.InputSeries[21][2] = MeasurementStore.InputSeries[20][2];
  MeasurementStore.OffsetSeries[0][0] = 0.1f;
  MeasurementStore.OffsetSeries[9][2] = 0.07f;
  MeasurementStore.OffsetSeries[30][1] = 2.0f;
  vBoard_Self_Test();

  std::vector<std::string> texts;
  for (const auto& box : backend->Boxes) {
    texts.push_back(box.Text);
    EXPECT_EQ(box.Caption, "Самоконтроль платы.");
  }
  // The question, one spread message, two pairs and three channels. Findings are grouped by check
  // and then ordered by pair or channel, not by cycle: channel 9 comes before channel 30 although
  // its fault lies in a later cycle.
  ASSERT_EQ(texts.size(), 7u);
  // Smallest step 0 V, largest 0.6 V: the deviation is 100 %.
  EXPECT_EQ(texts[1],
            "Разброс девиации напряжений между каналами больше 15% (100%) - разброс номинала резисторов "
            "больше 30% - дальнейшая работа с платой невозможна.");
  EXPECT_EQ(texts[2], "Разница между напряжениями каналов неисправна (1В, №4-5).");
  EXPECT_EQ(texts[3], "Разница между напряжениями каналов неисправна (0В, №21-22).");
  EXPECT_EQ(texts[4], "Разброс напряжений в рамках канала больше ±0.0287В (0В, канал 0).");
  EXPECT_EQ(texts[5], "Разброс напряжений в рамках канала больше ±0.0287В (0В, канал 9).");
  EXPECT_EQ(texts[6], "Разброс напряжений в рамках канала больше ±0.0287В (2В, канал 30).");
}

// With every step at 0 the deviation would be 0 / 0, so a fixed warning takes the place of the
// percentage.
TEST_F(SelfTest, NoStepsAtAllGiveOneUnderstandableWarningInsteadOfAPercentage) {
  // A cleared store, and a store where every channel reads the same voltage.
  for (float level : {0.0f, 1.25f}) {
    backend->Boxes.clear();
    MeasurementStore.ReadIndex = 0;
    Ladder(0, 0.0f, level);
    vBoard_Self_Test();
    // The question, the warning and one step message for each of the 31 pairs of neighbouring
    // channels.
    ASSERT_EQ(backend->Boxes.size(), 1u + 1u + 31u) << level;
    const auto& warning = backend->Boxes[1];
    EXPECT_EQ(warning.Text, SELF_TEST_NO_STEPS_WARNING);
    EXPECT_EQ(warning.Icon(), MB_ICONWARNING);
    EXPECT_EQ(warning.Caption, "Самоконтроль платы.");
    EXPECT_EQ(warning.Text.find("nan"), std::string::npos);
    EXPECT_EQ(BoxesStartingWith(kSpreadPrefix).size(), 0u);
    auto steps = BoxesStartingWith(kStepPrefix);
    ASSERT_EQ(steps.size(), 31u);
    EXPECT_EQ(steps[0].Text, "Разница между напряжениями каналов неисправна (0В, №0-1).");
    EXPECT_EQ(steps[30].Text, "Разница между напряжениями каналов неисправна (0В, №30-31).");
  }
}

TEST_F(SelfTest, LeavesTheStoreAsItWas) {
  MeasurementStore.ReadIndex = 3;
  // The data must produce findings, or the comparison of the two runs would prove little. Steps
  // from 0.11 to 0.14 V deviate by 0.03 / 0.25 = 12 %, and channel 6 goes over its limit.
  for (int s = 0; s <= 3; ++s) Ladder(s, 0.11f + 0.01f * s, 0.3f);
  MeasurementStore.OffsetSeries[6][2] = 0.5f;
  MeasurementStore.RunActive = true;
  auto before = std::make_unique<MeasurementStoreData>(MeasurementStore);
  vBoard_Self_Test();
  vBoard_Self_Test();
  // Comparing the bytes of the whole store also catches a write to a field this test doesn't set.
  EXPECT_EQ(std::memcmp(before.get(), &MeasurementStore, sizeof MeasurementStore), 0);
  // Repeating it on the same data reports the same findings.
  size_t half = backend->Boxes.size() / 2;
  // More than the question alone must have been shown in each run.
  ASSERT_GT(half, 1u);
  for (size_t i = 0; i < half; ++i) EXPECT_EQ(backend->Boxes[i].Text, backend->Boxes[half + i].Text);
}

TEST_F(SelfTest, ReadIndexOutsideTheSeriesIsHeldToIt) {
  // One fault sits in the first cycle and one in the last, so the channels reported tell which
  // cycles were judged.
  MeasurementStore.OffsetSeries[8][0] = 0.9f;
  MeasurementStore.OffsetSeries[9][CYCLE_CAPACITY - 1] = 0.9f;
  for (int s = 0; s < CYCLE_CAPACITY; ++s) Ladder(s, 0.15f);
  for (int index : {-5, CYCLE_CAPACITY + 100}) {
    backend->Boxes.clear();
    MeasurementStore.ReadIndex = index;
    vBoard_Self_Test();
    auto channels = BoxesStartingWith(kChannelPrefix);
    // A negative index is held to 0, so cycle 0 is still judged and only channel 8 shows. An index
    // past the end is held to the last cycle, and channel 9 shows as well.
    ASSERT_EQ(channels.size(), index < 0 ? 1u : 2u) << index;
    EXPECT_EQ(channels[0].Text, "Разброс напряжений в рамках канала больше ±0.0287В (1В, канал 8).");
  }
}

}  // namespace
