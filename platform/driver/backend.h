// What stands behind the nine operations: a simulated board by default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/driver/adsapi.h"

// Which device library serves a board: for the records of a run.
struct DriverIdentity {
  std::string Library;     // the library's one-line description
  bool Simulated = false;  // no real board stands behind it
  std::string DeviceFile;  // the board's device file, where it has one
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
  // What the window's caption adds while this backend runs; empty for real boards.
  virtual std::string CaptionNote() const { return {}; }
  // The library and the board's device file for this device number.
  virtual DriverIdentity Identity(uint32_t /*device_number*/) const { return {Description(), false, {}}; }
};

// Installs the backend the operations use. Without one, the first call installs the default
// backend (DefaultDriverBackend, driver_choice.h).
void SetDriverBackend(std::unique_ptr<DriverBackend> backend);
DriverBackend& CurrentDriverBackend();

// The description and caption note of the backend in use.
std::string DriverDescription();
std::string DriverCaptionNote();
DriverIdentity CurrentDriverIdentity(uint32_t device_number);
