// Conversion of the fixture's voltages in every input range: codes, volts, saturation.
#include <cmath>

#include "platform/driver/input_ranges.h"
#include "sim_fixture.h"

namespace {

// A range code with its ends in volts. The name becomes the test's suffix, so an underscore stands
// where the decimal point would be.
struct RangeCase {
  const char* Name;
  uint16_t Code;
  double Low;
  double High;
};

const RangeCase kRanges[] = {
    {"Unipolar10", 16, 0.0, 10.0},   {"Unipolar5", 17, 0.0, 5.0},     {"Unipolar2_5", 18, 0.0, 2.5},
    {"Unipolar1_25", 19, 0.0, 1.25}, {"Bipolar10", 4, -10.0, 10.0},   {"Bipolar5", 0, -5.0, 5.0},
    {"Bipolar2_5", 1, -2.5, 2.5},    {"Bipolar1_25", 2, -1.25, 1.25}, {"Bipolar0_625", 3, -0.625, 0.625},
};

class RangeTest : public SimBoardTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, LadderReadsBackWithinHalfAStepAndCodesMatchVolts) {
  const RangeCase& r = GetParam();
  SimScenario s = DefaultSimScenario();
  s.Devices[0].Noise = 0.0;
  // A ladder across the whole range, ends excluded, on uneven points.
  for (int ch = 0; ch < 32; ++ch) s.Devices[0].Volts[ch] = r.Low + (r.High - r.Low) * (ch + 0.37) / 32.0;
  Install(s);
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Config(r.Code), 0);
  ASSERT_EQ(ReadVolts(), 0);
  ASSERT_EQ(ReadCodes(), 0);
  const double step = (r.High - r.Low) / 4095.0;
  for (int ch = 0; ch < 32; ++ch) {
    const double in = s.Devices[0].Volts[ch];
    SCOPED_TRACE(ch);
    EXPECT_LE(std::fabs(volts[ch] - in), step / 2 + 1e-6);
    EXPECT_EQ(codes[ch], std::lround((in - r.Low) / step));
    EXPECT_FLOAT_EQ(volts[ch], static_cast<float>(r.Low + codes[ch] * step));
  }
}

TEST_P(RangeTest, InputsAtAndBeyondTheEndsSaturate) {
  const RangeCase& r = GetParam();
  SimScenario s = DefaultSimScenario();
  s.Devices[0].Noise = 0.0;
  const double span = r.High - r.Low;
  // Far outside, just outside and exactly on each end. A thousandth of the span is about four
  // steps, enough to show a code that wraps round instead of stopping at 0 or 4095.
  const double inputs[6] = {r.Low - 100.0, r.Low - span / 1000,  r.Low,
                            r.High,        r.High + span / 1000, r.High + 100.0};
  const uint16_t expected[6] = {0, 0, 0, 4095, 4095, 4095};
  for (int i = 0; i < 6; ++i) s.Devices[0].Volts[i] = inputs[i];
  Install(s);
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Config(r.Code), 0);
  ASSERT_EQ(ReadCodes(), 0);
  ASSERT_EQ(ReadVolts(), 0);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(codes[i], expected[i]);
    EXPECT_FLOAT_EQ(volts[i], static_cast<float>(expected[i] == 0 ? r.Low : r.High));
  }
}

INSTANTIATE_TEST_SUITE_P(AllNine, RangeTest, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(InputRangeTable, HoldsExactlyTheNineCodesOfTheBoard) {
  for (const RangeCase& r : kRanges) {
    const DriverInputRange* found = FindDriverInputRange(r.Code);
    ASSERT_NE(found, nullptr) << r.Name;
    EXPECT_EQ(found->Low, r.Low);
    EXPECT_EQ(found->High, r.High);
  }
  // The codes form two blocks, 0-4 and 16-19. These values lie just outside them, with the largest
  // 16-bit code added.
  for (uint16_t code : {5, 6, 15, 20, 0xFFFF}) EXPECT_EQ(FindDriverInputRange(code), nullptr) << code;
}

// The simulated board starts in code 0, ±5 V, and can be read at once, unlike the comedi board,
// which refuses with 5104 until it is configured.
TEST_F(SimBoardTest, DefaultBoardReadsTheLadderInFiveVoltBipolarBeforeAnyConfiguration) {
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(ReadVolts(), 0);
  ASSERT_EQ(ReadCodes(), 0);
  for (int ch = 0; ch < 32; ++ch) {
    SCOPED_TRACE(ch);
    const double expected = 0.15 * (ch + 1);
    EXPECT_NEAR(volts[ch], expected, 0.01);  // default noise is 0.5 mV, a step 2.4 mV
    EXPECT_NEAR(codes[ch], (expected + 5.0) / 10.0 * 4095, 5);
  }
  // The top of the ladder, 4.8 V, still lies inside ±5 V.
  EXPECT_LT(codes[31], 4095);
}

TEST_F(SimBoardTest, ConfigurationAppliesPerChannelFromTheStartChannel) {
  board->Device(0).Noise = 0.0;
  ASSERT_EQ(Open(), 0);
  // The arguments are code, number of channels and first channel.
  ASSERT_EQ(Config(19, 4, 8), 0);  // channels 8..11 to 0..1.25 V
  auto ranges = board->ChannelRanges(0);
  for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(ranges[ch], ch >= 8 && ch < 12 ? 19 : 0) << ch;
  // Channel 8 carries 1.35 V: beyond 1.25 V it saturates; channel 7 (1.2 V) is still ±5 V.
  ASSERT_EQ(ReadCodes(), 0);
  EXPECT_EQ(codes[8], 4095);
  // 1.2 V is 6.2 V above the low end: 6.2 / 10 x 4095 = 2538.9, so code 2539.
  EXPECT_EQ(codes[7], std::lround((1.2 + 5.0) / 10.0 * 4095));
}

TEST_F(SimBoardTest, PartialScanFillsFromElementZeroWithTheChannelsAskedFor) {
  board->Device(0).Noise = 0.0;
  ASSERT_EQ(Open(), 0);
  volts.fill(-99.0f);
  // Two channels from channel 30: element 0 holds channel 30 (4.65 V) and element 1 channel 31
  // (4.8 V). Element 2 keeps its fill value, so nothing is written past the count.
  ASSERT_EQ(ReadVolts(2, 30), 0);
  EXPECT_NEAR(volts[0], 0.15 * 31, 0.003);
  EXPECT_NEAR(volts[1], 0.15 * 32, 0.003);
  EXPECT_EQ(volts[2], -99.0f);
}

}  // namespace
