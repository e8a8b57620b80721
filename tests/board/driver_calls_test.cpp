/*
 * Checks the driver wrappers against a simulated board: which message a failing call shows, which
 * status it stores and whether the board stays open. Failure tests set a failing status on the
 * simulated device, make the call, then read the recorded message boxes, the driver call counts
 * and globals such as LastDriverError. Order matters: tests that need a working board open it
 * before they set the status, unless that status belongs to a later call. The scan tests at the
 * end rely on the voltage read coming before the optional code read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "board/channel_scan.h"
#include "board/driver_calls.h"
#include "board/range_codes.h"
#include "board_fixture.h"
#include "platform/driver/driver_status.h"

namespace {

// Expected only when the opening itself fails with DRIVER_BOARD_NOT_PRESENT. It follows the board
// number with no separator, and its trailing space adds to the one that starts the device name
// part.
const std::string kMissingSentence =
    "Плата отсутствует в разъеме, или неисправна, или не установлены драйверы в системе. ";
const std::string kMissingText = "Board missing from its slot or driver not installed";

class DriverCalls : public BoardFixture {};

TEST_F(DriverCalls, ErrorTailQuotesTheDeviceNameOnlyWhenThereIsOne) {
  // sDriver_Error_Text takes no arguments: it builds the tail from the globals LastDriverError and
  // DeviceName, so both are set by hand here. An empty name drops the brackets but keeps the
  // leading ". ".
  LastDriverError = DRIVER_BOARD_NOT_PRESENT;
  DeviceName.clear();
  EXPECT_EQ(sDriver_Error_Text(), ". " + kMissingText + ". ");
  DeviceName = "PCI-1713 BoardID=3";
  EXPECT_EQ(sDriver_Error_Text(), " (PCI-1713 BoardID=3). " + kMissingText + ". ");
  LastDriverError = 777;
  EXPECT_EQ(sDriver_Error_Text(), " (PCI-1713 BoardID=3). Unknown driver error 777. ");
}

// One row per failing call: what fails, the call, and the whole message it must show.
struct FailureRow {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::function<void(SimDevice&)> fail;
  std::function<void()> call;
  std::string text;
};

class DriverCallFailure : public BoardFixture, public ::testing::WithParamInterface<FailureRow> {};

// Opens, configures and closes the healthy board first, so that the status set by the row is the
// only reason for a failure afterwards. The board is closed again at that point, and a row that
// needs it open must reopen it. The text is compared whole, spaces included.
TEST_P(DriverCallFailure, ShowsItsOneMessage) {
  const FailureRow& row = GetParam();
  Board->Device(0).Name = "PCI-1713 BoardID=0";
  BoardNumber = 0;
  DeviceName = "PCI-1713 BoardID=0";
  ASSERT_TRUE(bBoard_Open());
  ASSERT_TRUE(bBoard_Config_Gains());
  ASSERT_TRUE(bBoard_Close());
  row.fail(Board->Device(0));
  Backend->Boxes.clear();

  row.call();

  ASSERT_FALSE(Backend->Boxes.empty());
  EXPECT_EQ(Backend->Boxes.front().Text, row.text);
  ExpectErrorBoxes();
}

// Rows set their status before this runs. The opening still succeeds because the status belongs to
// a different driver call, so the first box comes from the call under test.
void OpenThen(const std::function<void()>& call) {
  bBoard_Open();
  call();
}

// 77 is a status without a text of its own, so the message falls back to the number.
const std::string kTail = " (PCI-1713 BoardID=0). Unknown driver error 77. ";

INSTANTIATE_TEST_SUITE_P(
    Messages, DriverCallFailure,
    ::testing::Values(
        FailureRow{"OpenBoardMissing", [](SimDevice& d) { d.OpenStatus = DRIVER_BOARD_NOT_PRESENT; },
                   [] { EXPECT_FALSE(bBoard_Open()); },
                   "Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №0" + kMissingSentence +
                       " (PCI-1713 BoardID=0). " + kMissingText + ". "},
        FailureRow{"OpenOtherStatus", [](SimDevice& d) { d.OpenStatus = 77; },
                   [] { EXPECT_FALSE(bBoard_Open()); },
                   "Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №0" + kTail},
        FailureRow{
            "Features", [](SimDevice& d) { d.FeaturesStatus = 77; },
            [] { OpenThen([] { EXPECT_FALSE(bBoard_Get_Features()); }); },
            "Драйвер: ошибка функции DRV_DeviceGetFeatures при получении характеристик платы №0" + kTail},
        FailureRow{"Close", [](SimDevice& d) { d.CloseStatus = 77; },
                   [] { OpenThen([] { EXPECT_FALSE(bBoard_Close()); }); },
                   "Драйвер: ошибка функции DRV_DeviceClose при закрытии платы №0" + kTail},
        FailureRow{"Config", [](SimDevice& d) { d.ConfigStatus = 77; },
                   [] { OpenThen([] { EXPECT_FALSE(bBoard_Config_Gains()); }); },
                   "Драйвер: ошибка функции DRV_MAIConfig при настройке платы №0" + kTail},
        FailureRow{"VoltageRead", [](SimDevice& d) { d.VoltageStatus = 77; },
                   [] {
                     OpenThen([] {
                       float volts[32];
                       uint16_t codes[32];
                       vBoard_Read_Channels(volts, codes);
                     });
                   },
                   "Драйвер: ошибка функции DRV_MAIVoltageIn при считывании напряжения с платы №0" + kTail},
        FailureRow{"CodeRead", [](SimDevice& d) { d.BinaryStatus = 77; },
                   [] {
                     OpenThen([] {
                       // A codes buffer is needed to reach this failure: with a null pointer the
                       // scan stops after the voltage read.
                       float volts[32];
                       uint16_t codes[32];
                       vBoard_Read_Channels(volts, codes);
                     });
                   },
                   "Драйвер: ошибка функции DRV_MAIBinaryIn при считывании напряжения с платы №0" + kTail}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(DriverCalls, StatusIsStoredBeforeTheMessageShows) {
  Board->Device(0).OpenStatus = 77;
  BoardNumber = 0;
  // Starts at a value other than 77, so the handler can only have seen 77 if the status was stored
  // before the box was shown.
  int32_t seen = 0;
  Backend->OnMessageBox = [&](const THeadlessBackend::Box&) { seen = LastDriverError; };
  EXPECT_FALSE(bBoard_Open());
  EXPECT_EQ(seen, 77);
  EXPECT_EQ(LastDriverError, 77);
}

// The Russian sentence belongs to the opening alone. The board is opened while healthy and only
// then given the missing-board status, so the configuration is the call that fails.
TEST_F(DriverCalls, NoBoardSentenceForOtherCallsEvenWithStatus4122) {
  OpenBoardZero();
  Board->Device(0).ConfigStatus = DRIVER_BOARD_NOT_PRESENT;
  EXPECT_FALSE(bBoard_Config_Gains());
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Text.find("Плата отсутствует"), std::string::npos);
}

// A board whose features can't be read is not left open: the failed query closes it itself. That
// close succeeds, so the query's message remains the only one.
TEST_F(DriverCalls, FailedFeaturesQueryClosesTheBoard) {
  Board->Device(0).FeaturesStatus = 77;
  BoardNumber = 0;
  ASSERT_TRUE(bBoard_Open());
  EXPECT_FALSE(bBoard_Get_Features());
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_CLOSE), 1);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_EQ(Backend->Boxes.size(), 1u);
}

TEST_F(DriverCalls, FailedConfigurationThenFailedCloseShowsTwoMessagesConfigurationFirst) {
  OpenBoardZero();
  Board->Device(0).ConfigStatus = 77;
  // A different status from the configuration's, so the second message proves that it reports the
  // close's own error and not the earlier 77.
  Board->Device(0).CloseStatus = 78;
  EXPECT_FALSE(bBoard_Config_Gains());
  const auto texts = BoxTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("Драйвер: ошибка функции DRV_MAIConfig", 0), 0u);
  EXPECT_EQ(texts[1].rfind("Драйвер: ошибка функции DRV_DeviceClose", 0), 0u);
  EXPECT_NE(texts[1].find("Unknown driver error 78"), std::string::npos);
}

TEST_F(DriverCalls, ConfigurationSendsEveryChannelsRange) {
  // Must come before OpenBoardZero, which sends the stored codes to the board. The codes repeat
  // every nine channels, so neighbours differ and a shifted or uniform configuration would fail;
  // channel 31 gets entry 31 % 9 = 4.
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
    MeasurementStore.GainCodes[ch] = RANGE_CODES[ch % RANGE_CODE_COUNT].code;
  OpenBoardZero();
  const auto ranges = Board->ChannelRanges(0);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) EXPECT_EQ(ranges[ch], MeasurementStore.GainCodes[ch]) << ch;
  EXPECT_EQ(ChannelConfig.NumChan, CHANNEL_COUNT);
  EXPECT_EQ(ChannelConfig.StartChan, 0);
}

class ChannelScan : public BoardFixture {};

TEST_F(ChannelScan, FailedVoltageReadShowsOneMessageAndLeavesCodesUntouched) {
  OpenBoardZero();
  Board->Device(0).VoltageStatus = 77;
  float volts[CHANNEL_COUNT] = {};
  uint16_t codes[CHANNEL_COUNT];
  // 0xBEEF is above 4095, the largest 12-bit code, so no real conversion could leave this value
  // behind.
  std::fill(std::begin(codes), std::end(codes), uint16_t{0xBEEF});
  vBoard_Read_Channels(volts, codes);
  EXPECT_EQ(Backend->Boxes.size(), 1u);
  // The failed voltage read ends the scan, which is why a dead board gives one message and not
  // two.
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_BINARY_IN), 0);
  for (uint16_t code : codes) EXPECT_EQ(code, 0xBEEF);
}

TEST_F(ChannelScan, ScanWithoutCodesMakesOneDriverCall) {
  Board->Device(0).Noise = 0;
  OpenBoardZero();
  float volts[CHANNEL_COUNT] = {};
  vBoard_Read_Channels(volts, nullptr);
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 1);
  // Calls made by OpenBoardZero are not in this count; the scan's single voltage read is.
  EXPECT_EQ(Board->TotalCalls(), 1);
  EXPECT_TRUE(Backend->Boxes.empty());
  // Default fixture voltages 0.15 x (channel + 1), read in the range the board was given.
  EXPECT_NEAR(volts[0], 0.15, 0.01);
  EXPECT_NEAR(volts[31], 4.8, 0.01);
}

TEST_F(ChannelScan, ScanWithCodesReadsBoth) {
  Board->Device(0).Noise = 0;
  // Set before the opening so that the board converts in this range; the expected code below
  // depends on it.
  for (auto& code : MeasurementStore.GainCodes) code = 16;  // 0-10 V
  OpenBoardZero();
  float volts[CHANNEL_COUNT] = {};
  uint16_t codes[CHANNEL_COUNT] = {};
  vBoard_Read_Channels(volts, codes);
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 1);
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_BINARY_IN), 1);
  // 1.5 / 10 * 4095 = 614.25, so 614 or 615 passes. The voltage tolerance below is just over one
  // step, 10 / 4095 = 0.0024 V.
  EXPECT_NEAR(codes[9], 1.5 / 10 * 4095, 1);  // channel 9 carries 1.5 V
  EXPECT_NEAR(volts[9], 1.5, 0.003);
}

}  // namespace
