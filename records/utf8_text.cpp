/*
 * Decodes one UTF-8 character at a time, and checks a whole text by stepping through it until a
 * character fails or the end is reached.
 */
#include "records/utf8_text.h"

size_t Utf8_Character(const std::string& text, size_t at, char32_t& code) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t n = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, so two-byte characters need no length check below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + n > text.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: D0 93 gives 0x10, then 0x413, "Г".
    code = (code << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and codes beyond Unicode are no characters.
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return n;
}

bool bText_Is_Utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t n = Utf8_Character(text, i, code);
    if (n == 0) return false;
    i += n;
  }
  return true;
}
