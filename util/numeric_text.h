// The one rule for numbers the operator types, their conversion, and the per-change guard of edits.
#pragma once

#include <string>

#include "platform/forms/forms.h"

// True when the text is a plain decimal number ("," or "." as the separator, an optional leading
// "-", no blanks, no exponent) within the bounds. A bound of 0 is no bound; bounds are inclusive.
bool bString_Is_Number(std::string text, bool integer_only, double lower, double upper);

// The number in the text (blanks around it ignored) in extended precision; -1 after a message
// box when the text is not a number.
long double dString_To_Float(std::string text);

// Keeps the edit's new text when it passes the rule, recording it in the edit's Hint; otherwise
// puts back the Hint (running the change handler once more) and the caret before the refused
// character.
void vEdit_Number_Check(TEdit* edit, bool integer_only, double lower, double upper);

// Every occurrence of old_text, found left to right without overlap, replaced by new_text.
std::string sString_Replace_All(const std::string& source, const std::string& old_text,
                                const std::string& new_text);
