// Whole runs of 32000 cycles through the real start button, read cycle, run control and
// evaluation, on the simulated board and the real performance clock; one figure a line:
//   background_ratio R        a background run at 100000 Hz, its time over the ideal 0.32 s
//   live_ratio R              the same with the grid refreshed every cycle, headless
//   live_qt_ratio R           the same in the Qt window (offscreen), messages processed every cycle
//   board_limited_fraction F  a live run in the Qt window with scans of 320 us each (two a cycle),
//                             its cycles per second over the board's own 1000000 / 640
//   evaluation_us U           median cost of one grid refresh, every channel shown and judged,
//                             at cycle indexes 0, 1000 and 31999 (U at each, then the largest)
// Every run shows and judges all 32 channels, all readings in tolerance, stopping off.
// Not a Google Benchmark program: a run is long and is measured once, as the operator sees it.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "measure/evaluation.h"
#include "measure/store/measurement_store.h"
#include "platform/driver/simulated/simulated_board.h"
#include "support/simulated_board_install.h"
#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"
#include "platform/forms_qt/qt_backend.h"
#include "platform/forms_qt/qt_view.h"
#include "platform/os/beep.h"
#include "platform/os/message_box_a.h"
#include "platform/os/processes.h"
#include "util/form_main.h"

namespace {

constexpr double IDEAL_RUN_SECONDS = CYCLE_CAPACITY * 10e-6;  // 100000 cycles per second
constexpr int64_t BOARD_SCAN_MICROSECONDS = 320;
constexpr double BOARD_CYCLES_PER_SECOND = 1e6 / (2 * BOARD_SCAN_MICROSECONDS);

class NoProcesses : public ProcessServices {
 public:
  std::vector<ProcessEntry> Snapshot() override { return {}; }
  bool SetRealtimePriorityClass(int32_t) override { return false; }
  bool SetCurrentThreadTimeCritical() override { return false; }
};

double Seconds_Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of this thread: on a machine shared with other work it tells how much of a
// run's time the run itself used.
double Thread_Cpu_Seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Expected voltages equal to the board's inputs, every channel shown and judged, no stop on
// an alarm: the grid does all its work and the run goes through to its end.
void vWindow_Prepare(TForm_Main* form) {
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const std::string n = std::to_string(ch);
    if (auto* account = tcGet_Control<TEdit>("Edit_Accounts_Channel" + n))
      account->SetText(FloatToStr(0.15L * (ch + 1)));
    if (auto* shown = tcGet_Control<TCheckBox>("CheckBox_Check_Channel" + n)) shown->SetChecked(true);
    if (auto* judged = tcGet_Control<TCheckBox>("CheckBox_Stop_Channel" + n)) judged->SetChecked(true);
  }
  form->CheckBox_Settings_Stop->SetChecked(false);
  form->Edit_Settings_Board_Frequency->SetText("100000");
}

// One whole run from the start button; its time in seconds.
double Run_Seconds(TForm_Main* form, bool background) {
  form->CheckBox_Settings_BackGround->SetChecked(background);
  const double cpu_start = Thread_Cpu_Seconds();
  const auto start = std::chrono::steady_clock::now();
  form->Button_Settings_Start_Stop->Click();
  const double seconds = Seconds_Since(start);
  const double cpu = Thread_Cpu_Seconds() - cpu_start;
  std::fprintf(stderr, "# run %.3f s, of it %.3f s on this thread's processor time\n", seconds, cpu);
  if (MeasurementStore.ReadIndex != CYCLE_CAPACITY - 1)
    std::fprintf(stderr, "# the run stopped at cycle %d\n", MeasurementStore.ReadIndex);
  return seconds;
}

// What the machine itself takes from a spinning thread: the share of one second of spinning on
// the clock lost to pauses longer than 5 us (another task, the host of a virtual machine).
// Paced runs cannot win such time back, so figures from two runs compare only as their
// machines' shares do.
void vMachine_Pauses_Report() {
  const auto start = std::chrono::steady_clock::now();
  auto previous = start;
  std::chrono::nanoseconds lost{0};
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now - previous > std::chrono::microseconds(5)) lost += now - previous;
    previous = now;
    if (now - start >= std::chrono::seconds(1)) break;
  }
  std::fprintf(stderr, "# machine: spinning loses %.1f %% of its time to pauses over 5 us\n",
               100.0 * std::chrono::duration<double>(lost).count() / Seconds_Since(start));
}

// Median time of one grid refresh at cycle index k, in microseconds.
double Evaluation_Median_Us(TForm_Main* form, int32_t k) {
  MeasurementStore.ReadIndex = k;
  MeasurementStore.RunActive = true;
  vData_To_Interface(form);  // the sums up to k, as the run before this cycle left them
  std::vector<double> times;
  for (int i = 0; i < 2001; ++i) {
    const auto start = std::chrono::steady_clock::now();
    vData_To_Interface(form);
    times.push_back(Seconds_Since(start) * 1e6);
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

void vHeadless_Figures() {
  InstallSimulatedBoard(DefaultSimScenario());
  auto backend = std::make_unique<THeadlessBackend>();
  THeadlessBackend* headless = backend.get();
  Application = new TApplication(std::move(backend));
  TForm_Main* form = nullptr;
  Application->CreateForm(form);
  Form_Main = form;
  headless->FireTimers();  // the board list
  vWindow_Prepare(form);

  std::printf("background_ratio %.3f\n", Run_Seconds(form, true) / IDEAL_RUN_SECONDS);
  std::printf("live_ratio %.3f\n", Run_Seconds(form, false) / IDEAL_RUN_SECONDS);
  std::fflush(stdout);

  // The readings of the live run stay in the store: refresh the grid over them.
  double largest = 0;
  std::string each;
  for (int32_t k : {0, 1000, CYCLE_CAPACITY - 1}) {
    const double us = Evaluation_Median_Us(form, k);
    largest = std::max(largest, us);
    char text[64];
    std::snprintf(text, sizeof text, " %d:%.2f", k, us);
    each += text;
  }
  MeasurementStore.RunActive = false;
  std::printf("evaluation_us %.2f  (at%s)\n", largest, each.c_str());
  std::fflush(stdout);

  delete Application;
  Application = nullptr;
  Form_Main = nullptr;
}

void vQt_Figures(int& argc, char** argv) {
  std::unique_ptr<TFormsBackend> backend = CreateQtBackend(argc, argv);
  if (!backend) {
    std::fprintf(stderr, "# no Qt window: %s\n", QtDisplayProblem().c_str());
    return;
  }
  InstallSimulatedBoard(DefaultSimScenario());
  TApplication app(std::move(backend));
  // Boxes are answered at once: the run's end may report a lowered rate.
  SetMessageBoxHandler([](const std::string&, const std::string&, unsigned flags) {
    return (flags & MB_BUTTONS_MASK) == MB_YESNO ? IDYES : IDOK;
  });
  app.SetTitle("Кивмар PCI-1713x");
  TForm_Main* form = nullptr;
  app.CreateForm(form);
  Form_Main = form;

  // The runs start from inside the loop, a while after the window opened, as the operator's click.
  QTimer::singleShot(600, [&] {
    auto& qt = static_cast<TQtBackend&>(app.Backend());
    auto pushes = [&qt, last = qt.SyncCount()]() mutable {
      std::fprintf(stderr, "# %d pushes to the window, now every %d ms\n", qt.SyncCount() - last,
                   qt.SyncIntervalMs());
      last = qt.SyncCount();
    };
    vWindow_Prepare(form);
    // What one cycle's message processing costs when nothing is pending.
    app.ProcessMessages();
    std::vector<double> times;
    for (int i = 0; i < 20001; ++i) {
      const auto start = std::chrono::steady_clock::now();
      app.ProcessMessages();
      times.push_back(Seconds_Since(start) * 1e6);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    std::fprintf(stderr, "# message processing with nothing pending: median %.2f us\n", times[times.size() / 2]);
    std::printf("live_qt_ratio %.3f\n", Run_Seconds(form, false) / IDEAL_RUN_SECONDS);
    pushes();
    std::fflush(stdout);

    SimScenario scenario = DefaultSimScenario();
    for (SimDevice& device : scenario.Devices) device.ScanMicroseconds = BOARD_SCAN_MICROSECONDS;
    InstallSimulatedBoard(scenario);
    const double cycles_per_second = CYCLE_CAPACITY / Run_Seconds(form, false);
    std::printf("board_limited_fraction %.3f\n", cycles_per_second / BOARD_CYCLES_PER_SECOND);
    pushes();
    std::fflush(stdout);
    app.Terminate();
  });
  app.Run();
  Form_Main = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  NoProcesses processes;
  SetProcessServices(&processes);
  SetBeepHandler([](unsigned, unsigned) {});
  vSettings_Set_Folder("/nonexistent-kivmar-bench");

  vUse_Offscreen_Screen("bench");

  vMachine_Pauses_Report();
  const bool only_qt = argc > 1 && std::string(argv[1]) == "--qt";
  const bool only_headless = argc > 1 && std::string(argv[1]) == "--headless";
  if (!only_qt) vHeadless_Figures();
  if (!only_headless) vQt_Figures(argc, argv);
  return 0;
}
