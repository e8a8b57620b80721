/*
 * Formats numbers with std::to_chars into stack buffers and returns the written part as a string.
 */
#include "records/record_numbers.h"

#include <charconv>

namespace {

// to_chars writes no terminating zero, so the length comes from its end pointer.
std::string sChars(char* first, std::to_chars_result result) { return std::string(first, result.ptr); }

}  // namespace

std::string sRecord_Float(float value) {
  char buffer[64];
  return sChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9));
}

std::string sRecord_Short(double value, int digits) {
  char buffer[64];
  if (value == 0.0) value = 0.0;  // no "-0"
  return sChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits));
}

std::string sRecord_Fixed(double value, int decimals) {
  // The largest double has 309 digits before the point in fixed notation, which 64 bytes could not
  // hold.
  char buffer[400];
  if (value == 0.0) value = 0.0;
  return sChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals));
}
