/*
 * Checks the table of input ranges against an independent copy written out here, then the lookups
 * by code and by caption that work on it. Order and exact caption bytes both count, since captions
 * are matched as text.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/range_codes.h"

namespace {

// Limits are in volts and are compared exactly, without a tolerance.
struct RangeRow {
  uint16_t code;
  std::string caption;
  double low, high;
};

// The order is the order of the default-range list.
const RangeRow kExpected[RANGE_CODE_COUNT] = {
    {16, "0-10В", 0, 10},     {17, "0-5В", 0, 5},         {18, "0-2.5В", 0, 2.5},
    {19, "0-1.25В", 0, 1.25}, {4, "±10В", -10, 10},       {0, "±5В", -5, 5},
    {1, "±2.5В", -2.5, 2.5},  {2, "±1.25В", -1.25, 1.25}, {3, "±0.625В", -0.625, 0.625},
};

TEST(RangeCodes, TableHoldsTheNineRangesInListOrder) {
  for (int i = 0; i < RANGE_CODE_COUNT; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RANGE_CODES[i].code, kExpected[i].code);
    EXPECT_EQ(std::string(RANGE_CODES[i].caption), kExpected[i].caption);
    EXPECT_EQ(RANGE_CODES[i].low, kExpected[i].low);
    EXPECT_EQ(RANGE_CODES[i].high, kExpected[i].high);
  }
}

TEST(RangeCodes, CaptionsEndInCyrillicVeAndUsePlusMinusSign) {
  for (const RangeCode& range : RANGE_CODES) {
    const std::string caption = range.caption;
    SCOPED_TRACE(caption);
    ASSERT_GE(caption.size(), 2u);
    // The letter takes two bytes in UTF-8, hence the size check before the subtraction.
    EXPECT_EQ(caption.substr(caption.size() - 2), "\xD0\x92");  // U+0412
    if (range.low < 0) {
      EXPECT_EQ(caption.substr(0, 2), "\xC2\xB1");  // U+00B1
    }
  }
}

TEST(RangeCodes, LookupsByCodeAndCaptionAgree) {
  for (const RangeCode& range : RANGE_CODES) {
    // Compares addresses: the lookup returns the table's own entry, not a copy.
    EXPECT_EQ(pRange_By_Code(range.code), &range);
    EXPECT_EQ(pRange_By_Caption(range.caption), &range);
    EXPECT_EQ(sRange_Caption(range.code), range.caption);
  }
}

TEST(RangeCodes, UnknownCodeOrCaptionFindsNothing) {
  // Values just outside the used codes 0 to 4 and 16 to 19, plus the largest 16-bit one.
  for (uint16_t code : {5, 15, 20, 65535}) {
    EXPECT_EQ(pRange_By_Code(code), nullptr) << code;
    EXPECT_EQ(sRange_Caption(code), "") << code;
  }
  // Near misses: a Latin B, a lower-case letter, an ASCII plus and minus, a trailing space.
  for (const char* caption : {"", "0-10B", "0-10в", "+-5В", "±5В "}) {
    EXPECT_EQ(pRange_By_Caption(caption), nullptr) << caption;
  }
}

}  // namespace
