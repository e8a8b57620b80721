// A simulated board installed for one test, with the driver's entries at hand.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "platform/driver/adsapi.h"
#include "platform/driver/simulated/simulated_board.h"
#include "support/simulated_board_install.h"

// Installs a default simulated board before each test and removes the backend afterwards, with
// helpers that call the driver through its ordinals as a program would. Open stores the handle
// that Config and the two reads pass on, so it comes first. The arrays are members, so the blocks
// can point into them and the test can check them after the call.
class SimBoardTest : public ::testing::Test {
 public:
  void SetUp() override { board = InstallSimulatedBoard(DefaultSimScenario()); }
  void TearDown() override { SetDriverBackend(nullptr); }

  void Install(const SimScenario& scenario) { board = InstallSimulatedBoard(scenario); }

  int32_t Open(uint32_t number = 0) {
    handle = -1;
    return DriverProc<FnDeviceOpen>(ORDINAL_DEVICE_OPEN)(number, &handle);
  }
  int32_t Config(uint16_t code, uint16_t count = 32, uint16_t start = 0) {
    gains.fill(code);
    // The block holds a pointer to gains, not a copy.
    PT_MAIConfig block{count, start, gains.data()};
    return DriverProc<FnMAIConfig>(ORDINAL_MAI_CONFIG)(handle, &block);
  }
  int32_t ReadVolts(uint16_t count = 32, uint16_t start = 0) {
    // Sends the gain codes of the last Config; without one they are all 0.
    PT_MAIVoltageIn block{count, start, gains.data(), 0, volts.data()};
    return DriverProc<FnMAIVoltageIn>(ORDINAL_MAI_VOLTAGE_IN)(handle, &block);
  }
  int32_t ReadCodes(uint16_t count = 32, uint16_t start = 0) {
    PT_MAIBinaryIn block{count, start, 0, codes.data()};
    return DriverProc<FnMAIBinaryIn>(ORDINAL_MAI_BINARY_IN)(handle, &block);
  }
  std::string ErrorText(int32_t status) {
    char buffer[80];
    DriverProc<FnGetErrorMessage>(ORDINAL_GET_ERROR_MESSAGE)(status, buffer);
    return buffer;
  }

  SimulatedBoard* board = nullptr;
  int32_t handle = -1;
  std::array<uint16_t, 32> gains{};
  std::array<float, 32> volts{};
  std::array<uint16_t, 32> codes{};
};
