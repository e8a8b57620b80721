// What the simulated board simulates: the driver's statuses and the devices of its list,
// read from an INI file or built in code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int SIM_CHANNEL_COUNT = 32;
// Longest device name a list record holds (its 50 bytes less the terminating zero).
constexpr size_t SIM_NAME_MAX = 49;
// The slowest read a scenario may give: one minute (a longer one is a slip of the file, and its
// time in counter counts would leave the 64-bit range).
constexpr int64_t SIM_SCAN_MICROSECONDS_MAX = 60000000;

struct SimDevice {
  uint32_t Number = 0;
  std::string Name;  // "PCI-1713 BoardID=<Number>" when built by DefaultSimDevice
  // Not 0: the calls of that operation on this device fail with this status, from the call
  // numbered by its FailsFromCall on (counting from 1, the calls of that operation that reached
  // this device); with FailsFromCall 1, every call.
  int32_t OpenStatus = 0;
  int32_t FeaturesStatus = 0;
  int32_t ConfigStatus = 0;
  int32_t VoltageStatus = 0;
  int32_t BinaryStatus = 0;
  int32_t CloseStatus = 0;
  int64_t OpenFailsFromCall = 1;
  int64_t FeaturesFailsFromCall = 1;
  int64_t ConfigFailsFromCall = 1;
  int64_t VoltageFailsFromCall = 1;
  int64_t BinaryFailsFromCall = 1;
  int64_t CloseFailsFromCall = 1;
  std::array<double, SIM_CHANNEL_COUNT> Volts{};  // fixture voltage of each input
  double Noise = 0.0005;                          // standard deviation, volts
  uint64_t Seed = 1;
  int64_t ScanMicroseconds = 0;  // time one voltage read or one code read takes, at most the bound below
};

struct SimScenario {
  int32_t ListStatus = 0;
  int32_t CountStatus = 0;
  std::optional<int16_t> Count;  // none: the number of devices
  std::vector<SimDevice> Devices;
};

// A device with every default: number and name from the index, volts 0.15 x (channel + 1).
SimDevice DefaultSimDevice(uint32_t index);
// The scenario without a file: exactly one healthy device 0.
SimScenario DefaultSimScenario();

// Reads a scenario from INI text. On a bad line returns false and sets error to a text of at
// most 79 bytes naming source_name and the line number.
bool ParseSimScenario(std::string_view text, std::string_view source_name, SimScenario& scenario,
                      std::string& error);
// Reads the scenario file; the error text names the file by its base name.
bool LoadSimScenarioFile(const std::string& path, SimScenario& scenario, std::string& error);
