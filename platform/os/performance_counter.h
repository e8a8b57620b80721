// The high-resolution performance counter.
#pragma once

#include <cstdint>
#include <type_traits>

bool QueryPerformanceCounter(int64_t* count);
bool QueryPerformanceFrequency(int64_t* frequency);

// Where the counter comes from. The real one is CLOCK_MONOTONIC in nanoseconds.
class PerformanceClock {
 public:
  virtual ~PerformanceClock() = default;
  virtual int64_t Counter() = 0;
  virtual int64_t Frequency() = 0;
  // Lets the given time pass: the real clock spins, a virtual one moves forward.
  virtual void Elapse(int64_t microseconds) = 0;
  // Lets the given time pass over some work, counted from the work's start: the real clock
  // spins out what the work leaves of it. By default (a virtual clock, on which work takes no
  // time) the work runs and then the whole time passes.
  virtual void ElapseOver(int64_t microseconds, void (*work)(void*), void* context) {
    work(context);
    Elapse(microseconds);
  }
  template <class Work>
  void ElapseOver(int64_t microseconds, Work&& work) {
    ElapseOver(
        microseconds, [](void* context) { (*static_cast<std::remove_reference_t<Work>*>(context))(); },
        &work);
  }
};

// Installs a clock for tests (none: the real one). The caller keeps it alive while installed.
void SetPerformanceClock(PerformanceClock* clock);
PerformanceClock& CurrentPerformanceClock();

// A clock for tests: every query moves it forward by `step` counts; Advance moves it at will.
class VirtualClock : public PerformanceClock {
 public:
  explicit VirtualClock(int64_t frequency = 1000000000, int64_t step = 0)
      : frequency_(frequency), step_(step) {}
  int64_t Counter() override;
  int64_t Frequency() override { return frequency_; }
  void Elapse(int64_t microseconds) override;
  void Advance(int64_t counts) { now_ += counts; }
  void Set(int64_t counts) { now_ = counts; }
  void SetStep(int64_t step) { step_ = step; }
  int64_t Now() const { return now_; }
  int64_t Queries() const { return queries_; }

 private:
  int64_t frequency_;
  int64_t step_;
  int64_t now_ = 0;
  int64_t queries_ = 0;
};
