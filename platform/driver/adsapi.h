// The device library: nine operations reached by ordinal, with their argument blocks.
#pragma once

#include <cstddef>
#include <cstdint>

// One record of the device list: device number at byte 0, zero-terminated name from byte 4.
struct DEVLIST {
  uint32_t dwDeviceNum;
  char szDeviceName[50];
  int16_t nNumOfSubdevices;
};
static_assert(sizeof(DEVLIST) == 56);
static_assert(offsetof(DEVLIST, szDeviceName) == 4);

struct PT_DeviceGetFeatures {
  void* buffer;
  uint16_t size;
};

struct PT_MAIConfig {
  uint16_t NumChan;
  uint16_t StartChan;
  uint16_t* GainArray;
};

struct PT_MAIVoltageIn {
  uint16_t NumChan;
  uint16_t StartChan;
  uint16_t* GainArray;
  uint16_t TrigMode;
  float* VoltageArray;
};

struct PT_MAIBinaryIn {
  uint16_t NumChan;
  uint16_t StartChan;
  uint16_t TrigMode;
  uint16_t* ReadingArray;
};

constexpr int ORDINAL_DEVICE_CLOSE = 50;
constexpr int ORDINAL_DEVICE_GET_FEATURES = 51;
constexpr int ORDINAL_DEVICE_GET_LIST = 52;
constexpr int ORDINAL_DEVICE_GET_NUM_OF_LIST = 53;
constexpr int ORDINAL_DEVICE_OPEN = 58;
constexpr int ORDINAL_GET_ERROR_MESSAGE = 116;
constexpr int ORDINAL_MAI_BINARY_IN = 118;
constexpr int ORDINAL_MAI_CONFIG = 119;
constexpr int ORDINAL_MAI_VOLTAGE_IN = 120;

using FnDeviceGetList = int32_t (*)(DEVLIST* list, int16_t max_entries, int16_t* returned);
using FnDeviceGetNumOfList = int32_t (*)(int16_t* count);
using FnDeviceOpen = int32_t (*)(uint32_t device_number, int32_t* handle);
using FnDeviceGetFeatures = int32_t (*)(int32_t handle, PT_DeviceGetFeatures* block);
using FnMAIConfig = int32_t (*)(int32_t handle, PT_MAIConfig* block);
using FnMAIVoltageIn = int32_t (*)(int32_t handle, PT_MAIVoltageIn* block);
using FnMAIBinaryIn = int32_t (*)(int32_t handle, PT_MAIBinaryIn* block);
using FnDeviceClose = int32_t (*)(int32_t* handle);
using FnGetErrorMessage = void (*)(int32_t code, char* buffer80);

// The library's entry for an ordinal, or none for an ordinal it does not export.
void* DriverProcAddress(int ordinal);

// Typed access to an ordinal: DriverProc<FnDeviceOpen>(ORDINAL_DEVICE_OPEN).
template <class Fn>
Fn DriverProc(int ordinal) {
  return reinterpret_cast<Fn>(DriverProcAddress(ordinal));
}

// Status the open call gives when the board is missing from its slot or has no driver.
constexpr int32_t DRIVER_BOARD_NOT_PRESENT = 4122;
