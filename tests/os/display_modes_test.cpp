/*
 * Checks the Windows-style calls that list display modes and change them, the fixture's tests
 * against a fake that holds a list of modes, a set answer and the changes asked for. The fixture
 * puts the fake in place before a test and takes it out afterwards; a test fills the list, makes
 * the calls and compares what came back or what the fake recorded. The last test goes to the real
 * source with DISPLAY unset, so it needs no screen.
 */
#include "platform/os/display_modes.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_display_modes.h"

namespace {

DEVMODEA Mode(uint32_t width, uint32_t height, uint32_t hz) {
  DEVMODEA m;
  m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  m.dmBitsPerPel = 32;
  m.dmPelsWidth = width;
  m.dmPelsHeight = height;
  m.dmDisplayFrequency = hz;
  m.dmSize = 0;  // the enumeration fills the size in
  return m;
}

// TearDown takes the pointer back before fake_ is destroyed with the fixture, so the installed
// pointer does not outlive its object.
class DisplayModesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDisplayModes(&fake_); }
  void TearDown() override { SetDisplayModes(nullptr); }
  std::vector<DEVMODEA> EnumerateAll() {
    std::vector<DEVMODEA> seen;
    DEVMODEA dm;
    // Stops at the first false return: with three modes, indexes 0 to 2 are kept and 3 ends the
    // loop.
    for (uint32_t i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i) seen.push_back(dm);
    return seen;
  }
  FakeDisplayModes fake_;
};

TEST_F(DisplayModesTest, EnumerationGivesEveryModeInOrderThenStops) {
  fake_.modes = {Mode(1024, 768, 60), Mode(1280, 720, 60), Mode(1280, 720, 75)};
  const auto seen = EnumerateAll();
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(seen[i].dmPelsWidth, fake_.modes[i].dmPelsWidth);
    EXPECT_EQ(seen[i].dmPelsHeight, fake_.modes[i].dmPelsHeight);
    EXPECT_EQ(seen[i].dmDisplayFrequency, fake_.modes[i].dmDisplayFrequency);
    EXPECT_EQ(seen[i].dmBitsPerPel, 32u);
  }
  DEVMODEA dm;
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 1000, &dm));
}

TEST_F(DisplayModesTest, EachEnumerationFromModeZeroSeesTheModesOfNow) {
  fake_.modes = {Mode(800, 600, 60)};
  EXPECT_EQ(EnumerateAll().size(), 1u);
  fake_.modes = {Mode(800, 600, 60), Mode(1280, 720, 60)};
  EXPECT_EQ(EnumerateAll().size(), 2u);
}

TEST_F(DisplayModesTest, NamedDeviceOrNoRecordGivesNothing) {
  fake_.modes = {Mode(1280, 720, 60)};
  DEVMODEA dm;
  EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &dm));
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, nullptr));
}

TEST_F(DisplayModesTest, ChangePassesTheRecordOnAndGivesTheAnswer) {
  DEVMODEA wanted;
  wanted.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  wanted.dmPelsWidth = 1280;
  wanted.dmPelsHeight = 720;
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, 0), DISP_CHANGE_SUCCESSFUL);
  fake_.answer = DISP_CHANGE_FAILED;
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, 0), DISP_CHANGE_FAILED);
  // The refused change is recorded too, hence two. The assertion ends the test before changes[0]
  // could be read from an empty vector.
  ASSERT_EQ(fake_.changes.size(), 2u);
  EXPECT_EQ(fake_.changes[0].dmFields, DM_PELSWIDTH | DM_PELSHEIGHT);
  EXPECT_EQ(fake_.changes[0].dmPelsWidth, 1280u);
  EXPECT_EQ(fake_.changes[0].dmPelsHeight, 720u);
}

TEST_F(DisplayModesTest, ChangeWithoutRecordChangesNothing) {
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_TRUE(fake_.changes.empty());
}

// With no X display to talk to the real source has no modes, and a change fails.
TEST(RealDisplayModesTest, WithoutDisplayThereAreNoModes) {
  std::optional<std::string> saved;
  // Copied because unsetenv may leave the pointer from getenv invalid; the optional keeps an unset
  // variable apart from an empty one.
  if (const char* d = std::getenv("DISPLAY")) saved = d;
  unsetenv("DISPLAY");
  SetDisplayModes(nullptr);
  DEVMODEA dm;
  const bool any = EnumDisplaySettingsA(nullptr, 0, &dm);
  DEVMODEA wanted;
  wanted.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  wanted.dmPelsWidth = 1280;
  wanted.dmPelsHeight = 720;
  const int32_t change = ChangeDisplaySettingsA(&wanted, 0);
  if (saved) setenv("DISPLAY", saved->c_str(), 1);
  EXPECT_FALSE(any);
  EXPECT_EQ(change, DISP_CHANGE_FAILED);
}

}  // namespace
