/*
 * Holds the one backend that the device operations go through, and a fallback that answers while
 * none is installed. The forwarding functions and the description helpers all reach it through
 * CurrentDriverBackend, so callers need no null check.
 */
#include "platform/driver/backend.h"

#include "platform/driver/driver_status.h"

namespace {

// Stands in while no device library is chosen: every operation fails and says why.
class UnchosenBackend : public DriverBackend {
 public:
  int32_t DeviceGetList(DEVLIST*, int16_t, int16_t*) override { return DRIVER_NOT_CHOSEN; }
  int32_t DeviceGetNumOfList(int16_t*) override { return DRIVER_NOT_CHOSEN; }
  int32_t DeviceOpen(uint32_t, int32_t*) override { return DRIVER_NOT_CHOSEN; }
  int32_t DeviceGetFeatures(int32_t, PT_DeviceGetFeatures*) override { return DRIVER_NOT_CHOSEN; }
  int32_t MAIConfig(int32_t, PT_MAIConfig*) override { return DRIVER_NOT_CHOSEN; }
  int32_t MAIVoltageIn(int32_t, PT_MAIVoltageIn*) override { return DRIVER_NOT_CHOSEN; }
  int32_t MAIBinaryIn(int32_t, PT_MAIBinaryIn*) override { return DRIVER_NOT_CHOSEN; }
  int32_t DeviceClose(int32_t*) override { return DRIVER_NOT_CHOSEN; }
  void GetErrorMessage(int32_t, char* buffer80) override {
    if (buffer80 != nullptr) CopyDriverText(DriverStatusText(DRIVER_NOT_CHOSEN), buffer80);
  }
  std::string Description() const override { return DriverStatusText(DRIVER_NOT_CHOSEN); }
  DriverIdentity Identity(uint32_t) const override { return {}; }
};

// A function-local static is built on first use, so it works even when called during the start-up
// of other static objects.
std::unique_ptr<DriverBackend>& Installed() {
  static std::unique_ptr<DriverBackend> backend;
  return backend;
}

}  // namespace

// The previous backend is destroyed here, so a reference taken earlier from CurrentDriverBackend
// must not be used after this call.
void SetDriverBackend(std::unique_ptr<DriverBackend> backend) {
  Installed() = std::move(backend);
}

DriverBackend& CurrentDriverBackend() {
  static UnchosenBackend unchosen;
  std::unique_ptr<DriverBackend>& backend = Installed();
  return backend ? *backend : unchosen;
}

std::string DriverDescription() {
  return CurrentDriverBackend().Description();
}

DriverIdentity CurrentDriverIdentity(uint32_t device_number) {
  return CurrentDriverBackend().Identity(device_number);
}

// Device number 0 is enough to ask with, as only the Simulated flag is read.
std::string DriverCaptionNote() {
  return CurrentDriverIdentity(0).Simulated ? " [симуляция]" : "";
}
