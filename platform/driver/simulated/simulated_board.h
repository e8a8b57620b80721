// The default backend of the device library: simulated boards on the divider fixture.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/driver/backend.h"
#include "platform/driver/simulated/gaussian_noise.h"
#include "platform/driver/simulated/scenario.h"

class SimulatedBoard : public DriverBackend {
 public:
  explicit SimulatedBoard(SimScenario scenario);
  // A board whose simulation file failed: the device-list and count operations fail with
  // DRIVER_SIMULATION_FILE_ERROR, whose text is file_error.
  static std::unique_ptr<SimulatedBoard> FromFileError(std::string file_error);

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

  static constexpr const char* LIBRARY_NAME = "simulated";

  // The scenario in force; tests may change statuses, volts, noise and timing at any moment,
  // and add devices. A changed seed takes effect with RestartNoise.
  SimScenario& Scenario() { return scenario_; }
  SimDevice& Device(size_t index) { return scenario_.Devices.at(index); }

  // The handle the open call gives for the device at this list index.
  static int32_t HandleOf(size_t index) { return FIRST_HANDLE + static_cast<int32_t>(index); }
  bool IsOpen(size_t index) const;
  // The range codes the device's channels convert in now.
  std::array<uint16_t, SIM_CHANNEL_COUNT> ChannelRanges(size_t index) const;

  // How many times the operation of this ordinal was called, failures included.
  int Calls(int ordinal) const;
  int TotalCalls() const;
  void ResetCalls() { calls_.clear(); }
  // Starts every device's noise again from its seed.
  void RestartNoise();

  // The file's fault, when the board was made from one.
  const std::string& FileError() const { return file_error_; }

  // Device-features layout the features call writes (little-endian 16-bit fields).
  static constexpr uint16_t FEATURES_SIZE = 8;

 private:
  static constexpr int32_t FIRST_HANDLE = 0x100;

  // The operations whose calls a scenario may make fail from a given call on.
  enum SimOperation {
    SIM_OPEN,
    SIM_FEATURES,
    SIM_CONFIG,
    SIM_VOLTAGE,
    SIM_BINARY,
    SIM_CLOSE,
    SIM_OPERATIONS
  };

  struct DeviceState {
    std::array<int64_t, SIM_OPERATIONS> Calls{};  // calls of each operation that reached it
    bool Open = false;
    std::array<uint16_t, SIM_CHANNEL_COUNT> Ranges{};  // code 0 (±5 V) until configured
    std::unique_ptr<GaussianNoise> Noise;
  };

  // The device a handle names, when it is open; none otherwise.
  SimDevice* OpenDevice(int32_t handle, DeviceState** state);
  DeviceState& State(size_t index);
  // Checks a channel span; 0 when it lies within the 32 inputs.
  static int32_t CheckChannels(uint16_t count, uint16_t start);
  // Converts the channels of one scan into their codes, with fresh noise.
  void Convert(SimDevice& device, DeviceState& state, uint16_t count, uint16_t start, uint16_t* codes);
  void Count(int ordinal) { ++calls_[ordinal]; }
  // Counts a call of the operation on the device: the status it fails with, or 0.
  static int32_t Failure(DeviceState& state, SimOperation operation, int32_t status, int64_t from_call);

  SimScenario scenario_;
  std::vector<DeviceState> states_;
  std::map<int, int> calls_;
  std::string file_error_;
};

// The board the program simulates: from the file named by KIVMAR_SIMULATION, or the default
// scenario when the variable is unset or empty. A file that fails is never replaced by the
// default: the board then reports the file's fault.
std::unique_ptr<SimulatedBoard> SimulatedBoardFromEnvironment();
