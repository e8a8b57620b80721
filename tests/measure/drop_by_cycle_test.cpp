// The largest drop from one channel to the next, taken one cycle at a time as the read cycle
// stores each scan, against the bulk path the result uses when it judges the stored rows afresh.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "measure/evaluation.h"
#include "store/series_statistics.h"

namespace {

uint32_t Bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

// A ladder whose channel 2 reads 0.2 V below channel 1 at one cycle only, with noise elsewhere:
// the largest drop to channel 2 is that cycle's, whichever path took it.
TEST(DropByCycle, OneCycleAtATimeGivesTheBulkPathsLargestDrop) {
  MeasurementStoreData& store = MeasurementStore;
  std::memset(&store, 0, sizeof store);
  std::mt19937 random(5);
  std::normal_distribution<float> noise(0.0f, 0.0005f);
  const int cycles = 1001;
  for (int i = 0; i < cycles; ++i) {
    float inputs[CHANNEL_COUNT];
    float offsets[CHANNEL_COUNT];
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      inputs[ch] = 0.15f * static_cast<float>(ch + 1) + noise(random);
      if (ch == 2 && i == 617) inputs[ch] = inputs[1] - 0.2f;
      offsets[ch] = 0.0f;
      store.InputSeries[ch][i] = inputs[ch];
      store.OffsetSeries[ch][i] = offsets[ch];
    }
    if (i == 0) vEvaluation_Cache_Reset();
    vEvaluation_Cycle_Stored(i, inputs, offsets);
  }
  ASSERT_EQ(RunTotals.Cycles(), cycles);
  SeriesTotals bulk;
  bulk.Extend(store, cycles);
  for (int ch = 1; ch < CHANNEL_COUNT; ++ch)
    EXPECT_EQ(Bits(RunTotals.Drop_Max(ch)), Bits(bulk.Drop_Max(ch))) << "channel " << ch;
  EXPECT_EQ(RunTotals.Drop_Max(2), store.InputSeries[1][617] - store.InputSeries[2][617]);
  EXPECT_TRUE(bInput_Drop_Beyond(RunTotals.Drop_Max(2), 0.17f));
  EXPECT_FALSE(bInput_Drop_Beyond(RunTotals.Drop_Max(1), 0.17f));
  EXPECT_FALSE(bInput_Drop_Beyond(RunTotals.Drop_Max(3), 0.17f));
}

}  // namespace
