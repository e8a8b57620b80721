#include "platform/forms/number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/forms/exceptions.h"

namespace {

char& g_decimal_separator = number_text_detail::decimal_separator;

// The most significant digits a long double carries; more would only print noise.
constexpr int MAX_PRECISION = 18;

// A finite value rounded to `precision` significant digits: the digits (no leading zero unless
// the value is 0) and the decimal exponent of the first one.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

DecimalDigits vRound_To_Digits(long double value, int precision) {
  DecimalDigits result;
  result.negative = std::signbit(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", precision - 1, std::fabs(value));
  // The radix character follows whatever LC_NUMERIC says, so collect digits up to the 'e'.
  const char* p = text;
  for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
    if (*p >= '0' && *p <= '9') result.digits += *p;
  }
  if (*p != '\0') result.exponent = std::atoi(p + 1);
  return result;
}

void vDrop_Trailing_Zeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

bool bAll_Zero(const std::string& digits) {
  return digits.find_first_not_of('0') == std::string::npos;
}

std::string sNon_Finite(long double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string sGeneral(long double value, int precision) {
  if (!std::isfinite(value)) return sNon_Finite(value);
  if (value == 0) return "0";
  DecimalDigits d = vRound_To_Digits(value, precision);
  vDrop_Trailing_Zeros(d.digits);
  std::string out = d.negative ? "-" : "";
  const int count = static_cast<int>(d.digits.size());
  if (d.exponent >= -4 && d.exponent < precision) {
    if (d.exponent < 0) {
      out += '0';
      out += g_decimal_separator;
      out.append(static_cast<size_t>(-d.exponent - 1), '0');
      out += d.digits;
    } else if (count <= d.exponent + 1) {
      out += d.digits;
      out.append(static_cast<size_t>(d.exponent + 1 - count), '0');
    } else {
      out += d.digits.substr(0, static_cast<size_t>(d.exponent + 1));
      out += g_decimal_separator;
      out += d.digits.substr(static_cast<size_t>(d.exponent + 1));
    }
    return out;
  }
  out += d.digits[0];
  if (count > 1) {
    out += g_decimal_separator;
    out += d.digits.substr(1);
  }
  out += 'E';
  out += std::to_string(d.exponent);
  return out;
}

// Adds one to a string of decimal digits.
void vIncrement(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The digits times 10^decimals as a whole number, rounded half away from zero on the first digit
// dropped.
std::string sScaled(const DecimalDigits& d, int decimals) {
  std::string scaled = d.digits;
  const int shift = d.exponent - (static_cast<int>(d.digits.size()) - 1) + decimals;
  if (shift >= 0) {
    scaled.append(static_cast<size_t>(shift), '0');
    return scaled;
  }
  const int drop = -shift;
  const int keep = static_cast<int>(scaled.size()) - drop;
  char first_dropped = '0';
  if (keep >= 0) first_dropped = scaled[static_cast<size_t>(keep)];
  scaled = keep > 0 ? scaled.substr(0, static_cast<size_t>(keep)) : "0";
  if (first_dropped >= '5') vIncrement(scaled);
  return scaled;
}

std::string sFixed(long double value, int precision, int decimals) {
  if (!std::isfinite(value)) return sNon_Finite(value);
  const DecimalDigits d = vRound_To_Digits(value, precision);
  if (d.exponent + 1 > precision) return sGeneral(value, precision);

  // When every decimal shown lies within the precision, the value is rounded once, from its own
  // decimal form (all the digits a long double carries): rounding to the precision first would
  // round twice (0.12345674999999999 would show 0.1234568). Otherwise the digits beyond the
  // precision show as zeros and nothing is rounded at the decimals.
  const bool within_precision = d.exponent + 1 + decimals <= precision;
  std::string scaled = sScaled(within_precision ? vRound_To_Digits(value, MAX_PRECISION) : d, decimals);
  if (scaled.size() < static_cast<size_t>(decimals) + 1) {
    scaled.insert(0, static_cast<size_t>(decimals) + 1 - scaled.size(), '0');
  }
  std::string out = (d.negative && !bAll_Zero(scaled)) ? "-" : "";
  const size_t whole = scaled.size() - static_cast<size_t>(decimals);
  out += scaled.substr(0, whole);
  if (decimals > 0) {
    out += g_decimal_separator;
    out += scaled.substr(whole);
  }
  return out;
}

int iClamp_Precision(int precision) {
  if (precision < 1) return 1;
  return precision > MAX_PRECISION ? MAX_PRECISION : precision;
}

[[noreturn]] void vRaise_Not_Integer(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

int iDigit_Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void SetDecimalSeparator(char c) {
  g_decimal_separator = c;
}

void InitDecimalSeparatorFromLocale() {
  char separator = '.';
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const lconv* conv = std::localeconv();
    const char point = conv != nullptr && conv->decimal_point != nullptr ? conv->decimal_point[0] : '\0';
    // A multi-byte separator cannot be one character of our texts; keep '.' then.
    if (point > ' ' && point < 0x7F && (conv->decimal_point[1] == '\0')) separator = point;
  }
  std::setlocale(LC_NUMERIC, "C");
  g_decimal_separator = separator;
}

std::string FloatToStr(long double value) {
  return sGeneral(value, 15);
}

std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
  precision = iClamp_Precision(precision);
  if (format == TFloatFormat::ffGeneral) return sGeneral(value, precision);
  return sFixed(value, precision, digits < 0 ? 0 : (digits > 18 ? 18 : digits));
}

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

int StrToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) vRaise_Not_Integer(text);
  // Decimal must stay within the 32-bit range; hexadecimal takes up to 32 bits as they stand
  // ($FFFFFFFF is -1).
  const int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = iDigit_Value(text[i]);
    if (digit < 0 || digit >= base) vRaise_Not_Integer(text);
    magnitude = magnitude * base + digit;
    if (magnitude > limit) vRaise_Not_Integer(text);
  }
  const int64_t value =
      base == 16 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(magnitude))) : magnitude;
  return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(negative ? -value : value)));
}

int StrToIntDef(const std::string& text, int def) {
  try {
    return StrToInt(text);
  } catch (const EConvertError&) {
    return def;
  }
}

bool TextToFloat(const std::string& text, long double& value) {
  std::string c_text;
  bool has_digit = false;
  bool has_separator = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9') {
      has_digit = true;
      c_text += ch;
    } else if (ch == g_decimal_separator && !has_separator) {
      has_separator = true;
      c_text += '.';
    } else if (ch == '-' && i == 0) {
      c_text += ch;
    } else {
      return false;
    }
  }
  if (!has_digit) {
    // A separator alone (with or without the minus) is the number 0; nothing at all is not a number.
    if (!has_separator) return false;
    value = 0.0L;
    return true;
  }
  // from_chars reads as strtold does in the "C" locale, whatever LC_NUMERIC holds.
  long double read = 0;
  const auto [end, error] = std::from_chars(c_text.data(), c_text.data() + c_text.size(), read);
  if (error == std::errc::result_out_of_range) {
    // Only a text of thousands of digits gets here: too large is infinite, too small is 0.
    const bool negative = c_text[0] == '-';
    const size_t first = c_text.find_first_of("123456789");
    const size_t point = c_text.find('.');
    const bool large = first != std::string::npos && (point == std::string::npos || first < point);
    read = large ? std::numeric_limits<long double>::infinity() : 0.0L;
    if (negative) read = -read;
  } else if (error != std::errc() || end != c_text.data() + c_text.size()) {
    return false;
  }
  value = read;
  return true;
}
