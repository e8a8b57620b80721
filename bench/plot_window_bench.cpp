// Time from asking for a channel's plot of a full run (32000 cycles) to the window painted, on
// the offscreen platform: building the plot from the store, the chart window and its first paint.
// Also the test report's PDF of that run. KIVMAR_BENCH_PDF and KIVMAR_BENCH_PLOT_PNG keep a copy
// of each; KIVMAR_BENCH_AMPLITUDE sets how far the readings swing (0.03 V: often outside the band).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/records_view/qt_plot_window.h"
#include "platform/records_view/qt_record_views.h"
#include "records/channel_plot.h"
#include "records/report_layout.h"
#include "records/run_record.h"
#include "records/sinks/record_sinks.h"
#include "store/measurement_store.h"

namespace {

float kAmplitude = 0.03f;

void vFull_Run_Fill() {
  std::memset(&MeasurementStore, 0, sizeof MeasurementStore);
  MeasurementStore.ReadIndex = CYCLE_CAPACITY - 1;
  MeasurementStore.ToleranceDeltas = 0.0217f;
  MeasurementStore.ToleranceDeltaAverages = 0.0138f;
  MeasurementStore.ToleranceInputs = 0.17f;
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const float expected = 0.15f * static_cast<float>(ch + 1);
    MeasurementStore.AccountVoltages[ch] = expected;
    MeasurementStore.MultiplierAverages[ch] = 1.0f;
    for (int k = 0; k < CYCLE_CAPACITY; ++k) {
      // A noisy reading, outside the band now and then.
      const float read =
          expected + kAmplitude * std::sin(0.37f * static_cast<float>(k) + static_cast<float>(ch));
      MeasurementStore.InputSeries[ch][k] = read;
      MeasurementStore.OffsetSeries[ch][k] = std::fabs(read - expected);
    }
  }
  RunRecord.RunStored = true;
}

RunResult Full_Run_Result() {
  RunFacts facts;
  facts.LoopMicroseconds = 32000000;
  RunResult result = Run_Result_Take(facts);
  result.Serial = "SN-0001";
  return result;
}

void BM_ChannelPlotOpenAndPaint(benchmark::State& state) {
  vFull_Run_Fill();
  for (auto _ : state) {
    auto* window = new TQtPlotWindow(Channel_Plot(Full_Run_Result(), 12));
    window->show();
    QImage image = window->grab().toImage();  // lays out and paints the whole chart
    benchmark::DoNotOptimize(image.bits());
    if (const char* keep = std::getenv("KIVMAR_BENCH_PLOT_PNG")) image.save(QString::fromLocal8Bit(keep));
    delete window;
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ChannelPlotOpenAndPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReportPdf(benchmark::State& state) {
  vFull_Run_Fill();
  const char* keep = std::getenv("KIVMAR_BENCH_PDF");
  const std::string path = keep ? keep : "/tmp/kivmar_bench_report.pdf";
  const RunResult result = Full_Run_Result();
  InstallRecordViews(CreateQtRecordViews());
  for (auto _ : state) {
    std::string error;
    if (!bReport_Pdf_Write(result, path, error)) state.SkipWithError(error.c_str());
  }
  if (!keep) std::remove(path.c_str());
}
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (const char* a = std::getenv("KIVMAR_BENCH_AMPLITUDE")) kAmplitude = std::strtof(a, nullptr);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
