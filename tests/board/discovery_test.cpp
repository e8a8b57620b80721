#include <gtest/gtest.h>

#include <string>

#include "board/channel_scan.h"
#include "board/discovery.h"
#include "board/driver_calls.h"
#include "board_fixture.h"
#include "platform/driver/driver_status.h"

namespace {

const std::string kNoneInstalled =
    "Не обнаружено ни одной установленной платы PCI-1713x в Advantech Device Manager. Программа завершает "
    "работу.";
const std::string kNoneWorking =
    "Не обнаружено ни одной исправной платы PCI-1713x из обнаруженных в Advantech Device Manager. Программа "
    "завершает работу.";

class Discovery : public BoardFixture {
 protected:
  TComboBox& Numbers() { return Get<TComboBox>("ComboBox_Settings_Board_Number"); }
};

TEST_F(Discovery, NoPci1713EntryEndsWithTheNotInstalledMessage) {
  InstallScenario(Scenario({Device(0, "PCI-1710HG"), Device(1, "USB-4711A")}));
  EXPECT_FALSE(bBoards_Find());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNoneInstalled});
  ExpectErrorBoxes();
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_OPEN), 0);
  EXPECT_EQ(Numbers().Items().Count(), 0);
}

TEST_F(Discovery, OpenFailingWith4122ShowsTheSlotSentenceThenNotInstalled) {
  SimDevice device = Device(5, "PCI-1713 BoardID=5");
  device.OpenStatus = DRIVER_BOARD_NOT_PRESENT;
  InstallScenario(Scenario({device}));
  EXPECT_FALSE(bBoards_Find());
  const std::vector<std::string> expected = {
      "Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №5Плата отсутствует в разъеме, или "
      "неисправна, "
      "или не установлены драйверы в системе.  (PCI-1713 BoardID=5). Board missing from its slot or driver "
      "not "
      "installed. ",
      kNoneInstalled};
  EXPECT_EQ(BoxTexts(), expected);
  ExpectErrorBoxes();
}

TEST_F(Discovery, BoardThatFailsToCloseIsNotOffered) {
  SimDevice device = Device(0, "PCI-1713 BoardID=0");
  device.CloseStatus = 91;
  InstallScenario(Scenario({device}));
  EXPECT_FALSE(bBoards_Find());
  const std::vector<std::string> expected = {
      "Драйвер: ошибка функции DRV_DeviceClose при закрытии платы №0 (PCI-1713 BoardID=0). Unknown driver "
      "error "
      "91. ",
      kNoneWorking};
  EXPECT_EQ(BoxTexts(), expected);
  EXPECT_EQ(Numbers().Items().Count(), 0);
}

TEST_F(Discovery, TwoGoodBoardsAreOfferedInListOrderFirstSelected) {
  InstallScenario(Scenario({Device(7, "PCI-1713 BoardID=7"), Device(3, "PCI-1713U BoardID=3")}));
  EXPECT_TRUE(bBoards_Find());
  EXPECT_TRUE(Backend->Boxes.empty());
  ASSERT_EQ(Numbers().Items().Count(), 2);
  EXPECT_EQ(Numbers().Items()[0], "7");
  EXPECT_EQ(Numbers().Items()[1], "3");
  EXPECT_EQ(Numbers().ItemIndex(), 0);
  EXPECT_EQ(BoardNumber, 3);
  EXPECT_EQ(DeviceName, "PCI-1713U BoardID=3");
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_FALSE(Board->IsOpen(1));
}

TEST_F(Discovery, AnyNameContaining1713QualifiesAndOthersAreSkipped) {
  InstallScenario(
      Scenario({Device(1, "x1713"), Device(2, "PCI-171"), Device(3, "1713"), Device(4, "A1713-B rev.2")}));
  EXPECT_TRUE(bBoards_Find());
  ASSERT_EQ(Numbers().Items().Count(), 3);
  EXPECT_EQ(Numbers().Items()[0], "1");
  EXPECT_EQ(Numbers().Items()[1], "3");
  EXPECT_EQ(Numbers().Items()[2], "4");
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_OPEN), 3);
}

TEST_F(Discovery, WalksAsManyEntriesAsTheCountReportsNeverPast255) {
  SimScenario fewer = Scenario({Device(0, "PCI-1713"), Device(1, "PCI-1713")});
  fewer.Count = 1;
  InstallScenario(fewer);
  EXPECT_TRUE(bBoards_Find());
  EXPECT_EQ(Numbers().Items().Count(), 1);

  Numbers().Items().Clear();
  SimScenario more = Scenario({Device(0, "PCI-1713")});
  more.Count = 32000;  // the rest of the 255 entries is zeroed: no name, no match
  InstallScenario(more);
  EXPECT_TRUE(bBoards_Find());
  EXPECT_EQ(Numbers().Items().Count(), 1);
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_OPEN), 1);
}

TEST_F(Discovery, FailingListOrCountEndsTheProgramWithoutBoardNumber) {
  SimScenario list_fails = DefaultSimScenario();
  list_fails.ListStatus = DRIVER_BOARD_NOT_PRESENT;
  InstallScenario(list_fails);
  EXPECT_FALSE(bBoards_Find());
  SimScenario count_fails = DefaultSimScenario();
  count_fails.CountStatus = 88;
  InstallScenario(count_fails);
  EXPECT_FALSE(bBoards_Find());
  const std::vector<std::string> expected = {
      "Драйвер: ошибка функции DRV_DeviceGetList при поиске записей Advantech. . Board missing from its slot "
      "or "
      "driver not installed.  Программа завершает работу.",
      "Драйвер: ошибка функции DRV_DeviceGetNumOfList при поиске устройств Advantech. . Unknown driver error "
      "88. "
      " Программа завершает работу."};
  EXPECT_EQ(BoxTexts(), expected);
  ExpectErrorBoxes();
}

class OpenSequence : public Discovery {
 protected:
  void FindBoards(const SimScenario& scenario) {
    InstallScenario(scenario);
    ASSERT_TRUE(bBoards_Find());
    Board->ResetCalls();
  }
};

TEST_F(OpenSequence, OpensTheListedBoardAndConfiguresIt) {
  FindBoards(Scenario({Device(2, "PCI-1713"), Device(6, "PCI-1713")}));
  Numbers().SetItemIndex(1);
  for (auto& code : MeasurementStore.GainCodes) code = 17;
  Get<TCheckBox>("CheckBox_Progress_Read").SetChecked(true);
  vBoard_Open_Close(true);
  EXPECT_EQ(BoardNumber, 6);
  EXPECT_TRUE(Board->IsOpen(1));
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_GET_FEATURES), 1);
  EXPECT_EQ(Board->ChannelRanges(1)[31], 17);
  EXPECT_FALSE(Get<TCheckBox>("CheckBox_Progress_Read").Checked());
  EXPECT_TRUE(Backend->Boxes.empty());
  vBoard_Open_Close(false);
  EXPECT_FALSE(Board->IsOpen(1));
}

TEST_F(OpenSequence, FailingFeaturesQueryShowsItsMessageAndClosesTheBoard) {
  FindBoards(Scenario({Device(0, "PCI-1713")}));
  Board->Device(0).FeaturesStatus = 55;
  vBoard_Open_Close(true);
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_NE(Backend->Boxes[0].Text.find("DRV_DeviceGetFeatures"), std::string::npos);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_CONFIG), 0);
}

TEST_F(OpenSequence, FailingFeaturesAndCloseShowTwoMessages) {
  FindBoards(Scenario({Device(0, "PCI-1713")}));
  Board->Device(0).FeaturesStatus = 55;
  Board->Device(0).CloseStatus = 56;
  vBoard_Open_Close(true);
  ASSERT_EQ(Backend->Boxes.size(), 2u);
  EXPECT_NE(Backend->Boxes[0].Text.find("DRV_DeviceGetFeatures"), std::string::npos);
  EXPECT_NE(Backend->Boxes[1].Text.find("DRV_DeviceClose"), std::string::npos);
}

TEST_F(OpenSequence, FailingConfigurationThenFailingCloseShowsConfigurationFirst) {
  FindBoards(Scenario({Device(0, "PCI-1713")}));
  Board->Device(0).ConfigStatus = 55;
  Board->Device(0).CloseStatus = 56;
  Get<TCheckBox>("CheckBox_Settings_Gains_Calculate").SetChecked(true);
  vBoard_Open_Close(true);
  ASSERT_EQ(Backend->Boxes.size(), 2u);
  EXPECT_NE(Backend->Boxes[0].Text.find("DRV_MAIConfig"), std::string::npos);
  EXPECT_NE(Backend->Boxes[1].Text.find("DRV_DeviceClose"), std::string::npos);
  // The open sequence stopped: no automatic pass was made.
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 0);
}

TEST_F(OpenSequence, FailingOpenStopsAtOnce) {
  FindBoards(Scenario({Device(0, "PCI-1713")}));
  Board->Device(0).OpenStatus = 12;
  vBoard_Open_Close(true);
  EXPECT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Board->TotalCalls() - Board->Calls(ORDINAL_GET_ERROR_MESSAGE), 1);
}

TEST_F(OpenSequence, FailedCloseAtTheEndOnlyShowsItsMessage) {
  FindBoards(Scenario({Device(0, "PCI-1713")}));
  vBoard_Open_Close(true);
  Board->Device(0).CloseStatus = 13;
  vBoard_Open_Close(false);
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_NE(Backend->Boxes[0].Text.find("DRV_DeviceClose при закрытии платы №0"), std::string::npos);
}

}  // namespace
