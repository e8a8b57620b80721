#include "util/numeric_text.h"

#include <algorithm>

#include "platform/os/message_box_a.h"

namespace {

// Both "," and "." stand for the regional separator, whichever the operator typed.
std::string sUnify_Separators(const std::string& text) {
  const std::string separator(1, DecimalSeparator());
  return sString_Replace_All(sString_Replace_All(text, ",", separator), ".", separator);
}

void vShow_Not_A_Number(const std::string& text) {
  const std::string message = "Входные данные '" + text + "' не являются числом. Вместо него возвращено -1.";
  const char* caption = "Сообщение функции dString_To_Float.";
  if (Application != nullptr) {
    Application->MessageBox(message, caption, MB_OK | MB_ICONERROR);
  } else {
    MessageBoxA(nullptr, message.c_str(), caption, MB_OK | MB_ICONERROR);
  }
}

}  // namespace

std::string sString_Replace_All(const std::string& source, const std::string& old_text,
                                const std::string& new_text) {
  if (old_text.empty()) return source;
  std::string result;
  size_t from = 0;
  for (size_t at = source.find(old_text); at != std::string::npos; at = source.find(old_text, from)) {
    result.append(source, from, at - from);
    result += new_text;
    from = at + old_text.size();
  }
  result.append(source, from, std::string::npos);
  return result;
}

bool bString_Is_Number(std::string text, bool integer_only, double lower, double upper) {
  if (text.empty() || text == "-") return false;
  text = sUnify_Separators(text);
  const char separator = DecimalSeparator();
  int separators = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!(c >= '0' && c <= '9') && c != separator && c != '-') return false;
    if (c == separator && ++separators > 1) return false;
    if (c == '-' && i != 0) return false;
  }
  if (integer_only && separators > 0) return false;
  if (lower != 0 || upper != 0) {
    long double value = 0;
    if (!TextToFloat(text, value)) return false;
    if (lower != 0 && value < static_cast<long double>(lower)) return false;
    if (upper != 0 && value > static_cast<long double>(upper)) return false;
  }
  return true;
}

long double dString_To_Float(std::string text) {
  const auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  const auto first = std::find_if_not(text.begin(), text.end(), is_blank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), is_blank).base();
  text = first < last ? std::string(first, last) : std::string();
  text = sUnify_Separators(text);

  long double value = 0;
  if (text.empty() || !bString_Is_Number(text, false, 0, 0) || !TextToFloat(text, value)) {
    vShow_Not_A_Number(text);
    return -1;
  }
  return value;
}

void vEdit_Number_Check(TEdit* edit, bool integer_only, double lower, double upper) {
  if (edit == nullptr) return;
  const int caret = edit->SelStart();
  const std::string text = edit->Text();
  if (bString_Is_Number(text, integer_only, lower, upper)) {
    // The last accepted text must pass the same rule when it is put back. A whole-number edit
    // keeps the accepted text itself; a fraction edit keeps the value with 7 decimals, unless
    // that form would fail the rule (more than 15 integer digits give an exponent form, and the
    // 7-decimal rounding can cross a bound), and then the accepted text itself.
    std::string accepted = text;
    if (!integer_only) {
      const std::string fixed = FloatToStrF(dString_To_Float(text), TFloatFormat::ffFixed, 15, 7);
      if (bString_Is_Number(fixed, integer_only, lower, upper)) accepted = fixed;
    }
    edit->SetHint(accepted);
    edit->SetSelStart(caret);
  } else {
    // The edit's change handler runs once more on the restored text before SetText returns.
    const std::string restored = edit->Hint();
    edit->SetText(restored);
    edit->SetSelStart(std::max(caret - 1, 0));
  }
}
