// Texts typed by a person or a script, read as UTF-8: the program keeps them exactly, so a text
// that is not UTF-8 is refused where it comes in rather than stored as replacement characters.
#pragma once

#include <string>

// The code and byte length of the UTF-8 character at `at`; 0 when the bytes there are no
// character (a stray byte, a cut or overlong sequence, a surrogate). An ASCII byte is 1.
size_t Utf8_Character(const std::string& text, size_t at, char32_t& code);

bool bText_Is_Utf8(const std::string& text);
