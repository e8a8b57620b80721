/*
 * Both lookups scan one constant table and return a pointer into it, so the result stays valid for
 * the program's life and the caller must not free it.
 */
#include "board/range_codes.h"

// A code is not an index: code 0 (±5В) stands at index 5.
const RangeCode RANGE_CODES[RANGE_CODE_COUNT] = {
    {16, "0-10В", 0.0, 10.0},   {17, "0-5В", 0.0, 5.0},     {18, "0-2.5В", 0.0, 2.5},
    {19, "0-1.25В", 0.0, 1.25}, {4, "±10В", -10.0, 10.0},   {0, "±5В", -5.0, 5.0},
    {1, "±2.5В", -2.5, 2.5},    {2, "±1.25В", -1.25, 1.25}, {3, "±0.625В", -0.625, 0.625},
};

const RangeCode* pRange_By_Code(uint16_t code) {
  for (const RangeCode& range : RANGE_CODES) {
    if (range.code == code) return &range;
  }
  return nullptr;
}

const RangeCode* pRange_By_Caption(const std::string& caption) {
  for (const RangeCode& range : RANGE_CODES) {
    if (caption == range.caption) return &range;
  }
  return nullptr;
}

std::string sRange_Caption(uint16_t code) {
  const RangeCode* range = pRange_By_Code(code);
  return range ? range->caption : "";
}
