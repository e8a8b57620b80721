// Per-channel accumulators over stored cycles of the series: what the grid and the run's result
// show as averages, spreads and extremes, and the largest drop from one channel to the next.
#pragma once

#include <limits>

#include "store/measurement_store.h"

// The accumulators of one channel over a span of its stored cycles, formed in cycle order with
// every step rounded to single precision.
struct ChannelStatistics {
  float input_sum = 0.0f;
  float offset_max = -2147483648.0f;
  float offset_min = 2147483648.0f;
  float offset_sum = 0.0f;
  float input_min = std::numeric_limits<float>::infinity();
  float input_max = -std::numeric_limits<float>::infinity();
};

// s extended by cycles from to to-1 of channel ch of the store, one after another.
ChannelStatistics Statistics_Added(const MeasurementStoreData& store, ChannelStatistics s, int ch, int from,
                                   int to);

// Four channels side by side, one in each lane of a vector.
constexpr int LANE_COUNT = 4;
typedef float Lanes __attribute__((vector_size(LANE_COUNT * sizeof(float))));
struct LaneStatistics {
  Lanes input_sum, offset_max, offset_min, offset_sum, input_min, input_max;
};

// Every channel's accumulators over a span of stored cycles, and each channel's largest drop
// from the channel before (the reading of channel ch-1 less that of ch, at the same cycle).
// The accumulators hold the same bits as Statistics_Added channel by channel: each lane takes
// its channel's cycles in order, four channels at once.
class SeriesTotals {
 public:
  SeriesTotals() { Reset(); }
  void Reset(int first = 0);

  int First() const { return first_; }
  int Cycles() const { return cycles_; }  // cycles First to First+Cycles-1 are in
  ChannelStatistics Channel(int ch) const;
  float Drop_Max(int ch) const;  // for ch 1 to 31; minus infinity while no cycle is in

  // Every channel's sum of readings, and its sums of readings and of offsets divided by n.
  struct Averages {
    float input_sum[CHANNEL_COUNT];
    float input[CHANNEL_COUNT];
    float offset[CHANNEL_COUNT];
  };
  Averages Averages_Over(int n) const;

  // Takes in the cycles up to n-1 that are not in yet.
  void Extend(const MeasurementStoreData& store, int n);
  // Takes in the one cycle after the last one in, given as its channels' readings and offsets.
  void Extend_By_One(const float (&inputs)[CHANNEL_COUNT], const float (&offsets)[CHANNEL_COUNT]);

 private:
  int first_ = 0;
  int cycles_ = 0;
  LaneStatistics lanes_[CHANNEL_COUNT / LANE_COUNT];
  Lanes drop_max_[CHANNEL_COUNT / LANE_COUNT];
};

// The totals of the series from cycle 0, kept up as the read cycle stores each scan and the
// grid is refreshed: whatever rewrites the series otherwise resets them.
extern SeriesTotals RunTotals;
