#include "platform/driver/comedi/comedi_errors.h"

#include <cerrno>
#include <cstring>

namespace {

struct ErrorText {
  int Number;
  const char* Name;
  // "%s" stands for the device file; without one it stands for Fallback, or goes with the
  // space before it when Fallback is empty.
  const char* Text;
  const char* Fallback;
};

// A removed board: its device file is gone (ENOENT on a reopen) or the open file answers no
// more (ENODEV). Access: the device files belong to the iocard group; a user added to it
// must log in again before the group counts.
constexpr ErrorText TEXTS[] = {
    {EACCES, "EACCES", "Нет доступа к %s (EACCES): нужна группа iocard", "плате"},
    {EPERM, "EPERM", "Нет прав на %s (EPERM): нужна группа iocard", "плату"},
    {ENOENT, "ENOENT", "Нет файла %s (ENOENT): плата извлечена?", "платы"},
    {ENODEV, "ENODEV", "Плата %s не отвечает (ENODEV): извлечена?", ""},
    {EBUSY, "EBUSY", "Плата %s занята другой программой (EBUSY)", ""},
    {EIO, "EIO", "Ошибка ввода-вывода платы %s (EIO)", ""},
    {EINVAL, "EINVAL", "Плата %s отвергла запрос (EINVAL)", ""},
    {ETIMEDOUT, "ETIMEDOUT", "Плата %s не ответила вовремя (ETIMEDOUT)", ""},
};

std::string Fill(const std::string& text, const std::string& device_file, const std::string& fallback) {
  std::string filled = text;
  const size_t at = filled.find("%s");
  if (at == std::string::npos) return filled;
  if (!device_file.empty()) return filled.replace(at, 2, device_file);
  if (!fallback.empty()) return filled.replace(at, 2, fallback);
  return filled.erase(at - 1, 3);
}

}  // namespace

std::string ComediErrorText(int error_number, const std::string& device_file) {
  for (const ErrorText& e : TEXTS) {
    if (e.Number == error_number) return Fill(e.Text, device_file, e.Fallback);
  }
  const char* name = strerrorname_np(error_number);
  const std::string number = std::to_string(error_number);
  const std::string tail =
      name != nullptr ? " (" + std::string(name) + ", " + number + ")" : ": код " + number;
  return Fill("Ошибка платы %s", device_file, "") + tail;
}
