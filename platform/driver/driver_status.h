// Statuses of the device library besides 0 (success) and DRIVER_BOARD_NOT_PRESENT.
#pragma once

#include <cstdint>

// The handle names no open device.
constexpr int32_t DRIVER_INVALID_HANDLE = 5001;
// A required address is missing or a buffer is too small.
constexpr int32_t DRIVER_INVALID_ARGUMENT = 5002;
// Start channel or channel count reach beyond the 32 inputs, or the count is 0.
constexpr int32_t DRIVER_CHANNEL_OUT_OF_RANGE = 5003;
// No installed device carries the number given to the open call.
constexpr int32_t DRIVER_NO_SUCH_DEVICE = 5004;
// The configuration names an input range the board does not have.
constexpr int32_t DRIVER_INVALID_RANGE = 5005;
// The simulation file could not be read or holds a bad value; its text names the file and line.
constexpr int32_t DRIVER_SIMULATION_FILE_ERROR = 5006;
// No device library was chosen before the operation was called.
constexpr int32_t DRIVER_NOT_CHOSEN = 5007;

// The fixed description of a status, or none for a status without a fixed text.
const char* DriverStatusText(int32_t status);

// Copies text into the 80-byte buffer of the error-text call: at most 79 bytes, never
// cutting a UTF-8 character in two, always terminated.
void CopyDriverText(const char* text, char* buffer80);
