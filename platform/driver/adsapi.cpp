/*
 * Puts plain functions in front of the installed driver backend and hands them out by ordinal as
 * untyped pointers. A caller asks DriverProcAddress, or DriverProc for a typed pointer, and the
 * function it gets passes arguments and status through unchanged. The backend is looked up at each
 * call, so a pointer fetched before SetDriverBackend reaches the backend installed afterwards.
 */
#include "platform/driver/adsapi.h"

#include <type_traits>

#include "platform/driver/backend.h"

namespace {

// The exported entries: plain functions that hand each call to the installed backend.
int32_t DRV_DeviceGetList(DEVLIST* list, int16_t max_entries, int16_t* returned) {
  return CurrentDriverBackend().DeviceGetList(list, max_entries, returned);
}
int32_t DRV_DeviceGetNumOfList(int16_t* count) {
  return CurrentDriverBackend().DeviceGetNumOfList(count);
}
int32_t DRV_DeviceOpen(uint32_t device_number, int32_t* handle) {
  return CurrentDriverBackend().DeviceOpen(device_number, handle);
}
int32_t DRV_DeviceGetFeatures(int32_t handle, PT_DeviceGetFeatures* block) {
  return CurrentDriverBackend().DeviceGetFeatures(handle, block);
}
int32_t DRV_MAIConfig(int32_t handle, PT_MAIConfig* block) {
  return CurrentDriverBackend().MAIConfig(handle, block);
}
int32_t DRV_MAIVoltageIn(int32_t handle, PT_MAIVoltageIn* block) {
  return CurrentDriverBackend().MAIVoltageIn(handle, block);
}
int32_t DRV_MAIBinaryIn(int32_t handle, PT_MAIBinaryIn* block) {
  return CurrentDriverBackend().MAIBinaryIn(handle, block);
}
int32_t DRV_DeviceClose(int32_t* handle) {
  return CurrentDriverBackend().DeviceClose(handle);
}
void DRV_GetErrorMessage(int32_t code, char* buffer80) {
  CurrentDriverBackend().GetErrorMessage(code, buffer80);
}

// Each entry must have exactly the type its ordinal is called with.
static_assert(std::is_same_v<decltype(&DRV_DeviceGetList), FnDeviceGetList>);
static_assert(std::is_same_v<decltype(&DRV_DeviceGetNumOfList), FnDeviceGetNumOfList>);
static_assert(std::is_same_v<decltype(&DRV_DeviceOpen), FnDeviceOpen>);
static_assert(std::is_same_v<decltype(&DRV_DeviceGetFeatures), FnDeviceGetFeatures>);
static_assert(std::is_same_v<decltype(&DRV_MAIConfig), FnMAIConfig>);
static_assert(std::is_same_v<decltype(&DRV_MAIVoltageIn), FnMAIVoltageIn>);
static_assert(std::is_same_v<decltype(&DRV_MAIBinaryIn), FnMAIBinaryIn>);
static_assert(std::is_same_v<decltype(&DRV_DeviceClose), FnDeviceClose>);
static_assert(std::is_same_v<decltype(&DRV_GetErrorMessage), FnGetErrorMessage>);

// The cast to void* drops the function's type, and DriverProc casts back to whatever type its
// caller names. The compiler cannot check that round trip, so the assertions above are what tie
// each function to its alias.
template <class Fn>
void* Entry(Fn fn) {
  return reinterpret_cast<void*>(fn);
}

}  // namespace

// An unknown ordinal gives nullptr, which DriverProc turns into a null function pointer, so a
// caller must test the result before calling through it. A new operation needs its ordinal and
// alias in the header, a forwarding function and assertion above, and a case here.
void* DriverProcAddress(int ordinal) {
  switch (ordinal) {
    case ORDINAL_DEVICE_CLOSE:
      return Entry(&DRV_DeviceClose);
    case ORDINAL_DEVICE_GET_FEATURES:
      return Entry(&DRV_DeviceGetFeatures);
    case ORDINAL_DEVICE_GET_LIST:
      return Entry(&DRV_DeviceGetList);
    case ORDINAL_DEVICE_GET_NUM_OF_LIST:
      return Entry(&DRV_DeviceGetNumOfList);
    case ORDINAL_DEVICE_OPEN:
      return Entry(&DRV_DeviceOpen);
    case ORDINAL_GET_ERROR_MESSAGE:
      return Entry(&DRV_GetErrorMessage);
    case ORDINAL_MAI_BINARY_IN:
      return Entry(&DRV_MAIBinaryIn);
    case ORDINAL_MAI_CONFIG:
      return Entry(&DRV_MAIConfig);
    case ORDINAL_MAI_VOLTAGE_IN:
      return Entry(&DRV_MAIVoltageIn);
    default:
      return nullptr;
  }
}
