// The real window on the headless backend, with helpers for the board's message boxes.
#pragma once

#include <string>
#include <vector>

#include "support/app_fixture.h"

class BoardFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Backend->Boxes.clear();
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : Backend->Boxes) texts.push_back(box.Text);
    return texts;
  }

  // Every box of board access is the modal error box.
  void ExpectErrorBoxes() const {
    for (const auto& box : Backend->Boxes) {
      EXPECT_EQ(box.Caption, "Ошибка!");
      EXPECT_EQ(box.Icon(), MB_ICONERROR);
      EXPECT_EQ(box.Buttons(), MB_OK);
    }
  }

  static SimDevice Device(uint32_t number, const std::string& name) {
    SimDevice device = DefaultSimDevice(number);
    device.Name = name;
    return device;
  }

  static SimScenario Scenario(std::vector<SimDevice> devices) {
    SimScenario scenario;
    scenario.Devices = std::move(devices);
    return scenario;
  }

  // Opens device 0 of the scenario in force and configures its channels.
  void OpenBoardZero() {
    BoardNumber = 0;
    ASSERT_TRUE(bBoard_Open());
    ASSERT_TRUE(bBoard_Config_Gains());
    Board->ResetCalls();
  }

  int BeepsOf(unsigned hz, unsigned ms) const {
    int n = 0;
    for (const auto& b : Beeps) n += (b.Hz == hz && b.Ms == ms) ? 1 : 0;
    return n;
  }
};
