// Numbers as the records write them: "." as the separator whatever the locale.
#pragma once

#include <string>

// Enough significant digits (9) that reading the text back gives the same single-precision value.
std::string sRecord_Float(float value);
// At most this many significant digits, for a page a person reads.
std::string sRecord_Short(double value, int digits = 6);
// Exactly this many decimals.
std::string sRecord_Fixed(double value, int decimals);
