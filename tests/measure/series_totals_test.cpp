// The totals taken four channels side by side, in bulk or one cycle at a time, against each
// channel summed on its own cycle after cycle: the same bits for every accumulator, and the
// largest drop judged as every single drop would be.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "store/series_statistics.h"
#include "tolerance/tolerance_rules.h"

namespace {

MeasurementStoreData& S = MeasurementStore;

// Readings a careless reordering gets wrong: huge next to tiny, signed zeros, infinities, NaN.
float Reading(std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 199);
  std::uniform_real_distribution<float> volts(-10.0f, 10.0f);
  switch (kind(random)) {
    case 0:
      return std::numeric_limits<float>::quiet_NaN();
    case 1:
      return std::numeric_limits<float>::infinity();
    case 2:
      return -std::numeric_limits<float>::infinity();
    case 3:
      return -0.0f;
    case 4:
      return 0.0f;
    case 5:
      return 3e7f;
    case 6:
      return 1e-30f;
    default:
      return volts(random);
  }
}

void Fill(unsigned seed, int cycles) {
  std::mt19937 random(seed);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    for (int i = 0; i < cycles; ++i) {
      S.InputSeries[ch][i] = Reading(random);
      S.OffsetSeries[ch][i] = std::fabs(Reading(random));
    }
  }
}

uint32_t Bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

// Channel ch of the totals against Statistics_Added over the same cycles.
void ExpectChannelsStraight(const SeriesTotals& totals, int from, int to, const std::string& where) {
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const ChannelStatistics straight = Statistics_Added(S, ChannelStatistics(), ch, from, to);
    const ChannelStatistics side = totals.Channel(ch);
    const std::string at = where + " channel " + std::to_string(ch);
    EXPECT_EQ(Bits(side.input_sum), Bits(straight.input_sum)) << at;
    EXPECT_EQ(Bits(side.input_min), Bits(straight.input_min)) << at;
    EXPECT_EQ(Bits(side.input_max), Bits(straight.input_max)) << at;
    EXPECT_EQ(Bits(side.offset_sum), Bits(straight.offset_sum)) << at;
    EXPECT_EQ(Bits(side.offset_min), Bits(straight.offset_min)) << at;
    EXPECT_EQ(Bits(side.offset_max), Bits(straight.offset_max)) << at;
  }
}

// The largest drop against each drop judged on its own, at tolerances around the drops there are.
void ExpectDropsJudgedAlike(const SeriesTotals& totals, int from, int to, const std::string& where) {
  for (int ch = 1; ch < CHANNEL_COUNT; ++ch) {
    for (const float tolerance : {-1e30f, -1.0f, 0.0f, 0.5f, 5.0f, 19.9f, 1e30f}) {
      bool any = false;
      for (int i = from; i < to; ++i)
        any = any || bInput_Drop_Broken(S.InputSeries[ch - 1][i], S.InputSeries[ch][i], tolerance);
      EXPECT_EQ(bInput_Drop_Beyond(totals.Drop_Max(ch), tolerance), any)
          << where << " channel " << ch << " tolerance " << tolerance;
    }
  }
}

struct Span {
  int From, To;
};

// Spans that start and end off the four-cycle steps, empty ones, and the whole series.
const Span SPANS[] = {{0, 0}, {0, 1},  {0, 3},    {0, 4}, {0, 5},
                      {1, 2}, {3, 10}, {2, 1003}, {7, 7}, {0, CYCLE_CAPACITY}};

TEST(SeriesTotals, BulkTotalsHoldEachChannelsStraightSumsOverAnySpan) {
  Fill(20261216, CYCLE_CAPACITY);
  for (const Span& span : SPANS) {
    SeriesTotals totals;
    totals.Reset(span.From);
    totals.Extend(S, span.To);
    const std::string where = "cycles " + std::to_string(span.From) + " to " + std::to_string(span.To);
    EXPECT_EQ(totals.Cycles(), std::max(0, span.To - span.From)) << where;
    ExpectChannelsStraight(totals, span.From, span.To, where);
    ExpectDropsJudgedAlike(totals, span.From, span.To, where);
  }
}

// A run takes its cycles in one at a time, and the grid may extend the totals in bulk between.
TEST(SeriesTotals, CyclesTakenOneAtATimeAndInBulkAgreeWithTheStraightSums) {
  const int cycles = 2051;
  Fill(7, cycles);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> bulk(0, 9);
  SeriesTotals totals;
  int n = 0;
  while (n < cycles) {
    if (bulk(random) == 0) {
      n = std::min(cycles, n + 1 + bulk(random) * 37);
      totals.Extend(S, n);
    } else {
      float inputs[CHANNEL_COUNT];
      float offsets[CHANNEL_COUNT];
      for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        inputs[ch] = S.InputSeries[ch][n];
        offsets[ch] = S.OffsetSeries[ch][n];
      }
      totals.Extend_By_One(inputs, offsets);
      ++n;
    }
    ASSERT_EQ(totals.Cycles(), n);
  }
  ExpectChannelsStraight(totals, 0, cycles, "mixed");
  ExpectDropsJudgedAlike(totals, 0, cycles, "mixed");
}

TEST(SeriesTotals, NothingIsTakenPastTheStoreOrBackwards) {
  Fill(3, CYCLE_CAPACITY);
  SeriesTotals totals;
  totals.Extend(S, CYCLE_CAPACITY + 100);
  EXPECT_EQ(totals.Cycles(), CYCLE_CAPACITY);
  const float inputs[CHANNEL_COUNT] = {};
  totals.Extend_By_One(inputs, inputs);
  EXPECT_EQ(totals.Cycles(), CYCLE_CAPACITY);
  totals.Extend(S, 10);
  EXPECT_EQ(totals.Cycles(), CYCLE_CAPACITY);
  ExpectChannelsStraight(totals, 0, CYCLE_CAPACITY, "whole store");
}

}  // namespace
