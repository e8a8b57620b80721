#include "measure/read_cycle.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "board/channel_scan.h"
#include "board/driver_calls.h"
#include "measure/evaluation.h"
#include "measure/run_control.h"
#include "platform/forms/forms.h"
#include "platform/os/performance_counter.h"
#include "store/measurement_store.h"
#include "store/run_span.h"
#include "util/main_window_controls.h"

int64_t llCounts_To_Microseconds(int64_t counts, int64_t frequency) {
  if (frequency <= 0) return 0;
  // Whole seconds and the rest apart: the rest is below the frequency, so for any counter
  // slower than 9.2 THz its product with a million fits in 64 bits, and so does the sum for
  // any span shorter than 292000 years; wider arithmetic is left for the rest.
  const int64_t seconds = counts / frequency;
  const int64_t rest = counts % frequency;
  constexpr int64_t kMicros = 1000000;
  constexpr int64_t kProductLimit = std::numeric_limits<int64_t>::max() / kMicros;
  if (frequency <= kProductLimit && seconds < kProductLimit - 1 && seconds > -(kProductLimit - 1))
    return seconds * kMicros + rest * kMicros / frequency;
  const __int128 micros =
      static_cast<__int128>(seconds) * kMicros + static_cast<__int128>(rest) * kMicros / frequency;
  if (micros > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (micros < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(micros);
}

int64_t llMicroseconds_To_Counts_Up(int64_t microseconds, int64_t frequency) {
  if (frequency <= 0 || microseconds <= 0) return 0;
  const __int128 product = static_cast<__int128>(microseconds) * frequency;
  const __int128 counts = (product + 999999) / 1000000;
  if (counts > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(counts);
}

CounterReading Counter_Now() {
  CounterReading reading;
  QueryPerformanceFrequency(&reading.Frequency);
  QueryPerformanceCounter(&reading.Counts);
  return reading;
}

int64_t CounterReading::Microseconds() const {
  return llCounts_To_Microseconds(Counts, Frequency);
}

int64_t llTime_Now_Microseconds() {
  return Counter_Now().Microseconds();
}

int64_t llTime_Wait_Until(int64_t counts) {
  for (;;) {
    int64_t now = 0;
    QueryPerformanceCounter(&now);
    if (now >= counts) return now;
  }
}

void vTime_Wait_Microseconds(int64_t microseconds) {
  const CounterReading start = Counter_Now();
  if (start.Frequency <= 0 || microseconds <= 0) return;
  // The whole microseconds of a difference reach the duration exactly when the difference
  // reaches this many counts: one comparison a turn instead of a conversion.
  llTime_Wait_Until(start.Counts + llMicroseconds_To_Counts_Up(microseconds, start.Frequency));
}

void vData_To_Series() {
  MeasurementStoreData& store = MeasurementStore;
  vBoard_Read_Channels(store.LastVoltages, store.LastCodes);
  const int32_t k = store.ReadIndex;
  if (LastDriverError != 0) {
    // The scan failed and its message was shown: the arrays hold an older scan, which is no
    // reading of this cycle. The run ends here as "СТОП" ends it, with the cycle before as the
    // last one stored (the loop's step on and its step back on the stop cancel out).
    if (k > 0) store.ReadIndex = k - 1;
    if (Form_Main && !bTest_Stopped()) vTest_Stop_After_Read_Failure(Form_Main);
    return;
  }
  if (k < 0 || k >= CYCLE_CAPACITY) return;
  LastRunSpan.LastStoredCycle = k;
  float offsets[CHANNEL_COUNT];
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    offsets[ch] = static_cast<float>(std::fabs(static_cast<double>(store.LastVoltages[ch]) -
                                               static_cast<double>(store.AccountVoltages[ch])));
    store.InputSeries[ch][k] = store.LastVoltages[ch];
    store.CodeSeries[ch][k] = static_cast<float>(store.LastCodes[ch]);
    store.OffsetSeries[ch][k] = offsets[ch];
  }
  vEvaluation_Cycle_Stored(k, store.LastVoltages, offsets);
}

void vRead_Cycle() {
  MeasurementStoreData& store = MeasurementStore;
  const CounterReading start = Counter_Now();
  const int64_t t0 = start.Microseconds();
  // The frequency edit keeps the rate within 1 to 100000; a rate below that paces as 1 Hz.
  const int64_t period = 1000000 / (store.SampleRateHz > 0 ? store.SampleRateHz : 1);

  vData_To_Series();

  if (!store.BackgroundMode) {
    if (!store.StopRequested && !bTest_Stopped() && Form_Main) vData_To_Interface(Form_Main);
    if (Application) Application->ProcessMessages();
  }
  // What supervises the run from outside looks in where the window's messages are handled, in
  // the background too: a stop it asks for lands where the operator's "СТОП" does, on the cycle
  // just stored, and the rest of this cycle goes on as after that click.
  if (RunCycleHook) RunCycleHook();

  const CounterReading end = Counter_Now();
  const int64_t t1 = end.Microseconds();
  // The counter's low 32 bits only: a signed 32-bit difference, made non-negative.
  const int32_t low_difference = static_cast<int32_t>(static_cast<uint32_t>(t1) - static_cast<uint32_t>(t0));
  const int64_t elapsed = std::llabs(static_cast<int64_t>(low_difference));

  if (elapsed < period) {
    // The rest of the period, counted on the counter from the cycle's start: waiting the whole
    // microseconds left from a fresh reading would add to every cycle what the two readings lost
    // to truncation and the steps since the second one, a few per cent at 100000 Hz.
    if (start.Frequency > 0) {
      const int64_t deadline = start.Counts + llMicroseconds_To_Counts_Up(period, start.Frequency);
      LastRunSpan.WaitCounts += llTime_Wait_Until(deadline) - end.Counts;
    }
  } else if (elapsed > period && !store.StopRequested && !bTest_Stopped()) {
    static TKept_Control<TEdit> kept_frequency("Edit_Settings_Board_Frequency");
    if (TEdit* frequency = kept_frequency.Get()) {
      frequency->SetText(IntToStr(1000000 / elapsed));
    }
  }
}
