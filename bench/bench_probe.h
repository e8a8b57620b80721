// What the whole-run program tells besides its run times: the machine it ran on, the share of
// time the machine itself took in pauses, and how many allocations a stretch of code made.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

// Every operator new of the program counts here (whole_run.cpp replaces the global ones).
inline std::atomic<uint64_t> g_allocations{0};

inline uint64_t Allocations() {
  return g_allocations.load(std::memory_order_relaxed);
}

// The processor's model name as /proc/cpuinfo gives it, or "unknown".
inline std::string sProcessor_Model() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string("unknown") : line.substr(start);
  }
  return "unknown";
}

// What the machine itself takes from a spinning thread: the share (%) of one second of spinning
// on the clock lost to pauses longer than 5 us (another task, the host of a virtual machine).
// Paced runs cannot win such time back, so figures from two runs compare only as their
// machines' shares do.
inline double Machine_Pause_Percent() {
  const auto start = std::chrono::steady_clock::now();
  auto previous = start;
  std::chrono::nanoseconds lost{0};
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now - previous > std::chrono::microseconds(5)) lost += now - previous;
    previous = now;
    if (now - start >= std::chrono::seconds(1)) break;
  }
  return 100.0 * std::chrono::duration<double>(lost).count() /
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Spins until the steady clock reaches `until`.
inline void vSpin_Until(std::chrono::steady_clock::time_point until) {
  while (std::chrono::steady_clock::now() < until) {
  }
}
