// The nine input ranges of the board: the code the driver takes, the caption the window shows
// and the volts the range spans. One table, read by the default-range list, the range labels
// and the automatic range choice.
#pragma once

#include <cstdint>
#include <string>

struct RangeCode {
  uint16_t code;
  const char* caption;
  double low, high;
};

constexpr int RANGE_CODE_COUNT = 9;

// In the order of the default-range list: unipolar widest first, then bipolar widest first.
extern const RangeCode RANGE_CODES[RANGE_CODE_COUNT];

// The entry of a range code, or none for a code the board does not know.
const RangeCode* pRange_By_Code(uint16_t code);
// The entry whose caption equals the text exactly, or none.
const RangeCode* pRange_By_Caption(const std::string& caption);
// The caption of a range code; empty for a code the board does not know.
std::string sRange_Caption(uint16_t code);
