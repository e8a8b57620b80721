#include "util/number_round.h"

#include <cmath>
#include <string>

#include "platform/forms/number_text.h"

namespace {

// The general text of a magnitude written out without exponent: "3.05E-5" becomes "0.0000305",
// "1.2E16" becomes "12000000000000000". A text without exponent comes back as it is.
std::string sPositional(const std::string& text) {
  const size_t e = text.find('E');
  if (e == std::string::npos) return text;
  const char separator = DecimalSeparator();
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (text[i] != separator) digits += text[i];
  }
  const int exponent = std::stoi(text.substr(e + 1));
  if (exponent < 0) {
    return "0" + std::string(1, separator) + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return digits + std::string(whole - digits.size(), '0');
  return digits.substr(0, whole) + separator + digits.substr(whole);
}

}  // namespace

long double dNumber_Round(double value, int digits, bool half_up) {
  if (digits < 0 || !std::isfinite(value)) return value;
  // Only the leading minus is the sign: an exponent form such as 3.05E-5 holds one too.
  std::string text = FloatToStr(value);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  text = sPositional(text);

  const size_t separator = text.find(DecimalSeparator());
  if (separator == std::string::npos) return value;
  const size_t decimals = text.size() - separator - 1;
  const size_t keep = static_cast<size_t>(digits);
  if (decimals <= keep) return value;
  const char next = text[separator + keep + 1];
  const std::string head = keep == 0 ? text.substr(0, separator) : text.substr(0, separator + keep + 1);

  long double read = 0;
  TextToFloat(head, read);
  double h = static_cast<double>(read);
  double up = h + std::pow(10.0, -digits);
  if (negative) {
    h = -h;
    up = -up;
  }
  return (half_up && next - '0' >= 5) ? up : h;
}
