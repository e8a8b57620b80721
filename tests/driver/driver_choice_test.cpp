// Choosing the backend by name, the caption note each one gives, and the real comedilib on a
// machine without boards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/driver/adsapi.h"
#include "platform/driver/backend.h"
#include "platform/driver/comedi/comedi_board.h"
#include "platform/driver/driver_choice.h"
#include "platform/driver/driver_status.h"

namespace {

// Checks how a backend gets chosen and what the program sees through the driver's ordinals
// afterwards. The tests call ChooseDriverBackend with a name and a file, then probe the installed
// backend through DriverProc, the caption note and the identity. The backend and the
// KIVMAR_SIMULATION variable are state of the whole process, so the fixture clears both before and
// after a test. The scenario files differ in their number of [DeviceN] sections, and the device
// count shows which one is in force. The last test stands apart: it drives a ComediBoard object
// directly, without installing it.
class DriverChoiceTest : public ::testing::Test {
 protected:
  // The variable may be set in the shell that started the tests, so it is cleared here too and not
  // just in TearDown.
  void SetUp() override {
    unsetenv("KIVMAR_SIMULATION");
    SetDriverBackend(nullptr);
  }
  void TearDown() override {
    unsetenv("KIVMAR_SIMULATION");
    SetDriverBackend(nullptr);
    std::error_code ignored;
    // The overload with an error code does not throw, which matters because several tests never
    // create the file.
    std::filesystem::remove(file, ignored);
  }
  int16_t Count() {
    // Starts at -1, so a call that fails without writing cannot pass for a count of devices.
    int16_t count = -1;
    EXPECT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 0);
    return count;
  }
  // The process number keeps test processes running side by side from overwriting each other's
  // file.
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kivmar_choice_" + std::to_string(::getpid()) + ".ini");
};

// A forgotten choice must be loud: every operation fails, its text says why, and nothing
// passes for a simulation or a board.
TEST_F(DriverChoiceTest, WithoutAChoiceEveryOperationFailsSayingNoLibraryIsChosen) {
  DEVLIST list[4]{};
  // n and handle hold values that no successful call here would leave by chance; they are compared
  // again at the end to show that the refused calls wrote nothing.
  int16_t n = -1;
  int32_t handle = 7;
  uint16_t gains[32]{};
  float volts[32]{};
  uint16_t codes[32]{};
  unsigned char features[520]{};
  PT_DeviceGetFeatures features_block{features, sizeof features};
  PT_MAIConfig config{32, 0, gains};
  PT_MAIVoltageIn voltage{32, 0, gains, 0, volts};
  PT_MAIBinaryIn binary{32, 0, 0, codes};
  EXPECT_EQ(DriverProc<FnDeviceGetList>(ORDINAL_DEVICE_GET_LIST)(list, 4, &n), DRIVER_NOT_CHOSEN);
  EXPECT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&n), DRIVER_NOT_CHOSEN);
  EXPECT_EQ(DriverProc<FnDeviceOpen>(ORDINAL_DEVICE_OPEN)(0, &handle), DRIVER_NOT_CHOSEN);
  EXPECT_EQ(DriverProc<FnDeviceGetFeatures>(ORDINAL_DEVICE_GET_FEATURES)(handle, &features_block),
            DRIVER_NOT_CHOSEN);
  EXPECT_EQ(DriverProc<FnMAIConfig>(ORDINAL_MAI_CONFIG)(handle, &config), DRIVER_NOT_CHOSEN);
  EXPECT_EQ(DriverProc<FnMAIVoltageIn>(ORDINAL_MAI_VOLTAGE_IN)(handle, &voltage), DRIVER_NOT_CHOSEN);
  EXPECT_EQ(DriverProc<FnMAIBinaryIn>(ORDINAL_MAI_BINARY_IN)(handle, &binary), DRIVER_NOT_CHOSEN);
  EXPECT_EQ(DriverProc<FnDeviceClose>(ORDINAL_DEVICE_CLOSE)(&handle), DRIVER_NOT_CHOSEN);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(handle, 7);
  char text[80];
  DriverProc<FnGetErrorMessage>(ORDINAL_GET_ERROR_MESSAGE)(DRIVER_NOT_CHOSEN, text);
  EXPECT_STREQ(text, "No device library chosen");
  EXPECT_EQ(DriverDescription(), "No device library chosen");
  // With no backend the identity has an empty library name and Simulated is false, so a record
  // cannot claim a simulation that was not asked for.
  const DriverIdentity identity = CurrentDriverIdentity(0);
  EXPECT_EQ(identity.Library, "");
  EXPECT_FALSE(identity.Simulated);
  EXPECT_EQ(DriverCaptionNote(), "");
}

// What the records learn of each library, asked of the backend in use.
TEST_F(DriverChoiceTest, EachLibraryTellsItsNameWhetherItSimulatesAndTheDeviceFile) {
  struct Case {
    const char* Name;
    uint32_t Number;
    DriverIdentity Expected;
    const char* Caption;
  };
  // The empty name must give the same library as "simulated". The default scenario holds one
  // board, number 0, so number 3 has no device name. For comedi the number goes straight into the
  // path: 12 gives /dev/comedi12, whether or not that file exists.
  const Case cases[] = {
      {"", 0, {"simulated", true, "", "PCI-1713 BoardID=0"}, " [симуляция]"},
      {"simulated", 3, {"simulated", true, "", ""}, " [симуляция]"},
      {"comedi", 0, {"comedi", false, "/dev/comedi0", ""}, ""},  // no device list looked up yet
      {"comedi", 12, {"comedi", false, "/dev/comedi12", ""}, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(ChooseDriverBackend(c.Name, "", error)) << error;
    const DriverIdentity identity = CurrentDriverIdentity(c.Number);
    EXPECT_EQ(identity.Library, c.Expected.Library) << c.Name << " " << c.Number;
    EXPECT_EQ(identity.Simulated, c.Expected.Simulated) << c.Name << " " << c.Number;
    EXPECT_EQ(identity.DeviceFile, c.Expected.DeviceFile) << c.Name << " " << c.Number;
    EXPECT_EQ(identity.DeviceName, c.Expected.DeviceName) << c.Name << " " << c.Number;
    EXPECT_EQ(DriverCaptionNote(), c.Caption) << c.Name;
  }
}

TEST_F(DriverChoiceTest, NoNameAndNoFileIsTheBoardOfTheVariable) {
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before the driver reads it. Four sections cannot be confused with the single default
  // board.
  std::ofstream(file) << "[Device0]\n[Device1]\n[Device2]\n[Device3]\n";
  setenv("KIVMAR_SIMULATION", file.c_str(), 1);
  std::string error;
  ASSERT_TRUE(ChooseDriverBackend("", "", error)) << error;
  EXPECT_EQ(Count(), 4);
  unsetenv("KIVMAR_SIMULATION");
  // Choosing again replaces the scenario in use: the count drops from 4 to 1 although the file
  // still exists.
  ASSERT_TRUE(ChooseDriverBackend("", "", error)) << error;
  EXPECT_EQ(Count(), 1) << "without the variable: the one healthy board";
}

TEST_F(DriverChoiceTest, SimulatedBoardFromAFileGivenByName) {
  std::ofstream(file) << "[Device0]\n[Device1]\n[Device2]\n";
  std::string error;
  ASSERT_TRUE(ChooseDriverBackend("simulated", file.string(), error)) << error;
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(DriverCaptionNote(), " [симуляция]");
}

TEST_F(DriverChoiceTest, NoNameIsTheSimulatedBoard) {
  std::ofstream(file) << "[Device0]\n[Device1]\n";
  std::string error;
  ASSERT_TRUE(ChooseDriverBackend("", file.string(), error)) << error;
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(DriverCaptionNote(), " [симуляция]");
}

TEST_F(DriverChoiceTest, FileGivenByNameWinsOverTheVariable) {
  std::ofstream(file) << "[Device0]\n[Device1]\n";
  // The variable names a file that does not exist, so if it were used, the status check inside
  // Count() would fail as well as the number.
  setenv("KIVMAR_SIMULATION", "/nonexistent/elsewhere.ini", 1);
  std::string error;
  ASSERT_TRUE(ChooseDriverBackend("simulated", file.string(), error));
  EXPECT_EQ(Count(), 2);
}

TEST_F(DriverChoiceTest, MissingFileGivenByNameFailsTheListNamingIt) {
  std::string error;
  // The choice itself succeeds with a missing file. The fault comes out at the first list call, as
  // a status with a text, where the program already handles driver errors.
  ASSERT_TRUE(ChooseDriverBackend("simulated", "/nonexistent/station.ini", error));
  DEVLIST list[4]{};
  int16_t returned = 0;
  EXPECT_EQ(DriverProc<FnDeviceGetList>(ORDINAL_DEVICE_GET_LIST)(list, 4, &returned),
            DRIVER_SIMULATION_FILE_ERROR);
  char text[80];
  DriverProc<FnGetErrorMessage>(ORDINAL_GET_ERROR_MESSAGE)(DRIVER_SIMULATION_FILE_ERROR, text);
  EXPECT_NE(std::string(text).find("station.ini"), std::string::npos) << text;
}

TEST_F(DriverChoiceTest, ComediRunsWithoutACaptionNote) {
  std::string error;
  // Choosing comedi needs no board in the machine; a missing board shows up when a device is
  // opened.
  ASSERT_TRUE(ChooseDriverBackend("comedi", "", error)) << error;
  EXPECT_EQ(DriverCaptionNote(), "");
  EXPECT_NE(DriverDescription().find("comedi"), std::string::npos);
}

TEST_F(DriverChoiceTest, UnknownNameOrAFileForComediIsRefusedAndChangesNothing) {
  std::ofstream(file) << "[Device0]\n[Device1]\n";
  std::string error;
  // Installs a board with a recognisable count of 2 first, so that the two refusals below have
  // something to leave unchanged.
  ASSERT_TRUE(ChooseDriverBackend("simulated", file.string(), error)) << error;
  EXPECT_FALSE(ChooseDriverBackend("advantech", "", error));
  EXPECT_EQ(error, "unknown driver \"advantech\" (known: simulated, comedi)");
  EXPECT_FALSE(ChooseDriverBackend("comedi", "/tmp/x.ini", error));
  EXPECT_EQ(error, "a simulation file goes with the simulated driver, not with comedi");
  EXPECT_EQ(Count(), 2) << "still the board chosen before";
  EXPECT_EQ(DriverCaptionNote(), " [симуляция]");
}

// The real library on a machine without comedi devices (every build and CI machine).
TEST(ComediLibraryTest, WithoutBoardsTheDeviceListIsEmpty) {
  if (std::filesystem::exists("/dev/comedi0")) GTEST_SKIP() << "this machine has comedi devices";
  ComediBoard board;
  DEVLIST list[255]{};
  // Both start at -1, so the zeros expected below must have been written by the calls. An empty
  // list is a success with status 0, not an error.
  int16_t returned = -1, count = -1;
  EXPECT_EQ(board.DeviceGetList(list, 255, &returned), 0);
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(board.DeviceGetNumOfList(&count), 0);
  EXPECT_EQ(count, 0);
  int32_t handle = -1;
  EXPECT_EQ(board.DeviceOpen(0, &handle), DRIVER_BOARD_NOT_PRESENT) << "no /dev/comedi0: ENOENT";
  char text[80];
  // Asked right after the failed open, the text names the device file and the system error, not
  // just the general meaning of the status.
  board.GetErrorMessage(DRIVER_BOARD_NOT_PRESENT, text);
  EXPECT_STREQ(text, "Нет файла /dev/comedi0 (ENOENT): плата извлечена?");
}

}  // namespace
