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
#include "platform/driver/comedi_board.h"
#include "platform/driver/driver_choice.h"
#include "platform/driver/driver_status.h"

namespace {

class DriverChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("KIVMAR_SIMULATION");
    SetDriverBackend(nullptr);
  }
  void TearDown() override {
    unsetenv("KIVMAR_SIMULATION");
    SetDriverBackend(nullptr);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  int16_t Count() {
    int16_t count = -1;
    EXPECT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 0);
    return count;
  }
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kivmar_choice_" + std::to_string(::getpid()) + ".ini");
};

TEST_F(DriverChoiceTest, WithoutAChoiceTheSimulatedBoardRunsAndTheCaptionSaysSo) {
  EXPECT_EQ(DriverCaptionNote(), " [симуляция]");
  EXPECT_EQ(Count(), 1);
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
  setenv("KIVMAR_SIMULATION", "/nonexistent/elsewhere.ini", 1);
  std::string error;
  ASSERT_TRUE(ChooseDriverBackend("simulated", file.string(), error));
  EXPECT_EQ(Count(), 2);
}

TEST_F(DriverChoiceTest, MissingFileGivenByNameFailsTheListNamingIt) {
  std::string error;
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
  ASSERT_TRUE(ChooseDriverBackend("comedi", "", error)) << error;
  EXPECT_EQ(DriverCaptionNote(), "");
  EXPECT_NE(DriverDescription().find("comedi"), std::string::npos);
}

TEST_F(DriverChoiceTest, UnknownNameOrAFileForComediIsRefusedAndChangesNothing) {
  std::string error;
  EXPECT_FALSE(ChooseDriverBackend("advantech", "", error));
  EXPECT_EQ(error, "unknown driver \"advantech\" (known: simulated, comedi)");
  EXPECT_FALSE(ChooseDriverBackend("comedi", "/tmp/x.ini", error));
  EXPECT_EQ(error, "a simulation file goes with the simulated driver, not with comedi");
  EXPECT_EQ(DriverCaptionNote(), " [симуляция]") << "still the default";
}

// The real library on a machine without comedi devices (every build and CI machine).
TEST(ComediLibraryTest, WithoutBoardsTheDeviceListIsEmpty) {
  if (std::filesystem::exists("/dev/comedi0")) GTEST_SKIP() << "this machine has comedi devices";
  ComediBoard board;
  DEVLIST list[255]{};
  int16_t returned = -1, count = -1;
  EXPECT_EQ(board.DeviceGetList(list, 255, &returned), 0);
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(board.DeviceGetNumOfList(&count), 0);
  EXPECT_EQ(count, 0);
  int32_t handle = -1;
  EXPECT_EQ(board.DeviceOpen(0, &handle), 2) << "no /dev/comedi0: ENOENT";
  char text[80];
  board.GetErrorMessage(4122, text);
  EXPECT_STREQ(text, "No such device");
}

}  // namespace
