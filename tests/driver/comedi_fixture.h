// A comedi board over the fake comedilib, with one pci1713 at /dev/comedi0 unless a test
// changes the devices before calling Make().
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "platform/driver/comedi/comedi_board.h"
#include "support/fake_comedi.h"

// Tests drive a ComediBoard through wrappers that build the parameter blocks from the fixture's
// arrays and hand back the driver's status. Make() comes first, because the wrappers dereference
// board, and Open() then stores the handle the later calls pass on. Results land in features,
// volts and codes, while the fake keeps the counters and the last scan list for checking what
// reached comedilib.
class ComediBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.Devices[0] = FakeComediDevice{}; }
  void TearDown() override {
    // The board goes first: devices it still holds must be closed before the counters below are
    // read.
    board.reset();
    EXPECT_EQ(fake.OpenDevices, 0) << "every device the board opened is closed again";
    EXPECT_EQ(fake.BadCloses, 0) << "no device is closed twice";
  }

  ComediBoard& Make() {
    board = std::make_unique<ComediBoard>(FakeComediCalls(fake));
    return *board;
  }
  int32_t Open(uint32_t number = 0) {
    // A failed open thus cannot leave the handle of an earlier one behind.
    handle = -1;
    return board->DeviceOpen(number, &handle);
  }
  int32_t Features() {
    PT_DeviceGetFeatures block{features.data(), static_cast<uint16_t>(features.size())};
    return board->DeviceGetFeatures(handle, &block);
  }
  int32_t Config(uint16_t code) {
    // One code for all 32 channels; a test that mixes ranges fills gains itself and calls
    // ConfigGains().
    gains.fill(code);
    return ConfigGains();
  }
  int32_t ConfigGains() {
    PT_MAIConfig block{32, 0, gains.data()};
    return board->MAIConfig(handle, &block);
  }
  int32_t ReadVolts() {
    PT_MAIVoltageIn block{32, 0, gains.data(), 0, volts.data()};
    return board->MAIVoltageIn(handle, &block);
  }
  int32_t ReadCodes() {
    PT_MAIBinaryIn block{32, 0, 0, codes.data()};
    return board->MAIBinaryIn(handle, &block);
  }
  int32_t Close() { return board->DeviceClose(&handle); }
  std::string Text(int32_t status) {
    char buffer[80] = "untouched";
    board->GetErrorMessage(status, buffer);
    return buffer;
  }
  // The comedi range index the latest scan read channel ch in.
  unsigned RangeIndexRead(int ch) const {
    return CR_RANGE(fake.LastList.at(static_cast<size_t>(ch)).chanspec);
  }

  FakeComedi fake;
  std::unique_ptr<ComediBoard> board;
  int32_t handle = -1;
  std::array<unsigned char, 520> features{};
  std::array<uint16_t, 32> gains{};
  std::array<float, 32> volts{};
  std::array<uint16_t, 32> codes{};
};
