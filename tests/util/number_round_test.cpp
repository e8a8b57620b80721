/*
 * Runs dNumber_Round over a table of values under both decimal separators, then checks the type of
 * its result and the inputs it hands back untouched. The rows describe rounding on the decimal
 * digits of a number, where the first dropped digit decides.
 */
#include "util/number_round.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/forms/number_text.h"

namespace {

struct RoundCase {
  const char* name;
  double value;
  int digits;
  bool half_up;
  double expected;
};

// For 3.0517578125e-5 at six decimals, 0.0000305... keeps 0.000030, the first dropped digit is 5,
// and the result is 0.000031. The float 0.7f is slightly below 0.7, so cutting it to one decimal
// gives 0.6.
const RoundCase CASES[] = {
    {"half_up_two_decimals", 12.345, 2, true, 12.35},
    {"cut_two_decimals", 12.345, 2, false, 12.34},
    {"below_half", 12.344, 2, true, 12.34},
    {"below_half_cut", 12.344, 2, false, 12.34},
    {"negative_half_away_from_zero", -2.5, 0, true, -3},
    {"negative_cut_toward_zero", -2.5, 0, false, -2},
    {"negative_below_half", -2.4, 0, true, -2},
    {"below_half_whole", 2.4, 0, true, 2},
    {"half_whole", 0.5, 0, true, 1},
    {"negative_half_whole", -0.5, 0, true, -1},
    {"whole_unchanged", 7, 0, true, 7},
    {"fewer_decimals_unchanged", 1.5, 3, true, 1.5},
    {"exact_decimals_unchanged", 12.34, 2, true, 12.34},
    {"float_seven_tenths_whole", static_cast<double>(0.7f), 0, true, 1},
    {"float_seven_tenths_one_decimal", static_cast<double>(0.7f), 1, true, 0.7},
    {"float_seven_tenths_cut", static_cast<double>(0.7f), 1, false, 0.6},
    {"only_first_dropped_digit_decides", 0.25, 0, true, 0},
    {"later_digits_ignored", 0.349, 1, true, 0.3},
    {"carry_through_nines", 9.96, 1, true, 10},
    {"percent", 99.95, 1, true, 100},
    // Exponent forms, written out positionally first.
    {"tiny_rounds_to_zero", 3e-5, 4, true, 0},
    {"tiny_half_rounds_up", 5e-5, 4, true, 0.0001},
    {"tiny_negative_half", -5e-5, 4, true, -0.0001},
    {"tiny_cut", 5e-5, 4, false, 0},
    {"tiny_exact_decimals_unchanged", 5e-5, 5, true, 5e-5},
    {"tiny_more_decimals_unchanged", 3.0517578125e-5, 20, true, 3.0517578125e-5},
    {"tiny_six_decimals", 3.0517578125e-5, 6, true, 0.000031},
    {"tiny_whole", 9e-7, 0, true, 0},
    {"sixteen_integer_digits_unchanged", 1234567890123456.7, 0, true, 1234567890123456.7},
    {"huge_unchanged", 1e20, 2, true, 1e20},
    {"fifteen_significant_digits_unchanged", 123456789012345.67, 1, true, 123456789012345.67},
};

// The separator is process-wide. EXPECT lets the loops go on after a mismatch, so the saved one is
// put back for later tests.
TEST(NumberRound, TableUnderBothSeparators) {
  const char saved = DecimalSeparator();
  for (char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    for (const RoundCase& c : CASES) {
      EXPECT_DOUBLE_EQ(static_cast<double>(dNumber_Round(c.value, c.digits, c.half_up)), c.expected)
          << c.name << " with separator " << separator;
    }
  }
  SetDecimalSeparator(saved);
}

// The result is computed in double precision, then widened.
TEST(NumberRound, ResultIsADoubleValue) {
  const long double r = dNumber_Round(12.345, 2, true);
  // Where long double is wider, extra bits would be lost in the narrowing and make the two sides
  // differ.
  EXPECT_EQ(r, static_cast<long double>(static_cast<double>(r)));
}

TEST(NumberRound, NonFiniteAndNegativeDigitsComeBackUnchanged) {
  // NaN never equals itself, hence isnan.
  EXPECT_TRUE(std::isnan(dNumber_Round(NAN, 0, true)));
  EXPECT_EQ(dNumber_Round(INFINITY, 0, true), INFINITY);
  EXPECT_DOUBLE_EQ(static_cast<double>(dNumber_Round(2.5, -1, true)), 2.5);
}

}  // namespace
