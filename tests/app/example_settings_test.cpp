// The window started on the simulated fixture's example settings (--settings FILE): every
// channel expects its rung of the fixture's ladder and is judged, and the close writes no
// settings anywhere: the example (installed read-only for everyone) stays as shipped, the
// station's Settings.ini is neither made nor changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/settings_file.h"
#include "support/app_fixture.h"

namespace {

std::string sText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExampleSettingsTest : public AppFixture {
 protected:
  ExampleSettingsTest() { CreateFormInSetUp = false; }

  void SetUp() override {
    AppFixture::SetUp();
    // A copy that may not be written, as the installed one under /usr is for an operator.
    Example = Folder / "simulated-fixture.ini";
    std::filesystem::copy_file(KIVMAR_SOURCE_DIR "/docs/examples/simulated-fixture.ini", Example);
    ::chmod(Example.c_str(), 0444);
    Shipped = sText(Example);
  }

  void TearDown() override {
    vSettings_Set_Read_Only_File("");
    AppFixture::TearDown();
  }

  std::filesystem::path Example;
  std::string Shipped;
};

TEST_F(ExampleSettingsTest, EveryChannelExpectsTheFixturesLadderAndIsJudged) {
  vSettings_Set_Read_Only_File(Example.string());
  CreateMainForm();
  RunStage2();
  ASSERT_TRUE(Backend->Boxes.empty());
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%g", 0.15 * (ch + 1));
    EXPECT_EQ(Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch)).Text(), expected) << ch;
    EXPECT_FLOAT_EQ(MeasurementStore.AccountVoltages[ch], 0.15f * static_cast<float>(ch + 1)) << ch;
    EXPECT_TRUE(Get<TCheckBox>("CheckBox_Stop_Channel" + std::to_string(ch)).Checked()) << ch;
    EXPECT_TRUE(Get<TCheckBox>("CheckBox_Check_Channel" + std::to_string(ch)).Checked()) << ch;
  }
  EXPECT_EQ(Get<TEdit>("Edit_Settings_Tolerance_Inputs").Text(), "0.17")
      << "what the file leaves out keeps its default";
}

TEST_F(ExampleSettingsTest, TheCloseWritesNoSettingsAnywhere) {
  vSettings_Set_Read_Only_File(Example.string());
  CreateMainForm();
  RunStage2();
  Get<TEdit>("Edit_Settings_Tolerance_Inputs").SetText("0.2");
  Form->Close();
  EXPECT_TRUE(Backend->Boxes.empty()) << "no refused write is shown";
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(sText(Example), Shipped);
  EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "the station's Settings.ini is not made";
}

TEST_F(ExampleSettingsTest, TheStationsOwnSettingsStayAsTheyWere) {
  const std::string station = "[Settings_Edit]\nEdit_Settings_Tolerance_Inputs=0.3\n";
  std::ofstream(SettingsPath()) << station;
  vSettings_Set_Read_Only_File(Example.string());
  CreateMainForm();
  RunStage2();
  EXPECT_EQ(Get<TEdit>("Edit_Settings_Tolerance_Inputs").Text(), "0.17") << "the station's file is not read";
  Form->Close();
  EXPECT_EQ(sText(SettingsPath()), station);
  EXPECT_EQ(sText(Example), Shipped);
}

}  // namespace
