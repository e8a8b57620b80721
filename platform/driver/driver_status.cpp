/*
 * Gives the fixed texts of the shared driver statuses and copies texts into the 80-byte buffers of
 * the error-text operation.
 */
#include "platform/driver/driver_status.h"

#include <cstring>

#include "platform/driver/adsapi.h"

const char* DriverStatusText(int32_t status) {
  switch (status) {
    case 0:
      return "The operation completed successfully";
    case DRIVER_BOARD_NOT_PRESENT:
      return "Board missing from its slot or driver not installed";
    case DRIVER_INVALID_HANDLE:
      return "Invalid device handle: the device is not open";
    case DRIVER_INVALID_ARGUMENT:
      return "Invalid argument: missing address or buffer too small";
    case DRIVER_CHANNEL_OUT_OF_RANGE:
      return "Channel count or start channel out of range";
    case DRIVER_NO_SUCH_DEVICE:
      return "No device with this device number";
    case DRIVER_INVALID_RANGE:
      return "Unsupported input range code";
    case DRIVER_NOT_CHOSEN:
      return "No device library chosen";
    default:
      // Tells the caller to find a text elsewhere; CopyDriverText must not be given this null.
      return nullptr;
  }
}

void CopyDriverText(const char* text, char* buffer80) {
  constexpr size_t kRoom = 79;
  size_t n = std::strlen(text);
  if (n > kRoom) {
    n = kRoom;
    // Step back over continuation bytes so the last character stays whole.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer80, text, n);
  buffer80[n] = '\0';
}
