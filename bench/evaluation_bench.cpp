// Cost of one evaluation of all channels, at the start and at the end of a run, and of the
// name lookups it makes. The sums are carried from call to call, so a call adds only the
// cycles stored since the one before; From_Cycle_0 drops them first and walks every stored
// reading, 2 x 32 x 32000 of them at cycle 31999, as each call once did.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "measure/evaluation.h"
#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"
#include "platform/os/beep.h"
#include "platform/os/processes.h"
#include "store/measurement_store.h"
#include "util/main_window_controls.h"

namespace {

class NoProcesses : public ProcessServices {
 public:
  std::vector<ProcessEntry> Snapshot() override { return {}; }
  bool SetRealtimePriorityClass(int32_t) override { return false; }
  bool SetCurrentThreadTimeCritical() override { return false; }
};

// One window for the whole program, as the running system has it.
class Window {
 public:
  Window() {
    SetProcessServices(&processes_);
    SetBeepHandler([](unsigned, unsigned) {});
    vSettings_Set_Folder("/nonexistent-kivmar-bench");
    Application = new TApplication(std::make_unique<THeadlessBackend>());
    TForm_Main* form = nullptr;
    Application->CreateForm(form);
    Form_Main = form;
    Fill();
  }

  // Readings of a run in progress: every channel shown, half of them judged, all in tolerance.
  void Fill() {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.0005f);
    MeasurementStoreData& s = MeasurementStore;
    s.ToleranceOffsetAccounts = 0.00114f;
    s.ToleranceDeltaAverages = 0.0138f;
    s.ToleranceDeltas = 0.0217f;
    s.ToleranceInputs = 0.17f;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      s.AccountVoltages[ch] = 0.15f * static_cast<float>(ch + 1);
      for (int i = 0; i < CYCLE_CAPACITY; ++i) {
        s.InputSeries[ch][i] = s.AccountVoltages[ch] + noise(random);
        s.CodeSeries[ch][i] = s.InputSeries[ch][i] / 10.0f * 4095.0f;
        s.OffsetSeries[ch][i] = std::fabs(s.InputSeries[ch][i] - s.AccountVoltages[ch]);
      }
      if (ch % 2 == 0) {
        if (auto* box = tcGet_Control<TCheckBox>("CheckBox_Stop_Channel" + std::to_string(ch)))
          box->SetChecked(true);
      }
    }
    s.RunActive = true;
  }

 private:
  NoProcesses processes_;
};

Window& TheWindow() {
  static Window window;
  return window;
}

// A call for the same cycle as the one before: what a run pays per cycle, give or take the
// 64 readings of the newest cycle.
void BM_Evaluation(benchmark::State& state) {
  TheWindow();
  MeasurementStore.ReadIndex = static_cast<int32_t>(state.range(0));
  vEvaluation_Cache_Reset();
  for (auto _ : state) vData_To_Interface(Form_Main);
}
BENCHMARK(BM_Evaluation)->Arg(0)->Arg(1000)->Arg(CYCLE_CAPACITY - 1)->Unit(benchmark::kMicrosecond);

// Every call sums from cycle 0 again.
void BM_Evaluation_From_Cycle_0(benchmark::State& state) {
  TheWindow();
  MeasurementStore.ReadIndex = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    vEvaluation_Cache_Reset();
    vData_To_Interface(Form_Main);
  }
  state.counters["readings"] = benchmark::Counter(2.0 * CHANNEL_COUNT * (state.range(0) + 1),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Evaluation_From_Cycle_0)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(CYCLE_CAPACITY - 1)
    ->Unit(benchmark::kMicrosecond);

// The evaluations of a whole run that shows the grid: cycles 0 to 31999, one call each.
void BM_Run_Of_Evaluations(benchmark::State& state) {
  TheWindow();
  for (auto _ : state) {
    vEvaluation_Cache_Reset();
    for (int32_t k = 0; k < CYCLE_CAPACITY; ++k) {
      MeasurementStore.ReadIndex = k;
      vData_To_Interface(Form_Main);
    }
  }
  state.counters["calls_per_second"] =
      benchmark::Counter(static_cast<double>(CYCLE_CAPACITY), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Run_Of_Evaluations)->Iterations(1)->Unit(benchmark::kMillisecond);

// One call looks up about 13 controls per channel by name.
void BM_Lookup_Of_One_Call(benchmark::State& state) {
  TheWindow();
  const char* prefixes[] = {"CheckBox_Check_Channel",
                            "Label_Inputs_Channel",
                            "Label_ADC_Channel",
                            "Label_Deltas_Channel",
                            "Label_Input_Averages_Channel",
                            "Label_Delta_Averages_Channel",
                            "Label_Multiplier_Averages_Channel",
                            "Label_Offset_Accounts_Channel",
                            "CheckBox_Stop_Channel"};
  for (auto _ : state) {
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      for (const char* prefix : prefixes) {
        benchmark::DoNotOptimize(tcGet_Component_By_Name(prefix + std::to_string(ch)));
      }
    }
  }
}
BENCHMARK(BM_Lookup_Of_One_Call)->Unit(benchmark::kMicrosecond);

}  // namespace
