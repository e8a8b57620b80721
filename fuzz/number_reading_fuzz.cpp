// dString_To_Float against the plain reference: blanks and control characters trimmed, the
// separators unified, then either the number (and no message) or -1 with the one message that
// quotes the unified text. Input: one byte of choices, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/number_reference.h"
#include "platform/forms/application.h"
#include "platform/forms/headless_backend.h"
#include "platform/forms/number_text.h"
#include "util/numeric_text.h"

namespace {

THeadlessBackend* Headless() {
  static THeadlessBackend* backend = [] {
    auto owned = std::make_unique<THeadlessBackend>();
    THeadlessBackend* raw = owned.get();
    Application = new TApplication(std::move(owned));
    return raw;
  }();
  return backend;
}

std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  THeadlessBackend* backend = Headless();
  backend->Boxes.clear();
  const char separator = (data[0] & 1) != 0 ? ',' : '.';
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  SetDecimalSeparator(separator);

  const long double actual = dString_To_Float(text);

  const std::string unified = Reference_Unify(Trimmed(text), separator);
  if (Reference_Is_Number(unified, false, 0, 0, separator)) {
    const long double expected = Reference_Read(unified, separator);
    if (!backend->Boxes.empty()) std::abort();
    if (!(actual == expected)) std::abort();
  } else {
    if (actual != -1.0L || backend->Boxes.size() != 1) std::abort();
    const std::string message =
        "Входные данные '" + unified + "' не являются числом. Вместо него возвращено -1.";
    if (backend->Boxes[0].Text != message ||
        backend->Boxes[0].Caption != "Сообщение функции dString_To_Float.") {
      std::abort();
    }
  }
  return 0;
}
