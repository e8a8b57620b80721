#include "platform/driver/backend.h"

#include "platform/driver/driver_choice.h"

namespace {
std::unique_ptr<DriverBackend>& Installed() {
  static std::unique_ptr<DriverBackend> backend;
  return backend;
}
}  // namespace

void SetDriverBackend(std::unique_ptr<DriverBackend> backend) { Installed() = std::move(backend); }

DriverBackend& CurrentDriverBackend() {
  std::unique_ptr<DriverBackend>& backend = Installed();
  if (!backend) backend = DefaultDriverBackend();
  return *backend;
}

std::string DriverDescription() { return CurrentDriverBackend().Description(); }

std::string DriverCaptionNote() { return CurrentDriverBackend().CaptionNote(); }

DriverIdentity CurrentDriverIdentity(uint32_t device_number) { return CurrentDriverBackend().Identity(device_number); }
