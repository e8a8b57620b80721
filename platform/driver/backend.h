// What stands behind the nine operations: the backend the program entry chose.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/driver/adsapi.h"

// Which device library serves a device, for the records of a run.
struct DriverIdentity {
  std::string Library;     // "simulated", "comedi"; empty while none is chosen
  bool Simulated = false;  // the readings come from no board
  std::string DeviceFile;  // the board's device file ("/dev/comedi0"), where it has one
  std::string DeviceName;  // the name the device list gives this device number; empty when none
};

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

  // One line for the operator on what stands behind the operations.
  virtual std::string Description() const = 0;
  // The library, whether it simulates, and the device file and listed name of this device number.
  virtual DriverIdentity Identity(uint32_t device_number) const = 0;
};

// Installs the backend the operations use; none (nullptr) leaves no device library chosen.
// While none is chosen every operation fails with DRIVER_NOT_CHOSEN: a forgotten choice is
// loud, never a silent simulation.
void SetDriverBackend(std::unique_ptr<DriverBackend> backend);
DriverBackend& CurrentDriverBackend();

// The description, identity and caption note of the backend in use. The caption note is
// " [симуляция]" while the readings are simulated, so a simulated run never passes for a
// board test; empty otherwise.
std::string DriverDescription();
DriverIdentity CurrentDriverIdentity(uint32_t device_number);
std::string DriverCaptionNote();
