#include "records/record_numbers.h"

#include <charconv>

namespace {

std::string sChars(char* first, std::to_chars_result result) {
  return std::string(first, result.ptr);
}

}  // namespace

std::string sRecord_Float(float value) {
  char buffer[64];
  const std::string shortest =
      sChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general));
  // Spreadsheets and JSON readers take a number as a double first: the rare text whose double
  // narrows to the float beside this one (7.038531e-26) is written as the widened value instead.
  double wide = 0;
  const auto read = std::from_chars(shortest.data(), shortest.data() + shortest.size(), wide);
  if (read.ec != std::errc() || static_cast<float>(wide) == value || value != value) return shortest;
  return sChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::general, 17));
}

double dRecord_Float(float value) {
  const std::string text = sRecord_Float(value);
  double wide = value;  // infinities and NaN: no digits to keep
  std::from_chars(text.data(), text.data() + text.size(), wide);
  return wide;
}

std::string sRecord_Short(double value, int digits) {
  char buffer[64];
  if (value == 0.0) value = 0.0;  // no "-0"
  return sChars(buffer,
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits));
}

std::string sRecord_Fixed(double value, int decimals) {
  char buffer[400];
  if (value == 0.0) value = 0.0;
  return sChars(buffer,
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals));
}
