/*
 * Looks up an input range by its code and converts linearly between volts and the converter's
 * 12-bit codes within that range.
 */
#include "platform/driver/input_ranges.h"

#include <cmath>

const DriverInputRange DRIVER_INPUT_RANGES[9] = {
    {16, 0.0, 10.0}, {17, 0.0, 5.0}, {18, 0.0, 2.5},   {19, 0.0, 1.25},    {4, -10.0, 10.0},
    {0, -5.0, 5.0},  {1, -2.5, 2.5}, {2, -1.25, 1.25}, {3, -0.625, 0.625},
};

const DriverInputRange* FindDriverInputRange(uint16_t code) {
  for (const DriverInputRange& r : DRIVER_INPUT_RANGES) {
    if (r.Code == code) return &r;
  }
  return nullptr;
}

uint16_t VoltsToCode(double volts, const DriverInputRange& range) {
  // On the -5 to 5 V range 0 V scales to 2047.5 and rounds to 2048, which CodeToVolts turns back
  // into about 0.0012 V.
  double scaled = (volts - range.Low) / (range.High - range.Low) * ADC_FULL_SCALE_CODE;
  // Clamp before rounding so that far-out inputs (or NaN) cannot overflow the conversion.
  if (!(scaled > 0.0)) return 0;
  if (scaled >= ADC_FULL_SCALE_CODE) return ADC_FULL_SCALE_CODE;
  return static_cast<uint16_t>(std::lround(scaled));
}

float CodeToVolts(uint16_t code, const DriverInputRange& range) {
  return static_cast<float>(range.Low + code * (range.High - range.Low) / ADC_FULL_SCALE_CODE);
}
