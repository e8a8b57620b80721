// Seeded gaussian noise: Box-Muller over a 64-bit Mersenne Twister, so one seed gives the
// same sequence on every machine and library.
#pragma once

#include <cstdint>
#include <random>

class GaussianNoise {
 public:
  explicit GaussianNoise(uint64_t seed) : engine_(seed) {}
  // The next sample of the standard normal distribution (mean 0, deviation 1).
  double Next();

 private:
  // Uniform in (0, 1]: never 0, so the logarithm stays finite.
  double Uniform();

  std::mt19937_64 engine_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};
