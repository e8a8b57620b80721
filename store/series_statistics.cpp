#include "store/series_statistics.h"

#include <cstring>

#include "tolerance/tolerance_rules.h"

namespace {

// One step of a channel's accumulators, for one channel (float) or four side by side (Lanes):
// the rule is written once so that both give the same bits.
template <class Statistics, class T>
inline void vStatistics_Step(Statistics& s, T input, T offset) {
  s.input_sum += input;
  s.input_min = input < s.input_min ? input : s.input_min;
  s.input_max = input > s.input_max ? input : s.input_max;
  s.offset_max = offset > s.offset_max ? offset : s.offset_max;
  s.offset_min = offset < s.offset_min ? offset : s.offset_min;
  s.offset_sum += offset;
}

template <class T>
inline void vMax_Step(T& max, T value) {
  max = value > max ? value : max;
}

template <class T>
inline void vDrop_Step(T& drop_max, T previous_input, T input) {
  vMax_Step(drop_max, Input_Drop(previous_input, input));
}

typedef int LaneIndexes __attribute__((vector_size(LANE_COUNT * sizeof(int))));
constexpr int BLOCK_COUNT = CHANNEL_COUNT / LANE_COUNT;
static_assert(CHANNEL_COUNT % LANE_COUNT == 0);

Lanes Lanes_All(float value) {
  return Lanes{value, value, value, value};
}

Lanes Lanes_Load(const float* values) {
  Lanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

// Four channels' rows of four cycles in, four cycles of four channels out.
inline void vLanes_Transpose(Lanes& row0, Lanes& row1, Lanes& row2, Lanes& row3) {
  const Lanes low01 = __builtin_shuffle(row0, row1, LaneIndexes{0, 4, 1, 5});
  const Lanes high01 = __builtin_shuffle(row0, row1, LaneIndexes{2, 6, 3, 7});
  const Lanes low23 = __builtin_shuffle(row2, row3, LaneIndexes{0, 4, 1, 5});
  const Lanes high23 = __builtin_shuffle(row2, row3, LaneIndexes{2, 6, 3, 7});
  row0 = __builtin_shuffle(low01, low23, LaneIndexes{0, 1, 4, 5});
  row1 = __builtin_shuffle(low01, low23, LaneIndexes{2, 3, 6, 7});
  row2 = __builtin_shuffle(high01, high23, LaneIndexes{0, 1, 4, 5});
  row3 = __builtin_shuffle(high01, high23, LaneIndexes{2, 3, 6, 7});
}

// Four cycles of the four channels of a block, one cycle a vector.
struct FourCycles {
  Lanes cycle0, cycle1, cycle2, cycle3;
};

inline FourCycles Four_Cycles_Load(const float (&series)[CHANNEL_COUNT][CYCLE_CAPACITY], int block, int i) {
  const int first = block * LANE_COUNT;
  FourCycles four{Lanes_Load(&series[first][i]), Lanes_Load(&series[first + 1][i]),
                  Lanes_Load(&series[first + 2][i]), Lanes_Load(&series[first + 3][i])};
  vLanes_Transpose(four.cycle0, four.cycle1, four.cycle2, four.cycle3);
  return four;
}

ChannelStatistics Lane_Statistics(const LaneStatistics& lanes, int lane) {
  ChannelStatistics s;
  s.input_sum = lanes.input_sum[lane];
  s.offset_max = lanes.offset_max[lane];
  s.offset_min = lanes.offset_min[lane];
  s.offset_sum = lanes.offset_sum[lane];
  s.input_min = lanes.input_min[lane];
  s.input_max = lanes.input_max[lane];
  return s;
}

void vLane_Statistics_Set(LaneStatistics& lanes, int lane, const ChannelStatistics& s) {
  lanes.input_sum[lane] = s.input_sum;
  lanes.offset_max[lane] = s.offset_max;
  lanes.offset_min[lane] = s.offset_min;
  lanes.offset_sum[lane] = s.offset_sum;
  lanes.input_min[lane] = s.input_min;
  lanes.input_max[lane] = s.input_max;
}

// Cycles from to to-1 of one block's channels: four cycles a turn while four are left, the
// rest one by one.
void vBlock_Extend(const MeasurementStoreData& store, LaneStatistics& lanes, int block, int from, int to) {
  int i = from;
  for (; i + LANE_COUNT <= to; i += LANE_COUNT) {
    const FourCycles inputs = Four_Cycles_Load(store.InputSeries, block, i);
    const FourCycles offsets = Four_Cycles_Load(store.OffsetSeries, block, i);
    vStatistics_Step(lanes, inputs.cycle0, offsets.cycle0);
    vStatistics_Step(lanes, inputs.cycle1, offsets.cycle1);
    vStatistics_Step(lanes, inputs.cycle2, offsets.cycle2);
    vStatistics_Step(lanes, inputs.cycle3, offsets.cycle3);
  }
  if (i == to) return;
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    const int ch = block * LANE_COUNT + lane;
    vLane_Statistics_Set(lanes, lane, Statistics_Added(store, Lane_Statistics(lanes, lane), ch, i, to));
  }
}

// The largest drop to channel ch from the one before over cycles from to to-1, taken into
// drop_max: four cycles a turn along the two rows.
void vDrop_Extend(const MeasurementStoreData& store, float& drop_max, int ch, int from, int to) {
  const float* previous = store.InputSeries[ch - 1];
  const float* inputs = store.InputSeries[ch];
  Lanes lanes = Lanes_All(drop_max);
  int i = from;
  for (; i + LANE_COUNT <= to; i += LANE_COUNT)
    vDrop_Step(lanes, Lanes_Load(previous + i), Lanes_Load(inputs + i));
  for (int lane = 0; lane < LANE_COUNT; ++lane) vMax_Step(drop_max, static_cast<float>(lanes[lane]));
  for (; i < to; ++i) vDrop_Step(drop_max, previous[i], inputs[i]);
}

}  // namespace

ChannelStatistics Statistics_Added(const MeasurementStoreData& store, ChannelStatistics s, int ch, int from,
                                   int to) {
  const float* inputs = store.InputSeries[ch];
  const float* offsets = store.OffsetSeries[ch];
  for (int i = from; i < to; ++i) vStatistics_Step(s, inputs[i], offsets[i]);
  return s;
}

void SeriesTotals::Reset(int first) {
  first_ = first;
  cycles_ = 0;
  const ChannelStatistics empty;
  for (LaneStatistics& lanes : lanes_) {
    lanes.input_sum = Lanes_All(empty.input_sum);
    lanes.offset_max = Lanes_All(empty.offset_max);
    lanes.offset_min = Lanes_All(empty.offset_min);
    lanes.offset_sum = Lanes_All(empty.offset_sum);
    lanes.input_min = Lanes_All(empty.input_min);
    lanes.input_max = Lanes_All(empty.input_max);
  }
  for (Lanes& drop : drop_max_) drop = Lanes_All(-std::numeric_limits<float>::infinity());
}

ChannelStatistics SeriesTotals::Channel(int ch) const {
  return Lane_Statistics(lanes_[ch / LANE_COUNT], ch % LANE_COUNT);
}

SeriesTotals::Averages SeriesTotals::Averages_Over(int n) const {
  Averages averages;
  const Lanes count = Lanes_All(static_cast<float>(n));
  for (int block = 0; block < BLOCK_COUNT; ++block) {
    const LaneStatistics& lanes = lanes_[block];
    const int first = block * LANE_COUNT;
    const Lanes input = lanes.input_sum / count;
    const Lanes offset = lanes.offset_sum / count;
    std::memcpy(&averages.input_sum[first], &lanes.input_sum, sizeof(Lanes));
    std::memcpy(&averages.input[first], &input, sizeof(Lanes));
    std::memcpy(&averages.offset[first], &offset, sizeof(Lanes));
  }
  return averages;
}

float SeriesTotals::Drop_Max(int ch) const {
  return drop_max_[ch / LANE_COUNT][ch % LANE_COUNT];
}

void SeriesTotals::Extend(const MeasurementStoreData& store, int n) {
  const int from = first_ + cycles_;
  if (n > CYCLE_CAPACITY) n = CYCLE_CAPACITY;
  if (n <= from) return;
  for (int block = 0; block < BLOCK_COUNT; ++block) {
    vBlock_Extend(store, lanes_[block], block, from, n);
    // The drops of the block's channels right after their rows were read, while at hand.
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
      const int ch = block * LANE_COUNT + lane;
      if (ch == 0) continue;
      float drop_max = drop_max_[block][lane];
      vDrop_Extend(store, drop_max, ch, from, n);
      drop_max_[block][lane] = drop_max;
    }
  }
  cycles_ = n - first_;
}

void SeriesTotals::Extend_By_One(const float (&inputs)[CHANNEL_COUNT],
                                 const float (&offsets)[CHANNEL_COUNT]) {
  if (first_ + cycles_ >= CYCLE_CAPACITY) return;
  for (int block = 0; block < BLOCK_COUNT; ++block) {
    const int first = block * LANE_COUNT;
    const Lanes block_inputs = Lanes_Load(&inputs[first]);
    vStatistics_Step(lanes_[block], block_inputs, Lanes_Load(&offsets[first]));
    // Channel 0 has none before it: its lane drops by nothing.
    const Lanes previous = first == 0 ? __builtin_shuffle(block_inputs, LaneIndexes{0, 0, 1, 2})
                                      : Lanes_Load(&inputs[first - 1]);
    vDrop_Step(drop_max_[block], previous, block_inputs);
  }
  ++cycles_;
}

SeriesTotals RunTotals;
