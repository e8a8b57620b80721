// Numbers as the records write them: "." as the separator whatever the locale.
#pragma once

#include <string>

// The shortest text that reads back as the same single-precision value, so a value typed as
// 0.17 is written "0.17" (never the "0.170000002" of its widening); "e" only where %g puts it.
// A reader that takes it as a double first and narrows it gets the same float too.
std::string sRecord_Float(float value);
// The same value as the double whose shortest text is that one: a writer of doubles (the JSON's)
// then prints the float's own digits, and a reader's double narrows back to the float.
double dRecord_Float(float value);
// At most this many significant digits, for a page a person reads.
std::string sRecord_Short(double value, int digits = 6);
// Exactly this many decimals.
std::string sRecord_Fixed(double value, int decimals);
