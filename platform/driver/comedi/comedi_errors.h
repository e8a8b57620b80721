// The operator's texts of the error numbers a comedi board's calls fail with: in Russian, the
// error number's name kept for support, each short enough for the error-text operation's
// 80-byte buffer with any device file /dev/comedi0 .. /dev/comedi15, so no text is ever cut.
#pragma once

#include <string>

// E.g. "Нет доступа к /dev/comedi0 (EACCES): нужна группа iocard". An empty device_file gives
// the text without a file ("Нет доступа к плате (EACCES): нужна группа iocard"); a number
// without a text of its own gives "Ошибка платы /dev/comedi0 (EMFILE, 24)".
std::string ComediErrorText(int error_number, const std::string& device_file);
