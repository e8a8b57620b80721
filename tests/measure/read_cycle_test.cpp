#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "board/discovery.h"
#include "measure/read_cycle.h"
#include "measure_fixture.h"
#include "store/measurement_store.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

int64_t Reference(int64_t counts, int64_t frequency) {
  const __int128 exact = static_cast<__int128>(counts) * 1000000 / frequency;
  if (exact > kMax) return kMax;
  if (exact < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(exact);
}

struct ConversionRow {
  int64_t counts, frequency;
};

class MicrosecondConversion : public ::testing::TestWithParam<ConversionRow> {};

TEST_P(MicrosecondConversion, IsExactOverTheWholeCounterRange) {
  const ConversionRow row = GetParam();
  EXPECT_EQ(llCounts_To_Microseconds(row.counts, row.frequency), Reference(row.counts, row.frequency))
      << row.counts << " / " << row.frequency;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MicrosecondConversion,
    ::testing::Values(
        ConversionRow{0, 1000000000}, ConversionRow{999, 1000000000}, ConversionRow{1000, 1000000000},
        ConversionRow{9223372036854, 1000000000},  // where counts x 1000000 first overflows
        ConversionRow{kMax, 1000000000}, ConversionRow{kMax - 1, 1000000000}, ConversionRow{kMax, 3579545},
        ConversionRow{kMax - 12345, 3579545}, ConversionRow{kMax, 10000000},
        ConversionRow{kMax / 3, 2999999999}, ConversionRow{kMax, kMax}, ConversionRow{kMax - 1, kMax},
        ConversionRow{kMax / 2, 1000000}, ConversionRow{-1000001, 1000000000},
        ConversionRow{kMax, 1},  // beyond the result's range: saturated
        // Either side of where 64-bit arithmetic stops being enough
        ConversionRow{9223372036852, 1}, ConversionRow{9223372036853, 1}, ConversionRow{9223372036854, 1},
        ConversionRow{9223372036855, 1}, ConversionRow{-9223372036853, 1}, ConversionRow{-9223372036854, 1},
        ConversionRow{-kMax, 1}, ConversionRow{kMax, 9223372036854}, ConversionRow{kMax - 1, 9223372036855},
        ConversionRow{-kMax, 9223372036854}));

struct ThresholdRow {
  int64_t microseconds, frequency;
};

class WaitThreshold : public ::testing::TestWithParam<ThresholdRow> {};

// The wait compares counts with this threshold instead of converting each reading: it must be
// the first difference whose conversion reaches the duration.
TEST_P(WaitThreshold, IsTheFirstDifferenceThatConvertsToTheDuration) {
  const ThresholdRow row = GetParam();
  const int64_t counts = llMicroseconds_To_Counts_Up(row.microseconds, row.frequency);
  EXPECT_GE(llCounts_To_Microseconds(counts, row.frequency), row.microseconds) << counts;
  EXPECT_LT(llCounts_To_Microseconds(counts - 1, row.frequency), row.microseconds) << counts;
}

INSTANTIATE_TEST_SUITE_P(Table, WaitThreshold,
                         ::testing::Values(ThresholdRow{1, 1000000000}, ThresholdRow{10, 1000000000},
                                           ThresholdRow{333333, 1000000000},
                                           ThresholdRow{1000000, 1000000000}, ThresholdRow{1, 3579545},
                                           ThresholdRow{7, 3579545}, ThresholdRow{999999, 3579545},
                                           ThresholdRow{1, 1000000}, ThresholdRow{10, 1000000},
                                           ThresholdRow{1, 999999}, ThresholdRow{3, 10000000},
                                           ThresholdRow{1, 1}, ThresholdRow{5, 7},
                                           ThresholdRow{1000000, kMax / 2000000}));

TEST(MicrosecondClock, NoDurationIsNoThreshold) {
  EXPECT_EQ(llMicroseconds_To_Counts_Up(0, 1000000000), 0);
  EXPECT_EQ(llMicroseconds_To_Counts_Up(-5, 1000000000), 0);
  EXPECT_EQ(llMicroseconds_To_Counts_Up(5, 0), 0);
  EXPECT_EQ(llMicroseconds_To_Counts_Up(kMax, kMax), kMax);  // beyond the counter: never reached early
}

TEST(MicrosecondClock, NowIsExactNearTheCounterLimit) {
  VirtualClock clock(1000000000, 0);
  SetPerformanceClock(&clock);
  clock.Set(kMax - 7);
  EXPECT_EQ(llTime_Now_Microseconds(), (kMax - 7) / 1000);
  clock.Set(123456789012345);
  EXPECT_EQ(llTime_Now_Microseconds(), 123456789012);
  SetPerformanceClock(nullptr);
}

TEST(MicrosecondClock, WaitSpinsUntilTheDurationHasPassed) {
  VirtualClock clock(1000000000, 250);  // a quarter microsecond per query
  SetPerformanceClock(&clock);
  clock.Set(kMax - 2000000000);  // far into the counter: the product would overflow
  const int64_t start = clock.Now();
  vTime_Wait_Microseconds(1000);
  EXPECT_GE(clock.Now() - start, 1000000);
  EXPECT_LE(clock.Now() - start, 1000000 + 2 * 250);
  SetPerformanceClock(nullptr);
}

class ReadCycle : public MeasureFixture {
 protected:
  void SetUp() override {
    MeasureFixture::SetUp();
    Board->Device(0).Noise = 0;
    vBoard_Open_Close(true);
    MeasurementStore.RunActive = true;
    MeasurementStore.SampleRateHz = 100000;
    MeasurementStore.ReadIndex = 0;
    Beeps.clear();
  }
};

TEST_F(ReadCycle, StoresTheScanAtReadIndex) {
  MeasurementStore.ReadIndex = 5;
  MeasurementStore.AccountVoltages[3] = 1.0f;
  vRead_Cycle();
  const float volts = MeasurementStore.LastVoltages[3];
  EXPECT_NEAR(volts, 0.6, 0.003);  // channel 3 carries 0.6 V
  EXPECT_EQ(MeasurementStore.InputSeries[3][5], volts);
  EXPECT_EQ(MeasurementStore.CodeSeries[3][5], static_cast<float>(MeasurementStore.LastCodes[3]));
  EXPECT_EQ(MeasurementStore.OffsetSeries[3][5], static_cast<float>(1.0 - static_cast<double>(volts)));
  EXPECT_EQ(MeasurementStore.InputSeries[3][4], 0.0f);
  EXPECT_EQ(MeasurementStore.InputSeries[3][6], 0.0f);
  EXPECT_EQ(Label("Label_Inputs_Channel", 3).Caption(), FloatToStr(volts));
  EXPECT_EQ(Calls, 1);
}

// The arrays still hold the scan before: it is no reading of this cycle. The run ends as the
// stop button ends it, with the cycle before as the last one stored.
TEST_F(ReadCycle, FailedScanStoresNothingAndEndsTheRun) {
  MeasurementStore.LastVoltages[0] = 2.5f;
  MeasurementStore.LastCodes[0] = 777;
  Frequency().SetTag(100000);  // the rate the run was started with
  Board->Device(0).VoltageStatus = 31;
  MeasurementStore.ReadIndex = 2;
  vRead_Cycle();
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_TRUE(Backend->Boxes[0].Text.starts_with("Драйвер: ошибка функции DRV_MAIVoltageIn"));
  EXPECT_EQ(MeasurementStore.InputSeries[0][2], 0.0f);
  EXPECT_EQ(MeasurementStore.CodeSeries[0][2], 0.0f);
  EXPECT_EQ(MeasurementStore.ReadIndex, 1);
  EXPECT_TRUE(MeasurementStore.StopRequested);
  EXPECT_FALSE(MeasurementStore.RunActive);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_EQ(BeepsOf(2000, 500), 1);
}

TEST_F(ReadCycle, FastCycleWaitsOutItsPeriod) {
  MeasurementStore.SampleRateHz = 1000;  // 1000 us
  const int64_t start = Clock.Now();
  vRead_Cycle();
  const int64_t took = Clock.Now() - start;
  EXPECT_GE(took, 1000 * 1000);
  EXPECT_LE(took, 1010 * 1000);
  EXPECT_EQ(Frequency().Text(), "100000");
}

// The period is counted from the cycle's start on the counter itself: neither the truncation of
// the two readings to whole microseconds nor the steps after the second one lengthen the cycle.
// A cycle of 2.5 us that starts 0.6 us into a microsecond reads as 3 us; waiting 7 us from
// there would end it at 9.5 us or, with the steps after, later than 10.
TEST_F(ReadCycle, FastCycleEndsOnePeriodAfterItsStartWhateverTheReadingsRoundedTo) {
  for (const int64_t work_ns : {2500, 2999, 3000, 9999}) {
    for (const int64_t phase_ns : {0, 1, 600, 999}) {
      Clock.SetStep(0);
      Clock.Set(1000000000 + phase_ns);
      During[Calls + 1] = [this, work_ns] {
        Clock.Advance(work_ns);
        Clock.SetStep(7);  // every later reading moves the clock on a little
      };
      const int64_t start = Clock.Now();
      vRead_Cycle();
      EXPECT_GE(Clock.Now() - start, 10000) << work_ns << " ns of work at phase " << phase_ns;
      EXPECT_LE(Clock.Now() - start, 10000 + 2 * 7) << work_ns << " ns of work at phase " << phase_ns;
      EXPECT_EQ(Frequency().Text(), "100000");
    }
  }
}

TEST_F(ReadCycle, OneHertzWaitsAboutASecond) {
  MeasurementStore.SampleRateHz = 1;
  Clock.SetStep(1000000);  // 1 ms per query
  const int64_t start = Clock.Now();
  vRead_Cycle();
  EXPECT_GE(Clock.Now() - start, 1000000000);
  EXPECT_LE(Clock.Now() - start, 1005000000);
}

TEST_F(ReadCycle, OverlongCycleShowsTheAchievedRateAndKeepsTheRequestedOne) {
  Clock.SetStep(0);
  During[1] = [this] { Clock.Elapse(250); };
  vRead_Cycle();
  EXPECT_EQ(Frequency().Text(), "4000");
  EXPECT_EQ(MeasurementStore.SampleRateHz, 100000);

  // The next overlong cycle shows its own rate; one on time leaves the text alone.
  During[2] = [this] { Clock.Elapse(400); };
  vRead_Cycle();
  EXPECT_EQ(Frequency().Text(), "2500");
  Clock.SetStep(1000);
  vRead_Cycle();
  EXPECT_EQ(Frequency().Text(), "2500");
}

// 1000000 / 1500000 is 0, a rate the frequency edit refuses: it keeps its last accepted text.
TEST_F(ReadCycle, CycleLongerThanASecondShowsARateOfZeroThatTheEditRefuses) {
  Clock.SetStep(0);
  During[1] = [this] { Clock.Elapse(1500000); };
  std::vector<std::string> texts;
  Frequency().OnChange = [&texts, this](TObject*) { texts.push_back(Frequency().Text()); };
  vRead_Cycle();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "0");
}

// Only the low 32 bits of the two times count: a cycle of 2^32 + 250 us passes for 250 us,
// and one of 2^32 - 300 us gives a negative 32-bit difference that is made positive.
TEST_F(ReadCycle, ElapsedTimeIsTheLow32BitDifferenceMadePositive) {
  Clock.SetStep(0);
  Clock.Set((int64_t{1} << 32) * 1000 * 5 - 100 * 1000);  // 100 us before a wrap of the low 32 bits
  During[1] = [this] { Clock.Elapse((int64_t{1} << 32) + 250); };
  vRead_Cycle();
  EXPECT_EQ(Frequency().Text(), "4000");
  During[2] = [this] { Clock.Elapse((int64_t{1} << 32) - 300); };
  vRead_Cycle();
  EXPECT_EQ(Frequency().Text(), "3333");
}

TEST_F(ReadCycle, StopRequestedDuringTheCycleLeavesTheRateUntouched) {
  Clock.SetStep(0);
  During[1] = [this] {
    Clock.Elapse(250);
    MeasurementStore.StopRequested = true;
  };
  vRead_Cycle();
  EXPECT_EQ(Frequency().Text(), "100000");
}

TEST_F(ReadCycle, StopRequestedBeforeSkipsTheRefreshButStillProcessesMessages) {
  MeasurementStore.StopRequested = true;
  const std::string before = Label("Label_Inputs_Channel", 0).Caption();
  vRead_Cycle();
  EXPECT_EQ(Label("Label_Inputs_Channel", 0).Caption(), before);
  EXPECT_EQ(Calls, 1);
}

TEST_F(ReadCycle, BackgroundModeNeitherRefreshesNorProcessesMessages) {
  Get<TCheckBox>("CheckBox_Settings_BackGround").SetChecked(true);
  ASSERT_TRUE(MeasurementStore.BackgroundMode);
  const std::string before = Label("Label_Inputs_Channel", 0).Caption();
  vRead_Cycle();
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Label("Label_Inputs_Channel", 0).Caption(), before);
  EXPECT_NE(MeasurementStore.InputSeries[0][0], 0.0f);
}

}  // namespace
