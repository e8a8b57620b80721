// The comedi board through the real libcomedi against the stand-in of the kernel's comedi device
// files: discovery, scans of known volts in every range, a board removed mid-run, a refused
// device file.
#include <comedilib.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "comedi_kernel_fixture.h"
#include "platform/driver/comedi/comedi_board.h"
#include "platform/driver/driver_status.h"
#include "platform/driver/input_ranges.h"

namespace {

size_t OpenFiles() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class RealComediTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RequireComediKernelStandIn();
    files_before = OpenFiles();
  }
  void TearDown() override {
    board.reset();
    unsetenv("COMEDI_KERNEL");
    EXPECT_EQ(OpenFiles(), files_before) << "every device file the board opened is closed again";
  }
  ComediBoard& Make() {
    board = std::make_unique<ComediBoard>();
    return *board;
  }
  int32_t Open(uint32_t number = 0) { return board->DeviceOpen(number, &handle); }
  int32_t Config() {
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
  std::string Text(int32_t status) {
    char buffer[80] = "untouched";
    board->GetErrorMessage(status, buffer);
    return buffer;
  }

  size_t files_before = 0;
  std::unique_ptr<ComediBoard> board;
  int32_t handle = -1;
  std::array<uint16_t, 32> gains{};
  std::array<float, 32> volts{};
  std::array<uint16_t, 32> codes{};
};

TEST_F(RealComediTest, DiscoveryListsEachBoardByItsDeviceFileAndPassesARefusedOne) {
  ComediKernelRig().Boards("0,2").Refused("1").Apply();
  Make();
  std::vector<DEVLIST> list(255);
  int16_t returned = -1, count = -1;
  ASSERT_EQ(board->DeviceGetList(list.data(), 255, &returned), 0);
  ASSERT_EQ(board->DeviceGetNumOfList(&count), 0);
  ASSERT_EQ(returned, 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list[0].dwDeviceNum, 0u);
  EXPECT_STREQ(list[0].szDeviceName, "pci1713 (/dev/comedi0)");
  EXPECT_EQ(list[1].dwDeviceNum, 2u);
  EXPECT_STREQ(list[1].szDeviceName, "pci1713 (/dev/comedi2)");
  for (uint32_t number : {0u, 2u}) {
    ASSERT_EQ(Open(number), 0) << number;
    unsigned char features[520]{};
    PT_DeviceGetFeatures block{features, sizeof features};
    EXPECT_EQ(board->DeviceGetFeatures(handle, &block), 0) << "32 channels, 12 bits: " << number;
    EXPECT_EQ(board->DeviceClose(&handle), 0) << number;
  }
}

TEST_F(RealComediTest, RefusedDeviceFileAloneFailsTheListSayingWhatToDo) {
  ComediKernelRig().Refused("0").Apply();
  Make();
  std::vector<DEVLIST> list(255);
  int16_t returned = -1;
  const int32_t status = board->DeviceGetList(list.data(), 255, &returned);
  EXPECT_EQ(status, EACCES);
  EXPECT_EQ(Text(status), "Нет доступа к /dev/comedi0 (EACCES): нужна группа iocard");
  EXPECT_EQ(Open(0), EACCES);
}

// The range of a code as the library has it from the board, to convert with the library itself.
comedi_range LibraryRange(comedi_t* device, const DriverInputRange& wanted) {
  const int n = comedi_get_n_ranges(device, 0, 0);
  for (int r = 0; r < n; ++r) {
    const comedi_range* range = comedi_get_range(device, 0, 0, static_cast<unsigned>(r));
    if (std::fabs(range->min - wanted.Low) < 1e-9 && std::fabs(range->max - wanted.High) < 1e-9)
      return *range;
  }
  ADD_FAILURE() << "the board has no range " << wanted.Low << " to " << wanted.High;
  return {};
}

// Every channel in a range of its own, all nine ranges, at known codes from end to end: codes as
// the board converted them, volts as the library converts those codes in each channel's range.
TEST_F(RealComediTest, FullScanReadsKnownVoltsInEveryChannelsOwnRange) {
  std::vector<double> inputs(32);
  std::array<unsigned, 32> expected_codes{};
  for (int ch = 0; ch < 32; ++ch) {
    const DriverInputRange& range = DRIVER_INPUT_RANGES[ch % 9];
    gains[ch] = range.Code;
    const unsigned code = ch == 0 ? 0 : ch == 1 ? 4095 : (ch * 613u + 5u) % 4096u;
    expected_codes[ch] = code;
    inputs[ch] = range.Low + code * (range.High - range.Low) / 4095.0;
  }
  ComediKernelRig().Boards("0").Volts(0, inputs).Apply();
  Make();
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(Config(), 0);
  ASSERT_EQ(ReadVolts(), 0);
  ASSERT_EQ(ReadCodes(), 0);
  comedi_t* library = comedi_open("/dev/comedi0");
  ASSERT_NE(library, nullptr);
  for (int ch = 0; ch < 32; ++ch) {
    comedi_range range = LibraryRange(library, DRIVER_INPUT_RANGES[ch % 9]);
    EXPECT_EQ(codes[ch], expected_codes[ch]) << "channel " << ch;
    EXPECT_EQ(volts[ch], static_cast<float>(comedi_to_phys(expected_codes[ch], &range, 4095)))
        << "channel " << ch;
  }
  comedi_close(library);
  EXPECT_EQ(board->DeviceClose(&handle), 0);
}

// Converting every channel with channel 0's range once passed the whole suite: two channels in
// different ranges, both at the top code, each read its own range's end.
TEST_F(RealComediTest, EachChannelsCodeIsConvertedInItsOwnRange) {
  std::vector<double> inputs(32, 0.0);
  inputs[0] = 12.0;  // beyond 0-10 V
  inputs[1] = 0.7;   // beyond ±0.625 V
  ComediKernelRig().Boards("0").Volts(0, inputs).Apply();
  gains.fill(0);
  gains[0] = 16;  // 0-10 V
  gains[1] = 3;   // ±0.625 V
  Make();
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(Config(), 0);
  ASSERT_EQ(ReadVolts(), 0);
  ASSERT_EQ(ReadCodes(), 0);
  EXPECT_EQ(codes[0], 4095);
  EXPECT_EQ(codes[1], 4095);
  EXPECT_EQ(volts[0], 10.0f);
  EXPECT_EQ(volts[1], 0.625f);
  EXPECT_EQ(codes[2], 2048) << "0 V in the middle of ±5 V";
  EXPECT_EQ(board->DeviceClose(&handle), 0);
}

// The board goes after three scans: the open file answers ENODEV, and its device file is gone,
// so the reopen finds none (ENOENT). Both are the missing board's status.
TEST_F(RealComediTest, RemovedBoardFailsItsScanThenItsReopenAsMissing) {
  ComediKernelRig().Boards("0").RemoveAfterScans(0, 3).Apply();
  Make();
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(Config(), 0);
  for (int scan = 0; scan < 3; ++scan) ASSERT_EQ(ReadVolts(), 0) << scan;
  volts.fill(-99.0f);
  EXPECT_EQ(ReadVolts(), DRIVER_BOARD_NOT_PRESENT);
  EXPECT_EQ(Text(DRIVER_BOARD_NOT_PRESENT), "Плата /dev/comedi0 не отвечает (ENODEV): извлечена?");
  EXPECT_EQ(volts[0], -99.0f) << "a failed scan converts nothing";
  EXPECT_EQ(board->DeviceClose(&handle), 0) << "closing the file of a removed board still works";
  EXPECT_EQ(Open(0), DRIVER_BOARD_NOT_PRESENT);
  EXPECT_EQ(Text(DRIVER_BOARD_NOT_PRESENT), "Нет файла /dev/comedi0 (ENOENT): плата извлечена?");
}

}  // namespace
