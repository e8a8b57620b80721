// What stands behind the nine operations: a simulated board by default.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/driver/adsapi.h"

class DriverBackend {
 public:
  virtual ~DriverBackend() = default;
  virtual int32_t DeviceGetList(DEVLIST* list, int16_t max_entries, int16_t* returned) = 0;
  virtual int32_t DeviceGetNumOfList(int16_t* count) = 0;
  virtual int32_t DeviceOpen(uint32_t device_number, int32_t* handle) = 0;
  virtual int32_t DeviceGetFeatures(int32_t handle, PT_DeviceGetFeatures* block) = 0;
  virtual int32_t MAIConfig(int32_t handle, PT_MAIConfig* block) = 0;
  virtual int32_t MAIVoltageIn(int32_t handle, PT_MAIVoltageIn* block) = 0;
  virtual int32_t MAIBinaryIn(int32_t handle, PT_MAIBinaryIn* block) = 0;
  virtual int32_t DeviceClose(int32_t* handle) = 0;
  virtual void GetErrorMessage(int32_t code, char* buffer80) = 0;
};

// Installs the backend the operations use. Without one, the first call builds the simulated
// board from the scenario file named by KIVMAR_SIMULATION (one healthy board without it).
void SetDriverBackend(std::unique_ptr<DriverBackend> backend);
DriverBackend& CurrentDriverBackend();
