/*
 * Turns plain values into the text that pages, links and tables carry, keeping no state between
 * calls. Bytes are handled one at a time: UTF-8 letters pass sHtml unchanged but are
 * percent-encoded by sUrl_Value. Each escape is applied once, as a second sHtml would turn "&amp;"
 * into "&amp;amp;".
 */
#include "line_view/html_text.h"

#include <cmath>
#include <cstdio>

std::string sHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string sUrl_Value(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte above 127 gives a valid index into kHex: 0xD0 becomes "%D0".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string sQuery_String(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (value.empty()) continue;
    // Testing out, not the pair's position, gives the first kept pair its '?'.
    out += out.empty() ? '?' : '&';
    out += sUrl_Value(name) + "=" + sUrl_Value(value);
  }
  return out;
}

std::string sNumber(double value, int decimals) {
  if (!std::isfinite(value)) return "—";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // With 2 decimals, -0.004 prints as "-0.00" and loses its sign, while "-0.04" keeps it.
  if (text == "-0" || text.rfind("-0.", 0) == 0) {
    // A rounded negative zero reads as zero.
    bool zero = text.find_first_not_of("-0.") == std::string::npos;
    if (zero) text.erase(0, 1);
  }
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}
