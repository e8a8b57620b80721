// Rounding of a number on its decimal text, for numbers shown in messages.
#pragma once

// The value cut to `digits` decimals of its general text; with half_up, rounded half away from
// zero on the first decimal dropped. A text with no more decimals than asked gives the value
// back unchanged. Texts in exponent form are first written out positionally, so magnitudes below
// 0.0001 follow the same rule (they round to 0, or to 10^-digits away from zero) and numbers
// with more than 15 integer digits, which have no decimals, come back unchanged.
long double dNumber_Round(double value, int digits, bool half_up);
