// All readings of the current run, the per-channel values, the run flags and the tolerances.
// One static record, plain data, read and written directly on the window's thread.
#pragma once

#include <cstdint>

constexpr int CHANNEL_COUNT = 32;
constexpr int CYCLE_CAPACITY = 32000;

struct MeasurementStoreData {
  // [channel][cycle]; the cycles of one channel are contiguous.
  float InputSeries[CHANNEL_COUNT][CYCLE_CAPACITY];
  float CodeSeries[CHANNEL_COUNT][CYCLE_CAPACITY];
  float OffsetSeries[CHANNEL_COUNT][CYCLE_CAPACITY];

  float AccountVoltages[CHANNEL_COUNT];
  float LastVoltages[CHANNEL_COUNT];
  uint16_t LastCodes[CHANNEL_COUNT];
  uint16_t GainCodes[CHANNEL_COUNT];
  float MultiplierAverages[CHANNEL_COUNT];

  int32_t ReadIndex;
  bool RunActive;
  bool BackgroundMode;
  bool OffsetZeroMode;
  bool StopRequested;
  int32_t SampleRateHz;

  float ToleranceOffsetAccounts;
  float ToleranceDeltaAverages;
  float ToleranceDeltas;
  float ToleranceInputs;
};

// Zero-initialised static storage: every field is 0 / false at program start.
extern MeasurementStoreData MeasurementStore;
