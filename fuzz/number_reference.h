// The number rule written out plainly, character by character, as the fuzz targets' reference:
// no shared code with the rule under test, only the C library's own reading of a decimal text.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

// Both "," and "." become the separator.
inline std::string Reference_Unify(std::string text, char separator) {
  for (char& c : text) {
    if (c == ',' || c == '.') c = separator;
  }
  return text;
}

// A unified text that passed the character checks, read as a number: a lone separator (with or
// without the minus) is 0, anything else is what strtold reads in the "C" locale.
inline long double Reference_Read(const std::string& text, char separator) {
  std::string c_text;
  bool digit = false;
  for (char c : text) {
    c_text += c == separator ? '.' : c;
    digit = digit || (c >= '0' && c <= '9');
  }
  if (!digit) return 0.0L;
  return std::strtold(c_text.c_str(), nullptr);
}

inline bool Reference_Is_Number(const std::string& original, bool integer_only, double lower, double upper,
                                char separator) {
  if (original.empty() || original == "-") return false;
  const std::string text = Reference_Unify(original, separator);
  int separators = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (!digit && c != separator && c != '-') return false;
    if (c == separator) ++separators;
    if (separators > 1) return false;
    if (c == '-' && i != 0) return false;
  }
  if (integer_only && separators > 0) return false;
  if (lower != 0 && Reference_Read(text, separator) < static_cast<long double>(lower)) return false;
  if (upper != 0 && Reference_Read(text, separator) > static_cast<long double>(upper)) return false;
  return true;
}
