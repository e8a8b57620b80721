#include "platform/driver/simulated/gaussian_noise.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int TABLE_SIZE = 1 << GaussianNoise::TABLE_BITS;
constexpr uint64_t TABLE_SEED = 20261216;

// Uniform in (0, 1]: never 0, so the logarithm stays finite. The top 53 bits fill a double's
// mantissa exactly.
double Uniform(std::mt19937_64& engine) {
  return static_cast<double>((engine() >> 11) + 1) * 0x1.0p-53;
}

// A fixture's noise is a few code steps on 64 conversions a cycle: drawn from a table made once,
// each sample costs a few nanoseconds where Box-Muller costs tens, and a simulated run at 100000
// cycles a second measures the program rather than its simulation.
const std::array<double, TABLE_SIZE>& Deviates() {
  static const std::array<double, TABLE_SIZE> table = [] {
    std::array<double, TABLE_SIZE> t{};
    std::mt19937_64 engine(TABLE_SEED);
    for (int i = 0; i < TABLE_SIZE; i += 2) {
      const double radius = std::sqrt(-2.0 * std::log(Uniform(engine)));
      const double angle = 2.0 * std::numbers::pi * Uniform(engine);
      t[static_cast<size_t>(i)] = radius * std::cos(angle);
      t[static_cast<size_t>(i) + 1] = radius * std::sin(angle);
    }
    // Centred and scaled: the table's own mean and deviation are exactly the distribution's.
    double sum = 0, squares = 0;
    for (double x : t) sum += x;
    const double mean = sum / TABLE_SIZE;
    for (double x : t) squares += (x - mean) * (x - mean);
    const double deviation = std::sqrt(squares / TABLE_SIZE);
    for (double& x : t) x = (x - mean) / deviation;
    return t;
  }();
  return table;
}

constexpr int SAMPLES_PER_DRAW = 64 / GaussianNoise::TABLE_BITS;

}  // namespace

double GaussianNoise::Next() {
  const std::array<double, TABLE_SIZE>& table = Deviates();
  if (left_ == 0) {
    draw_ = engine_();
    left_ = SAMPLES_PER_DRAW;
  }
  const auto index = static_cast<size_t>(draw_ & (TABLE_SIZE - 1));
  draw_ >>= TABLE_BITS;
  --left_;
  return table[index];
}
