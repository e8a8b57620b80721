// bString_Is_Number against the plain reference, under both separators, with or without
// integer_only and with bounds from the settings panel's table and a few more.
// Input: one byte of choices, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/number_reference.h"
#include "platform/forms/number_text.h"
#include "util/numeric_text.h"

namespace {

const double kBounds[8] = {0, 1, 100000, 0.00001, 0.16999, -10, 20, 1e-300};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const bool integer_only = (choice & 1) != 0;
  const char separator = (choice & 2) != 0 ? ',' : '.';
  const double lower = kBounds[(choice >> 2) & 7];
  const double upper = kBounds[(choice >> 5) & 7];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  SetDecimalSeparator(separator);
  const bool actual = bString_Is_Number(text, integer_only, lower, upper);
  const bool expected = Reference_Is_Number(text, integer_only, lower, upper, separator);
  if (actual != expected) std::abort();
  return 0;
}
