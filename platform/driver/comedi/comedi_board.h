// Real boards through comedilib: the nine operations of the device library over the comedi
// devices /dev/comedi0 to /dev/comedi15.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/driver/backend.h"
#include "platform/driver/comedi/comedi_calls.h"
#include "platform/driver/comedi/comedi_hardware.h"

class ComediBoard : public DriverBackend {
 public:
  explicit ComediBoard(const ComediCalls& calls = ComediLibraryCalls());
  ~ComediBoard() override;
  ComediBoard(const ComediBoard&) = delete;
  ComediBoard& operator=(const ComediBoard&) = delete;

  int32_t DeviceGetList(DEVLIST* list, int16_t max_entries, int16_t* returned) override;
  int32_t DeviceGetNumOfList(int16_t* count) override;
  int32_t DeviceOpen(uint32_t device_number, int32_t* handle) override;
  int32_t DeviceGetFeatures(int32_t handle, PT_DeviceGetFeatures* block) override;
  int32_t MAIConfig(int32_t handle, PT_MAIConfig* block) override;
  int32_t MAIVoltageIn(int32_t handle, PT_MAIVoltageIn* block) override;
  int32_t MAIBinaryIn(int32_t handle, PT_MAIBinaryIn* block) override;
  int32_t DeviceClose(int32_t* handle) override;
  void GetErrorMessage(int32_t code, char* buffer80) override;
  std::string Description() const override;
  DriverIdentity Identity(uint32_t device_number) const override;

  static constexpr const char* LIBRARY_NAME = "comedi";

  // The handle the open call gives for device N: one per device, so a handle never names
  // another device, and a closed device's handle names none.
  static int32_t HandleOf(int number) { return FIRST_HANDLE + number; }

 private:
  static constexpr int32_t FIRST_HANDLE = 0x200;

  // One open device.
  struct Slot {
    comedi_t* Device = nullptr;
    int Number = -1;     // N of /dev/comediN
    int Subdevice = -1;  // the analog input, once checked
    lsampl_t Maxdata = 0;
    // The board's ranges of each channel, read once per open.
    std::array<std::vector<comedi_range>, COMEDI_CHANNEL_COUNT> Ranges;
    std::array<bool, COMEDI_CHANNEL_COUNT> RangesRead{};
    // The range each channel converts in, as the configuration chose it.
    std::array<comedi_range, COMEDI_CHANNEL_COUNT> Configured{};
    std::unique_ptr<ComediScanList> Scan = std::make_unique<ComediScanList>();
  };

  // The slot a handle names while its device is open; none otherwise.
  Slot* OpenSlot(int32_t handle);
  // Finds the analog input and checks channels and resolution; 0 or the status of what lacks.
  int32_t CheckAnalogInput(Slot& slot);
  // The board's ranges of a channel; 0 or the status of the failed call.
  int32_t ReadRanges(Slot& slot, int channel);
  // Runs the scan of the channels; 0 or the status of the failed call.
  int32_t Scan(Slot& slot, uint16_t count, uint16_t start);
  // The status of the call on device N that just failed, its error number taken before
  // anything else; its text names the device file and the error.
  int32_t CallFailed(int number);
  // A status of this board with a text of the moment.
  int32_t Fail(int32_t status, std::string text);
  // Looks the devices up once, so list and count agree for the program's whole life.
  int32_t Probe();

  ComediCalls calls_;
  std::array<Slot, COMEDI_DEVICE_COUNT> slots_;
  bool probed_ = false;
  int32_t probe_status_ = 0;
  std::vector<std::pair<uint32_t, std::string>> devices_;
  std::map<int32_t, std::string> texts_;
};
