// The input ranges of the board's converter: range code and the volts at code 0 and code 4095.
#pragma once

#include <cstdint>

struct DriverInputRange {
  uint16_t Code;
  double Low;
  double High;
};

constexpr int ADC_FULL_SCALE_CODE = 4095;

// The nine ranges the board has, in the order of its range table.
extern const DriverInputRange DRIVER_INPUT_RANGES[9];

// The range of a code, or none for a code the board does not have.
const DriverInputRange* FindDriverInputRange(uint16_t code);

// The 12-bit code of a voltage: 0 at the low end, 4095 at the high end, rounded to the
// nearest code; a voltage beyond the range reads the code of the end it passed.
uint16_t VoltsToCode(double volts, const DriverInputRange& range);
// The voltage a code stands for: Low + code * (High - Low) / 4095.
float CodeToVolts(uint16_t code, const DriverInputRange& range);
