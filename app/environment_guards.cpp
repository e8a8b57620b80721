#include "app/environment_guards.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/forms/application.h"
#include "platform/forms/message_box.h"
#include "platform/os/display_modes.h"
#include "platform/os/processes.h"
#include "platform/os/version_info.h"

namespace {

// The smallest screen that holds the main window; also the mode the guard switches to.
constexpr int SCREEN_WIDTH_MIN = 1280;
constexpr int SCREEN_HEIGHT_MIN = 720;

// The names the program file is known under, in the order they are tried.
constexpr const char* PROGRAM_EXE_NAMES[] = {"Project_Kivmar_", "Project_Kivmar_ADC.exe", "Kivmar_ADC.exe"};
constexpr const char* PRIORITY_MODE_REALTIME = "REALTIME";

// Said when the display cannot be switched (no such mode, or a display server that refuses),
// so that "Да" never leaves the window running off the screen without a word.
constexpr const char* RESOLUTION_NOT_SWITCHED =
    "Не удалось переключить экран на 1280x720: дисплейный сервер не предлагает такого режима или "
    "не позволяет его сменить. Программа продолжит работу при текущем разрешении, часть окна может "
    "оказаться за краем экрана. Установите разрешение не менее 1280x720 в настройках экрана.";

// Asks for every mode of exactly that size; true when the display took at least one request.
bool bScreen_Resolution_Switch(int width, int height) {
  DEVMODEA dev_mode;
  dev_mode.dmSize = sizeof(dev_mode);
  bool switched = false;
  // Every colour depth and refresh rate of the size is a mode of its own; each match asks
  // for the same size, so the last request simply wins.
  for (uint32_t mode = 0; EnumDisplaySettingsA(nullptr, mode, &dev_mode); ++mode) {
    if (static_cast<int64_t>(dev_mode.dmPelsWidth) != width ||
        static_cast<int64_t>(dev_mode.dmPelsHeight) != height) {
      continue;
    }
    dev_mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;  // depth and rate stay as they are
    if (ChangeDisplaySettingsA(&dev_mode, 0) == DISP_CHANGE_SUCCESSFUL)
      switched = true;  // dynamic: not stored
  }
  return switched;
}

bool bText_Equal_Any_Case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

void vScreen_Resolution_Check() {
  // The guard belongs to the window's start-up; with no application there is nothing to ask.
  if (!Application) return;
  if (Screen->Width() >= SCREEN_WIDTH_MIN && Screen->Height() >= SCREEN_HEIGHT_MIN) return;
  const int answer = Application->MessageBox(
      "Программа не может полноценно функционировать при разрешении менее 1280x720. "
      "Изменить разрешение на 1280x720?",
      "Ошибка!", MB_YESNO | MB_ICONWARNING);
  if (answer == IDYES) {
    if (!bScreen_Resolution_Switch(SCREEN_WIDTH_MIN, SCREEN_HEIGHT_MIN)) {
      Application->MessageBox(RESOLUTION_NOT_SWITCHED, "Ошибка!", MB_OK | MB_ICONWARNING);
    }
  } else {
    Application->Terminate();  // the program ends once its message loop starts
  }
}

void vScreen_Resolution_Set(int width, int height) {
  bScreen_Resolution_Switch(width, height);
}

std::string sFile_Version() {
  const std::string path = ExecutablePath();
  uint32_t handle = 0;
  const uint32_t size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return "";
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return "";

  void* translation = nullptr;
  uint32_t translation_bytes = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &translation_bytes) ||
      translation_bytes < 4) {
    return "";
  }
  uint16_t words[2];
  std::memcpy(words, translation, sizeof(words));
  const uint32_t language_code_page = static_cast<uint32_t>(words[0]) * 65536u + words[1];
  char digits[9];
  std::snprintf(digits, sizeof(digits), "%08X", language_code_page);

  const std::string sub_block = std::string("\\StringFileInfo\\") + digits + "\\FileVersion";
  void* text = nullptr;
  uint32_t text_length = 0;
  if (!VerQueryValueA(block.data(), sub_block.c_str(), &text, &text_length) || !text) return "";
  const char* chars = static_cast<const char*>(text);
  return std::string(chars, strnlen(chars, text_length));
}

bool bProcess_By_Name(const std::string& exe_name, const std::string& mode) {
  ProcessServices& services = CurrentProcessServices();
  const bool realtime = bText_Equal_Any_Case(mode, PRIORITY_MODE_REALTIME);
  for (const ProcessEntry& entry : services.Snapshot()) {
    if (!bText_Equal_Any_Case(entry.exe_file, exe_name)) continue;
    if (!realtime) continue;
    // Refusals change nothing and are not reported: the walk goes on with the next entry.
    services.SetRealtimePriorityClass(entry.pid);
    services.SetCurrentThreadTimeCritical();
  }
  return false;
}

void vProcess_Priority_Raise() {
  for (const char* exe_name : PROGRAM_EXE_NAMES) bProcess_By_Name(exe_name, PRIORITY_MODE_REALTIME);
}
