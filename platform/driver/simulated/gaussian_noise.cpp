#include "platform/driver/simulated/gaussian_noise.h"

#include <cmath>
#include <numbers>

double GaussianNoise::Uniform() {
  // The top 53 bits fill a double's mantissa exactly.
  return static_cast<double>((engine_() >> 11) + 1) * 0x1.0p-53;
}

double GaussianNoise::Next() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  double radius = std::sqrt(-2.0 * std::log(Uniform()));
  double angle = 2.0 * std::numbers::pi * Uniform();
  spare_ = radius * std::sin(angle);
  has_spare_ = true;
  return radius * std::cos(angle);
}
