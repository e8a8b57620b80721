// The window on the comedi backend over the real library: no caption note, and on a machine
// without boards the operator is told that none was found.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/driver/comedi/comedi_board.h"
#include "support/app_fixture.h"

namespace {

class RealBoardsTest : public AppFixture {
 public:
  RealBoardsTest() { CreateFormInSetUp = false; }
  void SetUp() override {
    AppFixture::SetUp();
    Board = nullptr;  // the simulated board goes now
    SetDriverBackend(std::make_unique<ComediBoard>());
    CreateMainForm();
  }
  void TearDown() override {
    AppFixture::TearDown();
    SetDriverBackend(nullptr);
  }
};

TEST_F(RealBoardsTest, CaptionIsTheTitleAndVersionAlone) {
  EXPECT_EQ(Form->Caption(), "Кивмар PCI-1713x v.1.3.0.0");
  EXPECT_EQ(Form->Caption().find("симуляция"), std::string::npos);
}

TEST_F(RealBoardsTest, WithoutBoardsTheOperatorIsToldNoneWasFoundAndTheProgramEnds) {
  if (std::filesystem::exists("/dev/comedi0")) GTEST_SKIP() << "this machine has comedi devices";
  RunStage2();
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
  EXPECT_EQ(
      Backend->Boxes[0].Text,
      "Не обнаружено ни одной установленной платы PCI-1713x в Advantech Device Manager. Программа завершает "
      "работу.");
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
