#include "platform/os/performance_counter.h"

#include <time.h>

namespace {

constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
constexpr int64_t MICROSECONDS_PER_SECOND = 1000000;

int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * NANOSECONDS_PER_SECOND + ts.tv_nsec;
}

// Counts of a clock of the given frequency in that many microseconds, without overflow
// for any span the program can wait.
int64_t CountsIn(int64_t microseconds, int64_t frequency) {
  return microseconds / MICROSECONDS_PER_SECOND * frequency +
         microseconds % MICROSECONDS_PER_SECOND * frequency / MICROSECONDS_PER_SECOND;
}

class MonotonicClock : public PerformanceClock {
 public:
  int64_t Counter() override { return MonotonicNanoseconds(); }
  int64_t Frequency() override { return NANOSECONDS_PER_SECOND; }
  void Elapse(int64_t microseconds) override { SpinFrom(MonotonicNanoseconds(), microseconds); }
  void ElapseOver(int64_t microseconds, void (*work)(void*), void* context) override {
    const int64_t start = MonotonicNanoseconds();
    work(context);
    SpinFrom(start, microseconds);
  }

 private:
  // Spins rather than sleeps: the paced read cycle needs microsecond accuracy.
  static void SpinFrom(int64_t start, int64_t microseconds) {
    if (microseconds <= 0) return;
    const int64_t end = start + CountsIn(microseconds, NANOSECONDS_PER_SECOND);
    while (MonotonicNanoseconds() < end) {
    }
  }
};

MonotonicClock monotonic_clock;
PerformanceClock* installed_clock = nullptr;

}  // namespace

void SetPerformanceClock(PerformanceClock* clock) {
  installed_clock = clock;
}

PerformanceClock& CurrentPerformanceClock() {
  return installed_clock ? *installed_clock : static_cast<PerformanceClock&>(monotonic_clock);
}

bool QueryPerformanceCounter(int64_t* count) {
  if (!count) return false;
  *count = CurrentPerformanceClock().Counter();
  return true;
}

bool QueryPerformanceFrequency(int64_t* frequency) {
  if (!frequency) return false;
  *frequency = CurrentPerformanceClock().Frequency();
  return true;
}

// A query answers the present count and only then moves the clock on by `step`, so the
// first query of a fresh clock reads 0 and two queries in a row lie `step` apart.
int64_t VirtualClock::Counter() {
  const int64_t now = now_;
  now_ += step_;
  ++queries_;
  return now;
}

void VirtualClock::Elapse(int64_t microseconds) {
  if (microseconds <= 0) return;
  now_ += CountsIn(microseconds, frequency_);
}
