// Whole runs of 32000 cycles through the real start button, read cycle, run control and
// evaluation, on the simulated board and the real performance clock; one figure a line:
//   machine "M" pauses P %    the processor's model name and the share of spinning the machine
//                             itself took in pauses over 5 us (figures compare only alike)
//   background_ratio R        a background run at 100000 Hz, its time over the ideal 0.32 s
//   live_ratio R              the same with the grid refreshed every cycle, headless
//   live_qt_ratio R           the same in the Qt window (offscreen), messages processed every cycle
//   board_limited_fraction F  a live run in the Qt window with scans of 320 us each (two a cycle),
//                             its cycles per second over the board's own 1000000 / 640
//   evaluation_us U           median cost of one grid refresh of a newly stored cycle, every
//                             channel shown and judged, near cycle indexes 0, 1000 and 31999 (U
//                             at each, then the largest; beside it the same cycle refreshed again)
//   background_own_us U       a background cycle's own work: a background run with scans of
//                             3 us each, less its pacing waits and its scans, per cycle
//   messages_idle_us U        message processing in the Qt window with nothing pending, its
//                             mean per call when called once every 10 us, as a run calls it
//   stop_reaction_us U        the latest an event posted to the window during the live Qt run
//                             was handled after its arrival (as a click on "СТОП" would be),
//                             with the median, the 99th percentile and the run's longest cycle
//   run_allocations ...       allocations made by each run, start and end included, and in
//                             brackets those made from the end of its first cycle to its last
// The budgets of the three per-cycle figures stand beside them.
// Every run shows and judges all 32 channels, all readings in tolerance, stopping off.
// Not a Google Benchmark program: a run is long and is measured once, as the operator sees it.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "bench/bench_probe.h"
#include "measure/evaluation.h"
#include "measure/run_control.h"
#include "platform/driver/simulated/simulated_board.h"
#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"
#include "platform/forms_qt/qt_backend.h"
#include "platform/forms_qt/qt_view.h"
#include "platform/os/beep.h"
#include "platform/os/message_box_a.h"
#include "platform/os/performance_counter.h"
#include "platform/os/processes.h"
#include "store/measurement_store.h"
#include "store/run_span.h"
#include "support/simulated_board_install.h"
#include "util/main_window_controls.h"

// Every allocation of the program is counted: a cycle should make none.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

constexpr double IDEAL_RUN_SECONDS = CYCLE_CAPACITY * 10e-6;  // 100000 cycles per second
constexpr int64_t BOARD_SCAN_MICROSECONDS = 320;
constexpr double BOARD_CYCLES_PER_SECOND = 1e6 / (2 * BOARD_SCAN_MICROSECONDS);
// Scans long enough to hold the simulated board's own work, short enough to leave the cycle room.
constexpr int64_t OWN_WORK_SCAN_MICROSECONDS = 3;

constexpr double EVALUATION_BUDGET_US = 1.5;
constexpr double MESSAGES_BUDGET_US = 1.0;
constexpr double OWN_WORK_BUDGET_US = 0.5;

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

std::string g_run_allocations;

// Allocations counted from the end of a run's first cycle to the end of its last, by a hook
// before whatever hook the run had.
void (*g_inner_cycle_hook)() = nullptr;
int32_t g_hooked_cycles = 0;
uint64_t g_allocations_after_first_cycle = 0;
uint64_t g_allocations_after_last_cycle = 0;

void vAllocations_Mark() {
  const uint64_t now = Allocations();
  if (g_hooked_cycles++ == 0) g_allocations_after_first_cycle = now;
  g_allocations_after_last_cycle = now;
  if (g_inner_cycle_hook) g_inner_cycle_hook();
}

// One whole run from the start button; its time in seconds.
double Run_Seconds(TForm_Main* form, bool background, const char* name) {
  form->CheckBox_Settings_BackGround->SetChecked(background);
  // The box's click handler sets the mode; a box already as wanted (a new window after the
  // headless runs) fires none.
  MeasurementStore.BackgroundMode = background;
  g_inner_cycle_hook = RunCycleHook;
  g_hooked_cycles = 0;
  g_allocations_after_first_cycle = g_allocations_after_last_cycle = 0;
  RunCycleHook = vAllocations_Mark;
  const uint64_t allocations = Allocations();
  const double cpu_start = Thread_Cpu_Seconds();
  const auto start = std::chrono::steady_clock::now();
  form->Button_Settings_Start_Stop->Click();
  const double seconds = Seconds_Since(start);
  const double cpu = Thread_Cpu_Seconds() - cpu_start;
  const uint64_t made = Allocations() - allocations;
  RunCycleHook = g_inner_cycle_hook;
  const uint64_t in_cycles = g_allocations_after_last_cycle - g_allocations_after_first_cycle;
  const double loop = 1e-6 * static_cast<double>(LastRunSpan.EndMicroseconds - LastRunSpan.StartMicroseconds);
  std::fprintf(
      stderr,
      "# run %.3f s (its cycles %.4f s), of it %.3f s on this thread's processor time, %llu allocations\n",
      seconds, loop, cpu, static_cast<unsigned long long>(made));
  g_run_allocations +=
      std::string(" ") + name + ":" + std::to_string(made) + "(cycles " + std::to_string(in_cycles) + ")";
  if (MeasurementStore.ReadIndex != CYCLE_CAPACITY - 1)
    std::fprintf(stderr, "# the run stopped at cycle %d\n", MeasurementStore.ReadIndex);
  return seconds;
}

// The end of every cycle of a run, on the steady clock, and the pacing wait up to it: written
// by the run loop's hook into room made beforehand, so the marks allocate nothing.
std::vector<int64_t> g_cycle_end_ns(CYCLE_CAPACITY + 1);
std::vector<double> g_cycle_wait_us(CYCLE_CAPACITY + 1);

double Counts_To_Us(int64_t counts) {
  int64_t frequency = 0;
  QueryPerformanceFrequency(&frequency);
  return frequency > 0 ? static_cast<double>(counts) * 1e6 / static_cast<double>(frequency) : 0.0;
}

void vCycle_Mark() {
  // The hook runs with ReadIndex at the cycle just stored: mark i ends cycle i-1.
  const int32_t i = MeasurementStore.ReadIndex + 1;
  if (i < 0 || i > CYCLE_CAPACITY) return;
  g_cycle_end_ns[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  g_cycle_wait_us[i] = Counts_To_Us(LastRunSpan.WaitCounts);
}

// The longest cycle of the run just marked, in microseconds: the loop handles a click at the
// first round of Qt's loop after it arrives, so no click waits longer than this and the 0.25 ms
// between rounds; what the posting thread measures beyond that is its own delay (the machine's
// pauses take the posting thread too).
double Longest_Cycle_Us() {
  int64_t longest = 0;
  // Mark i is the end of cycle i-1; the first cycle has no mark before it.
  for (int32_t i = 2; i <= MeasurementStore.ReadIndex + 1 && i <= CYCLE_CAPACITY; ++i)
    longest = std::max(longest, g_cycle_end_ns[i] - g_cycle_end_ns[i - 1]);
  return static_cast<double>(longest) / 1000.0;
}

// A background run with short scans: what each cycle took besides its pacing wait and its two
// scans (the mark itself, one clock reading, included). The median leaves out the cycles the
// machine paused; the mean keeps them.
void vBackground_Own_Us(TForm_Main* form, double& median_us, double& mean_us) {
  SimScenario scenario = DefaultSimScenario();
  for (SimDevice& device : scenario.Devices) device.ScanMicroseconds = OWN_WORK_SCAN_MICROSECONDS;
  InstallSimulatedBoard(scenario);
  RunCycleHook = vCycle_Mark;
  Run_Seconds(form, true, "background_scans");
  RunCycleHook = nullptr;
  InstallSimulatedBoard(DefaultSimScenario());
  std::vector<double> own;
  for (int32_t i = 2; i <= MeasurementStore.ReadIndex; ++i) {
    const double cycle_ns = static_cast<double>(g_cycle_end_ns[i] - g_cycle_end_ns[i - 1]);
    const double wait_ns = 1000.0 * (g_cycle_wait_us[i] - g_cycle_wait_us[i - 1]);
    own.push_back((cycle_ns - wait_ns) / 1000.0 - 2.0 * OWN_WORK_SCAN_MICROSECONDS);
  }
  if (own.empty()) return;
  double sum = 0;
  for (double us : own) sum += us;
  mean_us = sum / static_cast<double>(own.size());
  std::nth_element(own.begin(), own.begin() + own.size() / 2, own.end());
  median_us = own[own.size() / 2];
}

// Median time of one grid refresh of a newly stored cycle near cycle index k, in microseconds: the
// refreshes run over the stored readings cycle after cycle, as a run's do, each cycle taken into
// the totals first as its scan would (outside the time); 200 refreshes from k on, or up to k
// where the store ends.
double Evaluation_New_Cycle_Median_Us(TForm_Main* form, int32_t k) {
  constexpr int32_t REFRESHES = 200;
  const int32_t first = std::min(k, CYCLE_CAPACITY - REFRESHES);
  MeasurementStore.RunActive = true;
  vEvaluation_Cache_Reset();
  MeasurementStore.ReadIndex = first;
  vData_To_Interface(form);  // the sums and the grid as the run before this cycle left them
  std::vector<double> times;
  for (int32_t i = first + 1; i < first + 1 + REFRESHES && i < CYCLE_CAPACITY; ++i) {
    MeasurementStore.ReadIndex = i;
    vEvaluation_Cycle_Stored(i);
    const auto start = std::chrono::steady_clock::now();
    vData_To_Interface(form);
    times.push_back(Seconds_Since(start) * 1e6);
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

// Median time of the same refresh done again with nothing new (every label already right).
double Evaluation_Again_Median_Us(TForm_Main* form, int32_t k) {
  MeasurementStore.ReadIndex = k;
  MeasurementStore.RunActive = true;
  vData_To_Interface(form);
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

  std::printf("background_ratio %.3f\n", Run_Seconds(form, true, "background") / IDEAL_RUN_SECONDS);
  std::printf("live_ratio %.3f\n", Run_Seconds(form, false, "live") / IDEAL_RUN_SECONDS);
  std::fflush(stdout);

  // The readings of the live run stay in the store: refresh the grid over them.
  double largest = 0;
  std::string each;
  std::string again;
  for (int32_t k : {0, 1000, CYCLE_CAPACITY - 1}) {
    const double us = Evaluation_New_Cycle_Median_Us(form, k);
    largest = std::max(largest, us);
    char text[64];
    std::snprintf(text, sizeof text, " %d:%.2f", k, us);
    each += text;
    std::snprintf(text, sizeof text, " %d:%.2f", k, Evaluation_Again_Median_Us(form, k));
    again += text;
  }
  MeasurementStore.RunActive = false;
  std::printf("evaluation_us %.2f  (a new cycle at%s; budget %.1f; the same cycle again at%s)\n", largest,
              each.c_str(), EVALUATION_BUDGET_US, again.c_str());
  std::fflush(stdout);

  double own_median = 0;
  double own_mean = 0;
  vBackground_Own_Us(form, own_median, own_mean);
  std::printf(
      "background_own_us %.2f  (median per cycle, mean %.2f with the machine's pauses; budget %.1f)\n",
      own_median, own_mean, OWN_WORK_BUDGET_US);
  std::fflush(stdout);

  delete Application;
  Application = nullptr;
  Form_Main = nullptr;
}

// An event posted from another thread, which notes how late the window's thread handled it.
constexpr QEvent::Type PROBE_EVENT = static_cast<QEvent::Type>(QEvent::User + 17);

class ProbeEvent : public QEvent {
 public:
  explicit ProbeEvent(std::chrono::steady_clock::time_point posted) : QEvent(PROBE_EVENT), posted_(posted) {}
  std::chrono::steady_clock::time_point posted_;
};

class ReactionProbe : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != PROBE_EVENT) return QObject::event(e);
    const auto late = std::chrono::steady_clock::now() - static_cast<ProbeEvent*>(e)->posted_;
    if (recording && lates_us.size() < lates_us.capacity())
      lates_us.push_back(std::chrono::duration<double, std::micro>(late).count());
    return true;
  }
  bool recording = true;
  std::vector<double> lates_us;  // room is made before the run
};

// Posts probe events at uneven intervals of 1 to 3 ms while `going` holds.
void vProbe_Post(ReactionProbe* probe, const std::atomic<bool>* going) {
  std::mt19937 random(23);
  std::uniform_int_distribution<int> pause_us(1000, 3000);
  while (going->load()) {
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    QCoreApplication::postEvent(probe, new ProbeEvent(std::chrono::steady_clock::now()));
  }
}

// Mean and median of one message processing with nothing pending, called once every 10 us.
void vMessages_Idle(TApplication& app, double& mean_us, double& median_us) {
  app.ProcessMessages();
  std::vector<double> times;
  auto next = std::chrono::steady_clock::now();
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    next += std::chrono::microseconds(10);
    vSpin_Until(next);
    const auto start = std::chrono::steady_clock::now();
    app.ProcessMessages();
    times.push_back(Seconds_Since(start) * 1e6);
    sum += times.back();
  }
  mean_us = sum / static_cast<double>(times.size());
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  median_us = times[times.size() / 2];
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
  ReactionProbe probe;

  // The runs start from inside the loop, a while after the window opened, as the operator's click.
  QTimer::singleShot(600, [&] {
    auto& qt = static_cast<TQtBackend&>(app.Backend());
    auto pushes = [&qt, last = qt.SyncCount()]() mutable {
      std::fprintf(stderr, "# %d pushes to the window, now every %d ms\n", qt.SyncCount() - last,
                   qt.SyncIntervalMs());
      last = qt.SyncCount();
    };
    vWindow_Prepare(form);
    double mean_us = 0;
    double median_us = 0;
    vMessages_Idle(app, mean_us, median_us);

    std::atomic<bool> posting{true};
    QCoreApplication::sendPostedEvents(&probe);
    probe.lates_us.reserve(100000);
    probe.recording = true;
    std::thread poster(vProbe_Post, &probe, &posting);
    RunCycleHook = vCycle_Mark;
    const double live_qt = Run_Seconds(form, false, "live_qt") / IDEAL_RUN_SECONDS;
    RunCycleHook = nullptr;
    const double longest_cycle_us = Longest_Cycle_Us();
    probe.recording = false;
    posting = false;
    poster.join();
    std::printf("live_qt_ratio %.3f\n", live_qt);
    std::printf("messages_idle_us %.2f  (mean per call every 10 us, median %.2f; budget %.1f)\n", mean_us,
                median_us, MESSAGES_BUDGET_US);
    std::vector<double>& lates = probe.lates_us;
    std::sort(lates.begin(), lates.end());
    if (!lates.empty()) {
      const auto over_1ms = std::count_if(lates.begin(), lates.end(), [](double us) { return us > 1000; });
      std::printf(
          "stop_reaction_us %.0f  (worst of %zu events posted during the live Qt run; median %.0f, "
          "99 %% within %.0f, %ld later than 1 ms; the run's longest cycle %.0f)\n",
          lates.back(), lates.size(), lates[lates.size() / 2], lates[lates.size() * 99 / 100],
          static_cast<long>(over_1ms), longest_cycle_us);
    }
    pushes();
    std::fflush(stdout);

    SimScenario scenario = DefaultSimScenario();
    for (SimDevice& device : scenario.Devices) device.ScanMicroseconds = BOARD_SCAN_MICROSECONDS;
    InstallSimulatedBoard(scenario);
    const double cycles_per_second = CYCLE_CAPACITY / Run_Seconds(form, false, "board_limited");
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
  // A lowered rate at a run's end is answered at once.
  SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });
  vSettings_Set_Folder("/nonexistent-kivmar-bench");

  vUse_Offscreen_Screen("bench");

  std::printf("machine \"%s\" pauses %.1f %%\n", sProcessor_Model().c_str(), Machine_Pause_Percent());
  std::fflush(stdout);
  const bool only_qt = argc > 1 && std::string(argv[1]) == "--qt";
  const bool only_headless = argc > 1 && std::string(argv[1]) == "--headless";
  if (!only_qt) vHeadless_Figures();
  if (!only_headless) vQt_Figures(argc, argv);
  std::printf("run_allocations%s\n", g_run_allocations.c_str());
  return 0;
}
