#include "platform/os/performance_counter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(PerformanceCounterTest, RealClockCountsNanosecondsAndElapseSpinsThatLong) {
  SetPerformanceClock(nullptr);
  int64_t frequency = 0;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 1000000000);

  int64_t before = 0, after = 0;
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  CurrentPerformanceClock().Elapse(3000);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  EXPECT_GE(after - before, 3000000);
  EXPECT_LT(after - before, 1000000000);  // a spin, not a stall
}

// A board's read: its time holds the work done in it, so work inside does not add to it. Both
// checks hold however loaded the machine is: a busy machine only makes the spins end later,
// and the time after the work can reach the whole time of the read only if the clock waited it
// out again after the work.
TEST(PerformanceCounterTest, RealClockCountsTheWorkIntoTheTimeItLetsPass) {
  SetPerformanceClock(nullptr);
  PerformanceClock& clock = CurrentPerformanceClock();
  struct Case {
    int64_t Time, Work;  // microseconds
  };
  for (const Case c : {Case{300000, 100000}, Case{200000, 250000}}) {
    int works = 0;
    int64_t before = 0, work_end = 0, after = 0;
    QueryPerformanceCounter(&before);
    clock.ElapseOver(c.Time, [&] {
      ++works;
      clock.Elapse(c.Work);
      QueryPerformanceCounter(&work_end);
    });
    QueryPerformanceCounter(&after);
    EXPECT_EQ(works, 1);
    EXPECT_GE(after - before, std::max(c.Time, c.Work) * 1000) << "at least the read's time and the work's";
    // A shorter work leaves the rest of the time; a longer one leaves none of it.
    EXPECT_LT(after - work_end, c.Time * 1000)
        << "the time again after the work: " << c.Time << " " << c.Work;
  }
}

TEST(PerformanceCounterTest, VirtualClockLetsTheWholeTimePassAfterTheWork) {
  VirtualClock clock(1000000000, 0);
  int64_t during = -1;
  clock.ElapseOver(320, [&] {
    clock.Advance(5000);
    during = clock.Now();
  });
  EXPECT_EQ(during, 5000);
  EXPECT_EQ(clock.Now(), 5000 + 320000);
}

TEST(PerformanceCounterTest, NoPlaceForTheResultFails) {
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
  EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST(PerformanceCounterTest, InstalledVirtualClockAnswersTheQueries) {
  VirtualClock clock(3579545, 10);
  clock.Set(1000);
  SetPerformanceClock(&clock);
  int64_t frequency = 0, first = 0, second = 0;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&first);
  QueryPerformanceCounter(&second);
  SetPerformanceClock(nullptr);

  EXPECT_EQ(frequency, 3579545);
  EXPECT_EQ(first, 1000);  // the present count, then the step
  EXPECT_EQ(second, 1010);
  EXPECT_EQ(clock.Now(), 1020);
  EXPECT_EQ(clock.Queries(), 2);
  EXPECT_NE(&CurrentPerformanceClock(), static_cast<PerformanceClock*>(&clock));
}

struct ElapseCase {
  const char* name;
  int64_t frequency;
  int64_t microseconds;
  int64_t counts;
};

class VirtualElapse : public ::testing::TestWithParam<ElapseCase> {};

TEST_P(VirtualElapse, MovesByTheCountsOfThatTimeWithoutQuerying) {
  const ElapseCase& c = GetParam();
  VirtualClock clock(c.frequency, 5);
  clock.Set(7);
  clock.Elapse(c.microseconds);
  EXPECT_EQ(clock.Now(), 7 + c.counts);
  EXPECT_EQ(clock.Queries(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualElapse,
    ::testing::Values(ElapseCase{"Nanoseconds", 1000000000, 1500, 1500000},
                      ElapseCase{"OddFrequencyWholeSecond", 3579545, 1000000, 3579545},
                      ElapseCase{"OddFrequencyPart", 3579545, 10, 35},  // 35.79545 counts, cut down
                      ElapseCase{"ThreeHoursNoOverflow", 1000000000, 10800000000, 10800000000000},
                      ElapseCase{"Zero", 1000000000, 0, 0},
                      ElapseCase{"NegativeDoesNothing", 1000000000, -5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualClockTest, AdvanceSetAndStepMoveIt) {
  VirtualClock clock;
  EXPECT_EQ(clock.Counter(), 0);
  clock.Advance(250);
  EXPECT_EQ(clock.Counter(), 250);
  clock.SetStep(100);
  EXPECT_EQ(clock.Counter(), 250);
  EXPECT_EQ(clock.Counter(), 350);
  clock.Set(5);
  EXPECT_EQ(clock.Counter(), 5);
  EXPECT_EQ(clock.Queries(), 5);
}

}  // namespace
