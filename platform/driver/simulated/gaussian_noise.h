// Seeded gaussian noise over a 64-bit Mersenne Twister, so one seed gives the same sequence on
// every machine and library.
#pragma once

#include <cstdint>
#include <random>

class GaussianNoise {
 public:
  explicit GaussianNoise(uint64_t seed) : engine_(seed) {}
  // The next sample of the standard normal distribution (mean 0, deviation 1).
  double Next();

  // Deviates drawn from: 2^14 of them, made once by Box-Muller from a fixed seed.
  static constexpr int TABLE_BITS = 14;

 private:
  std::mt19937_64 engine_;
  uint64_t draw_ = 0;  // the engine's latest number, spent TABLE_BITS at a time
  int left_ = 0;       // samples still in draw_
};
