/*
 * Checks the conversions between numbers and text, mostly by tables of a value and its exact text.
 * The decimal separator is one setting shared by the whole process, read both when writing and
 * when reading numbers, so tests set it themselves and the fixture puts the old one back.
 * Formatting is checked in a general form with 15 significant digits and in a fixed form with a
 * given count of decimals. Reading is checked for what it accepts, what it refuses and how it
 * treats values out of range. Two tests also change the C locale or the environment and restore
 * them by hand.
 */
#include "platform/forms/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/forms/exceptions.h"

namespace {

// Every test leaves the separator as it found it.
class NumberTextTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = DecimalSeparator(); }
  void TearDown() override { SetDecimalSeparator(saved_); }

 private:
  char saved_ = '.';
};

// One value with its text under both separators; the name only labels a failure.
struct FormatCase {
  const char* name;
  long double value;
  const char* dot;    // with '.' as the separator
  const char* comma;  // with ','
};

const std::vector<FormatCase>& GeneralCases() {
  // The rows mark where the form changes: positional from 0.0001 up to 15 integer digits, with an
  // exponent outside that. So 2^-13 = 0.0001220703125 stays positional and 2^-15 becomes
  // 3.0517578125E-5. The choice is made after rounding: 999999999999999.9 rounds to 16 digits and
  // reads 1E15. Negative zero loses its sign.
  static const std::vector<FormatCase> cases = {
      {"two_to_minus_13_positional", std::ldexp(1.0L, -13), "0.0001220703125", "0,0001220703125"},
      {"two_to_minus_15_exponent", std::ldexp(1.0L, -15), "3.0517578125E-5", "3,0517578125E-5"},
      {"float_tenth_widened", static_cast<double>(0.1f), "0.100000001490116", "0,100000001490116"},
      {"smallest_positional", 0.0001L, "0.0001", "0,0001"},
      {"fifteen_integer_digits", 123456789012345.0L, "123456789012345", "123456789012345"},
      {"sixteen_integer_digits", 1234567890123456.0L, "1.23456789012346E15", "1,23456789012346E15"},
      {"negative", -2.5L, "-2.5", "-2,5"},
      {"whole", 31999.0L, "31999", "31999"},
      {"exponent_without_decimals", 1e20L, "1E20", "1E20"},
      {"small_exponent", 1.5e-7L, "1.5E-7", "1,5E-7"},
      {"negative_small", -1.5e-7L, "-1.5E-7", "-1,5E-7"},
      {"zero", 0.0L, "0", "0"},
      {"negative_zero", -0.0L, "0", "0"},
      {"rounds_up_into_exponent_form", 999999999999999.9L, "1E15", "1E15"},
      {"rounds_up_into_positional", 0.000099999999999999999L, "0.0001", "0,0001"},
      {"just_below_positional", 0.0000999L, "9.99E-5", "9,99E-5"},
      {"float_seven_tenths", static_cast<double>(0.7f), "0.699999988079071", "0,699999988079071"},
      {"double_third", 1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
      {"code_4095", 4095.0L, "4095", "4095"},
      {"ninety_nine_point_nine", 99.9L, "99.9", "99,9"},
  };
  return cases;
}

TEST_F(NumberTextTest, FloatToStrGeneralFormatTable) {
  for (const FormatCase& c : GeneralCases()) {
    SetDecimalSeparator('.');
    EXPECT_EQ(FloatToStr(c.value), c.dot) << c.name;
    SetDecimalSeparator(',');
    EXPECT_EQ(FloatToStr(c.value), c.comma) << c.name;
  }
}

TEST_F(NumberTextTest, FloatToStrNonFinite) {
  EXPECT_EQ(FloatToStr(INFINITY), "INF");
  EXPECT_EQ(FloatToStr(-INFINITY), "-INF");
  EXPECT_EQ(FloatToStr(NAN), "NAN");
}

// The radix character of the C library must not leak into the texts.
TEST_F(NumberTextTest, FloatToStrIgnoresProcessLocale) {
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // A copy, because a later setlocale may overwrite the text the pointer leads to.
  const std::string restore = saved != nullptr ? saved : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) {
    // Leaving here needs no restoring: a setlocale that fails changes nothing.
    GTEST_SKIP() << "no locale with a comma separator installed";
  }
  SetDecimalSeparator('.');
  // The checks from here on are EXPECTs, so a failure still reaches the line that restores the
  // locale.
  EXPECT_EQ(FloatToStr(-2.5L), "-2.5");
  EXPECT_EQ(FloatToStrF(0.0138L, TFloatFormat::ffFixed, 15, 7), "0.0138000");
  long double v = 0;
  EXPECT_TRUE(TextToFloat("2.5", v));
  EXPECT_EQ(v, 2.5L);
  std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST_F(NumberTextTest, FloatToStrFFixedTable) {
  struct Case {
    const char* name;
    long double value;
    const char* text;
  };
  // Halves round away from zero and are judged on the decimal digits, so 1.00000005 gives
  // 1.0000001. A value that rounds to nothing loses its minus. 1e16 has 17 integer digits, more
  // than the precision of 15, and falls back to the exponent form. For 12345678901.123456789 the
  // 11 integer digits leave 4 decimals, .1235, and zeros fill the rest.
  const Case cases[] = {
      {"keeps_seven_decimals", 0.0012345L, "0.0012345"},
      {"float_two_hundredths", static_cast<double>(0.02f), "0.0200000"},
      {"whole_number_padded", 2.0L, "2.0000000"},
      {"short_fraction_padded", 0.0138L, "0.0138000"},
      {"negative", -0.5L, "-0.5000000"},
      {"zero", 0.0L, "0.0000000"},
      {"negative_zero_has_no_minus", -0.0L, "0.0000000"},
      {"rounds_to_zero_without_minus", -0.00000001L, "0.0000000"},
      {"half_rounds_away_from_zero", 0.00000005L, "0.0000001"},
      {"negative_half_rounds_away", -0.00000005L, "-0.0000001"},
      {"carry_into_integer_part", 0.99999999L, "1.0000000"},
      {"carry_adds_a_digit", 9.99999999L, "10.0000000"},
      {"decimal_text_not_binary_decides", 1.00000005L, "1.0000001"},
      {"float_seven_tenths", static_cast<double>(0.7f), "0.7000000"},
      {"fifteen_integer_digits", 123456789012345.0L, "123456789012345.0000000"},
      {"more_integer_digits_than_precision", 1e16L, "1E16"},
      {"large_negative_whole", -100000.0L, "-100000.0000000"},
      // Rounded once, at the seventh decimal: rounding to 15 digits first would make these ...68.
      {"just_below_half_rounds_down", 0.12345674999999999L, "0.1234567"},
      {"just_below_half_as_a_double", 0.12345674999999999, "0.1234567"},
      {"negative_just_below_half", -0.12345674999999999L, "-0.1234567"},
      {"whole_part_just_below_half", 12.34567874999999L, "12.3456787"},
      {"just_above_half_rounds_up", 0.12345675000000001L, "0.1234568"},
      {"digits_beyond_precision_show_zeros", 12345678901.123456789L, "12345678901.1235000"},
  };
  SetDecimalSeparator('.');
  for (const Case& c : cases) EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffFixed, 15, 7), c.text) << c.name;
  SetDecimalSeparator(',');
  EXPECT_EQ(FloatToStrF(0.0138L, TFloatFormat::ffFixed, 15, 7), "0,0138000");
  // With no decimals the separator is left out as well.
  EXPECT_EQ(FloatToStrF(2.0L, TFloatFormat::ffFixed, 15, 0), "2");
  EXPECT_EQ(FloatToStrF(2.5L, TFloatFormat::ffFixed, 15, 0), "3");
  // The general form keeps its decimal although the last argument is 0.
  EXPECT_EQ(FloatToStrF(-2.5L, TFloatFormat::ffGeneral, 15, 0), "-2,5");
}

TEST_F(NumberTextTest, IntToStrCoversTheWholeRange) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483647), "-2147483647");
  // The lowest value has no positive counterpart in 64 bits, so negating it first would overflow.
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}

TEST_F(NumberTextTest, StrToIntAcceptedTexts) {
  struct Case {
    const char* text;
    int value;
  };
  // Decimal texts must fit a signed 32-bit int, while hexadecimal ones may use all 32 bits and
  // wrap: $FFFFFFFF is -1. Blanks are allowed in front only. The lowest int is written as a
  // subtraction because 2147483648 alone doesn't fit an int.
  const Case cases[] = {
      {"0", 0},
      {"8", 8},
      {"-1", -1},
      {"+7", 7},
      {"  42", 42},
      {"007", 7},
      {"0x10", 16},
      {"0X1f", 31},
      {"$FF", 255},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},
      {"0x7FFFFFFF", 2147483647},
  };
  for (const Case& c : cases) {
    // The outer check turns an exception into a failure of this row, and the loop goes on with the
    // next.
    EXPECT_NO_THROW(EXPECT_EQ(StrToInt(c.text), c.value) << c.text) << c.text;
  }
}

TEST_F(NumberTextTest, StrToIntRefusedTextsNameTheText) {
  // Includes the first values out of range on either side, 2147483648 and -2147483649, and
  // $100000000, which needs 33 bits. The text with percent signs must come back in the message
  // unchanged, not be used as a format.
  const char* texts[] = {"",
                         " ",
                         "abc",
                         "12 ",
                         "1.5",
                         "1,5",
                         "0x",
                         "$",
                         "-",
                         "+",
                         "--1",
                         "1e3",
                         "0x1G",
                         "2147483648",
                         "-2147483649",
                         "$100000000",
                         "99999999999999999999",
                         "%s%n%d",
                         "12a"};
  for (const char* text : texts) {
    try {
      StrToInt(text);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
    }
  }
}

TEST_F(NumberTextTest, StrToIntDefFallsBackOnlyForRefusedTexts) {
  EXPECT_EQ(StrToIntDef("word", 5), 5);
  EXPECT_EQ(StrToIntDef("", -3), -3);
  EXPECT_EQ(StrToIntDef("0x10", 5), 16);
  // A valid 0 is returned as it is and isn't taken for a failure.
  EXPECT_EQ(StrToIntDef("0", 5), 0);
}

TEST_F(NumberTextTest, TextToFloatTable) {
  struct Case {
    const char* name;
    char separator;
    const char* text;
    bool ok;
    long double value;
  };
  // At least a digit or a separator is required, so "." reads as 0 while "-" alone is refused.
  // Blanks, a plus sign and exponents are refused too, and only the current separator counts.
  const Case cases[] = {
      {"plain", '.', "2.5", true, 2.5L},
      {"comma_separator", ',', "2,5", true, 2.5L},
      {"dot_refused_under_comma", ',', "2.5", false, 0},
      {"negative", '.', "-0.125", true, -0.125L},
      {"whole", '.', "100000", true, 100000.0L},
      {"leading_separator", '.', ".5", true, 0.5L},
      {"trailing_separator", '.', "5.", true, 5.0L},
      {"lone_separator_is_zero", '.', ".", true, 0.0L},
      {"minus_separator_is_zero", '.', "-.", true, 0.0L},
      {"empty", '.', "", false, 0},
      {"minus_alone", '.', "-", false, 0},
      {"two_separators", '.', "1.2.3", false, 0},
      {"inner_minus", '.', "1-2", false, 0},
      {"blank", '.', " 1", false, 0},
      {"plus", '.', "+1", false, 0},
      {"exponent", '.', "1e3", false, 0},
  };
  for (const Case& c : cases) {
    SetDecimalSeparator(c.separator);
    // No row expects -99, so an accepted text that stored nothing would fail the comparison.
    long double value = -99;
    EXPECT_EQ(TextToFloat(c.text, value), c.ok) << c.name;
    // Nothing is asked of the value after a refusal.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
}

// The text is read in extended precision: a decimal that a double holds only approximately
// reads as the nearest long double, not as the double.
TEST_F(NumberTextTest, TextToFloatReadsExtendedPrecision) {
  SetDecimalSeparator('.');
  long double value = 0;
  ASSERT_TRUE(TextToFloat("0.16999", value));
  EXPECT_EQ(value, 0.16999L);
  // The nearest double lies slightly above the nearest long double, so reading through a double
  // would fail here. This needs a long double wider than double.
  EXPECT_LT(value, static_cast<long double>(0.16999));
  ASSERT_TRUE(TextToFloat("0.00001", value));
  EXPECT_LT(value, static_cast<long double>(0.00001));
}

// Texts beyond the range of long double read as strtold reads them: infinite or 0.
TEST_F(NumberTextTest, TextToFloatBeyondTheRange) {
  SetDecimalSeparator('.');
  long double value = 0;
  // 10^5000 is above the largest long double, about 1.19 * 10^4932. The text still counts as a
  // valid number.
  ASSERT_TRUE(TextToFloat("1" + std::string(5000, '0'), value));
  EXPECT_EQ(value, std::numeric_limits<long double>::infinity());
  ASSERT_TRUE(TextToFloat("-1" + std::string(5000, '0') + ".5", value));
  EXPECT_EQ(value, -std::numeric_limits<long double>::infinity());
  // 10^-5001 is below the smallest value a long double can hold, so it becomes 0.
  ASSERT_TRUE(TextToFloat("0." + std::string(5000, '0') + "1", value));
  EXPECT_EQ(value, 0.0L);
}

TEST_F(NumberTextTest, InitDecimalSeparatorFromLocaleLeavesNumericLocaleC) {
  const char* saved_env = std::getenv("LC_ALL");
  // Copied at once, because setenv may make the pointer from getenv invalid.
  const std::string saved = saved_env != nullptr ? saved_env : "";
  // LC_ALL overrides the other locale variables, so the result doesn't depend on them.
  setenv("LC_ALL", "C", 1);
  // Set to the other character first, so that '.' afterwards can only come from the call.
  SetDecimalSeparator(',');
  InitDecimalSeparatorFromLocale();
  EXPECT_EQ(DecimalSeparator(), '.');
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

  // The setlocale call only probes whether the locale is installed; without it this half is passed
  // over.
  if (setenv("LC_ALL", "ru_RU.UTF-8", 1) == 0 && std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr) {
    // The probe itself switched the process to the comma locale, which has to be undone before the
    // call under test.
    std::setlocale(LC_NUMERIC, "C");
    InitDecimalSeparatorFromLocale();
    EXPECT_EQ(DecimalSeparator(), ',');
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  }
  // A variable that was unset is removed again, not left behind as an empty one.
  if (saved_env != nullptr) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
