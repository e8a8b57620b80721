/*
 * Opens, queries and closes one board through the device library and builds the text shown when a
 * call fails. Each of these calls stores its status in LastDriverError, and a failure is shown
 * before another call replaces that status. BoardNumber must be set before an open, which fills
 * DeviceHandle for the calls that follow.
 */
#include "board/driver_calls.h"

#include <cstring>

#include "platform/driver/adsapi.h"
#include "platform/forms/forms.h"

int32_t DeviceHandle = -1;
int32_t BoardNumber = -1;
int32_t LastDriverError = 0;
std::string DeviceName;
uint8_t DeviceFeatures[DEVICE_FEATURES_SIZE] = {};
bool DeviceOpened = false;

namespace {

const char* const kOpenLiteral = "Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №";
const char* const kFeaturesLiteral =
    "Драйвер: ошибка функции DRV_DeviceGetFeatures при получении характеристик платы №";
const char* const kCloseLiteral = "Драйвер: ошибка функции DRV_DeviceClose при закрытии платы №";
const char* const kBoardMissingSentence =
    "Плата отсутствует в разъеме, или неисправна, или не установлены драйверы в системе. ";

}  // namespace

std::vector<std::string> BoardMessagesShown;

void vError_Show(const std::string& text) {
  // Past 16 texts the box still appears but nothing more is recorded, so the earliest failures are
  // the ones kept.
  if (BoardMessagesShown.size() < BOARD_MESSAGES_KEPT) BoardMessagesShown.push_back(text);
  if (Application) Application->MessageBox(text, "Ошибка!", MB_OK | MB_ICONERROR);
}

std::string sDriver_Error_Text() {
  std::string text = DeviceName.empty() ? ". " : " (" + DeviceName + "). ";
  char buffer[80] = {};
  if (auto error_text = DriverProc<FnGetErrorMessage>(ORDINAL_GET_ERROR_MESSAGE)) {
    error_text(LastDriverError, buffer);
    buffer[sizeof(buffer) - 1] = '\0';
  }
  text += buffer;
  text += ". ";
  return text;
}

std::string sDriver_Failure_Text(const std::string& literal, bool open_call) {
  std::string text = literal + std::to_string(BoardNumber);
  if (open_call && LastDriverError == DRIVER_BOARD_NOT_PRESENT) text += kBoardMissingSentence;
  return text + sDriver_Error_Text();
}

void vDriver_Failure_Show(const std::string& literal, bool open_call) {
  vError_Show(sDriver_Failure_Text(literal, open_call));
}

bool bBoard_Open() {
  // A BoardNumber of -1 reaches the driver as 4294967295 after the unsigned cast.
  LastDriverError =
      DriverProc<FnDeviceOpen>(ORDINAL_DEVICE_OPEN)(static_cast<uint32_t>(BoardNumber), &DeviceHandle);
  if (LastDriverError != 0) {
    // Whatever the handle named before (a board that discovery could not close, say) must not
    // be read as this board.
    DeviceHandle = -1;
    vDriver_Failure_Show(kOpenLiteral, true);
    return false;
  }
  DeviceOpened = true;
  return true;
}

bool bBoard_Get_Features() {
  PT_DeviceGetFeatures block{DeviceFeatures, DEVICE_FEATURES_SIZE};
  LastDriverError = DriverProc<FnDeviceGetFeatures>(ORDINAL_DEVICE_GET_FEATURES)(DeviceHandle, &block);
  if (LastDriverError != 0) {
    vDriver_Failure_Show(kFeaturesLiteral);
    // Must come after the message, because the close stores its own status: when it succeeds,
    // LastDriverError is 0 although this function returns false.
    bBoard_Close();
    return false;
  }
  return true;
}

bool bBoard_Close() {
  // Cleared before the call, so a board whose close fails also counts as closed and
  // vBoard_Open_Close does not close it again.
  DeviceOpened = false;
  LastDriverError = DriverProc<FnDeviceClose>(ORDINAL_DEVICE_CLOSE)(&DeviceHandle);
  if (LastDriverError != 0) {
    vDriver_Failure_Show(kCloseLiteral);
    return false;
  }
  return true;
}

// Forgets the handle without closing it, so an open board has to be closed first.
void vBoard_Globals_Reset() {
  BoardMessagesShown.clear();
  DeviceHandle = -1;
  BoardNumber = -1;
  LastDriverError = 0;
  DeviceName.clear();
  std::memset(DeviceFeatures, 0, sizeof(DeviceFeatures));
  DeviceOpened = false;
}
