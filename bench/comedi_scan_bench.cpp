// Cost of one scan of all 32 channels through the comedi board over the fake comedilib (so the
// board's own work: one instruction list and 32 conversions, no kernel), beside the same scan of
// the simulated board (noise and conversion) for scale. Counters give the library calls per scan.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "platform/driver/comedi/comedi_board.h"
#include "platform/driver/simulated/simulated_board.h"
#include "support/fake_comedi.h"

namespace {

// Times the scan that ends in volts. The fake is declared before the board, so it outlives the
// board that calls into it.
void ComediVoltageScan(benchmark::State& state) {
  FakeComedi fake;
  fake.Devices[0] = FakeComediDevice{};
  // A different code on each channel, from 0 up to 31 * 128 = 3968.
  for (int ch = 0; ch < 32; ++ch) fake.Devices[0]->Samples[ch] = static_cast<lsampl_t>(ch * 128);
  ComediBoard board(FakeComediCalls(fake));
  int32_t handle = -1;
  std::array<uint16_t, 32> gains{};
  gains.fill(16);
  std::array<float, 32> volts{};
  PT_MAIConfig config{32, 0, gains.data()};
  // The block only points at gains and volts, so both arrays must stay alive through the loop;
  // each scan overwrites the same volts.
  PT_MAIVoltageIn block{32, 0, gains.data(), 0, volts.data()};
  if (board.DeviceOpen(0, &handle) != 0 || board.MAIConfig(handle, &config) != 0) {
    state.SkipWithError("board did not open");
    return;
  }
  // Drops the calls made by opening and configuring, so the counters hold those of the scans
  // alone.
  fake.Calls.clear();
  for (auto _ : state) {
    if (board.MAIVoltageIn(handle, &block) != 0) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(volts.data());
  }
  const double scans = static_cast<double>(state.iterations());
  // Read before DeviceClose, whose own library calls would otherwise be spread over the scans.
  state.counters["calls_per_scan"] = fake.TotalCalls() / scans;
  state.counters["insnlists_per_scan"] = fake.Calls["comedi_do_insnlist"] / scans;
  board.DeviceClose(&handle);
}
BENCHMARK(ComediVoltageScan);

// The same path ending in raw codes: with no volts to work out, the difference from the voltage
// scan shows what that conversion costs.
void ComediCodeScan(benchmark::State& state) {
  FakeComedi fake;
  fake.Devices[0] = FakeComediDevice{};
  ComediBoard board(FakeComediCalls(fake));
  int32_t handle = -1;
  std::array<uint16_t, 32> gains{};
  std::array<uint16_t, 32> codes{};
  PT_MAIConfig config{32, 0, gains.data()};
  // Carries no gain list, unlike the voltage block; the gains reach the board through MAIConfig
  // alone.
  PT_MAIBinaryIn block{32, 0, 0, codes.data()};
  if (board.DeviceOpen(0, &handle) != 0 || board.MAIConfig(handle, &config) != 0) {
    state.SkipWithError("board did not open");
    return;
  }
  fake.Calls.clear();
  for (auto _ : state) {
    if (board.MAIBinaryIn(handle, &block) != 0) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(codes.data());
  }
  state.counters["calls_per_scan"] = fake.TotalCalls() / static_cast<double>(state.iterations());
  board.DeviceClose(&handle);
}
BENCHMARK(ComediCodeScan);

// Uses the same channel count, gains and block as the comedi voltage scan, so the two times
// compare directly. No library lies beneath this board, hence no call counters.
void SimulatedVoltageScan(benchmark::State& state) {
  SimulatedBoard board(DefaultSimScenario());
  int32_t handle = -1;
  std::array<uint16_t, 32> gains{};
  gains.fill(16);
  std::array<float, 32> volts{};
  PT_MAIConfig config{32, 0, gains.data()};
  PT_MAIVoltageIn block{32, 0, gains.data(), 0, volts.data()};
  if (board.DeviceOpen(0, &handle) != 0 || board.MAIConfig(handle, &config) != 0) {
    state.SkipWithError("board did not open");
    return;
  }
  for (auto _ : state) {
    board.MAIVoltageIn(handle, &block);
    benchmark::DoNotOptimize(volts.data());
  }
  board.DeviceClose(&handle);
}
BENCHMARK(SimulatedVoltageScan);

}  // namespace
