// Cost of one paced read cycle on the real window with the simulated board open: in background
// mode (scan and store only) and with the grid refresh, whose evaluation walks every stored cycle.
// A virtual clock moves 10 us per query, exactly the period of 100000 Hz, so the cycle neither
// waits nor lowers the shown rate: what is measured is the cycle's own work.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "board/discovery.h"
#include "measure/read_cycle.h"
#include "measure/run_control.h"
#include "platform/driver/simulated/simulated_board.h"
#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"
#include "platform/os/beep.h"
#include "platform/os/performance_counter.h"
#include "platform/os/processes.h"
#include "store/measurement_store.h"
#include "support/simulated_board_install.h"
#include "util/main_window_controls.h"

namespace {

constexpr int32_t RATE_HZ = 100000;
constexpr int64_t COUNTS_PER_QUERY = 10000;  // 10 us at 1 GHz

class NoProcesses : public ProcessServices {
 public:
  std::vector<ProcessEntry> Snapshot() override { return {}; }
  bool SetRealtimePriorityClass(int32_t) override { return false; }
  bool SetCurrentThreadTimeCritical() override { return false; }
};

// The window opened, its board found and opened as a run opens it, and a full store of scans.
class RunningWindow {
 public:
  RunningWindow() {
    SetProcessServices(&processes_);
    SetBeepHandler([](unsigned, unsigned) {});
    SetPerformanceClock(&clock_);
    vSettings_Set_Folder("/nonexistent-kivmar-bench");
    InstallSimulatedBoard(DefaultSimScenario());
    auto backend = std::make_unique<THeadlessBackend>();
    THeadlessBackend* headless = backend.get();
    Application = new TApplication(std::move(backend));
    TForm_Main* form = nullptr;
    Application->CreateForm(form);
    Form_Main = form;
    headless->FireTimers();  // stage 2: the board list

    MeasurementStoreData& s = MeasurementStore;
    vTest_Prepare(true);
    s.SampleRateHz = RATE_HZ;
    s.RunActive = true;
    vBoard_Open_Close(true);
    for (s.ReadIndex = 0; s.ReadIndex < CYCLE_CAPACITY; ++s.ReadIndex) vData_To_Series();
  }

 private:
  NoProcesses processes_;
  VirtualClock clock_{1000000000, COUNTS_PER_QUERY};
};

RunningWindow& TheWindow() {
  static RunningWindow window;
  return window;
}

void BM_Read_Cycle_Background(benchmark::State& state) {
  TheWindow();
  MeasurementStore.BackgroundMode = true;
  MeasurementStore.ReadIndex = static_cast<int32_t>(state.range(0));
  for (auto _ : state) vRead_Cycle();
}
BENCHMARK(BM_Read_Cycle_Background)->Arg(0)->Arg(CYCLE_CAPACITY - 1)->Unit(benchmark::kMicrosecond);

void BM_Read_Cycle_With_Grid(benchmark::State& state) {
  TheWindow();
  MeasurementStore.BackgroundMode = false;
  MeasurementStore.ReadIndex = static_cast<int32_t>(state.range(0));
  for (auto _ : state) vRead_Cycle();
  MeasurementStore.BackgroundMode = true;
  // The rate a run could keep at this cycle index.
  state.counters["cycles_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Read_Cycle_With_Grid)->Arg(0)->Arg(1000)->Arg(CYCLE_CAPACITY - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
