// Number texts with the one regional decimal separator.
#pragma once

#include <cstdint>
#include <string>

namespace number_text_detail {
inline char decimal_separator = '.';
}

// The decimal separator that formatting and reading share; read by every number caption set,
// so kept inline.
inline char DecimalSeparator() {
  return number_text_detail::decimal_separator;
}
void SetDecimalSeparator(char c);
// Takes the separator from the user's locale (LC_NUMERIC); '.' when the locale gives none.
void InitDecimalSeparatorFromLocale();

enum class TFloatFormat { ffGeneral, ffFixed };

// General format: 15 significant digits, trailing zeros dropped, positional from 1E-4 up to
// 15 integer digits, else d.dddE-n / d.dddEn.
std::string FloatToStr(long double value);
// Fixed format: `digits` decimals, rounded once from the value's decimal form (the 18 digits a
// long double carries), half away from zero; digits
// beyond `precision` significant ones show as zeros, and a value with more than `precision`
// whole digits takes the general format.
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits);
std::string IntToStr(int64_t value);
// Decimal, or hexadecimal after "$", "0x" or "0X"; raises EConvertError naming the text.
int StrToInt(const std::string& text);
// As StrToInt, or the default when the text is not a whole number.
int StrToIntDef(const std::string& text, int def);
// Reads a plain decimal text with the regional separator in extended precision.
// False when the text is not a number.
bool TextToFloat(const std::string& text, long double& value);
