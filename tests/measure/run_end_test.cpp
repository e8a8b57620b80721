// How a run ends for good: a stop that a clear in the same message pass cannot undo, and a
// failing read that ends the run without storing its stale values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/discovery.h"
#include "measure_fixture.h"
#include "store/measurement_store.h"

namespace {

MeasurementStoreData& S = MeasurementStore;

class RunEnd : public MeasureFixture {
 protected:
  TButton& StartStop() { return Get<TButton>("Button_Settings_Start_Stop"); }
};

// ---- a stop followed by "Очистить все" in the same message processing

struct StopThenClear {
  const char* Name;
  bool Alarm;  // the stop comes from an alarm of cycle 3 rather than the button
};

class StopIsFinal : public RunEnd, public ::testing::WithParamInterface<StopThenClear> {};

TEST_P(StopIsFinal, ClearRightAfterTheStopDoesNotReviveTheLoop) {
  const StopThenClear& c = GetParam();
  if (c.Alarm) {
    AccountsFromFixture();
    Get<TCheckBox>("CheckBox_Stop_Channel5").SetChecked(true);
    AtCycle(2, [this] { Board->Device(0).Volts[5] = 0.4; });  // the alarm stops cycle 3
    AtCycle(3, [this] { Press("Button_Settings_Delete_Values"); });
  } else {
    AtCycle(3, [this] {
      Press("Button_Settings_Start_Stop");
      Press("Button_Settings_Delete_Values");
    });
  }
  Board->ResetCalls();
  Beeps.clear();
  StartRun();

  EXPECT_EQ(Calls, 4) << "no cycle after the one that stopped";
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 4) << "nothing reads the closed board";
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_CLOSE), 1);
  EXPECT_TRUE(Backend->Boxes.empty());
  EXPECT_EQ(BeepsOf(2000, 500), 1);
  EXPECT_EQ(S.ReadIndex, 0) << "the clear's index stays";
  EXPECT_EQ(S.InputSeries[0][0], 0.0f);
  EXPECT_EQ(S.InputSeries[0][1], 0.0f);
  EXPECT_FALSE(S.RunActive);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_EQ(StartStop().Caption(), "ПУСК");
  EXPECT_EQ(Frequency().Text(), "100000");

  // The window goes without another driver call or box.
  Form->Close();
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_CLOSE), 1);
  EXPECT_TRUE(Backend->Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, StopIsFinal,
                         ::testing::Values(StopThenClear{"Button", false}, StopThenClear{"Alarm", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- a read that fails in the middle of a run

struct FailingRead {
  const char* Name;
  int32_t SimDevice::*Status;
  int64_t SimDevice::*FromCall;
  const char* Literal;
  int VoltageReads;  // reads of volts and of codes made by the whole run
  int CodeReads;
};

// A failing read of volts and one of codes.
const FailingRead FAILING_READS[] = {
    {"Voltage", &SimDevice::VoltageStatus, &SimDevice::VoltageFailsFromCall,
     "Драйвер: ошибка функции DRV_MAIVoltageIn при считывании напряжения с платы №", 101, 100},
    {"Codes", &SimDevice::BinaryStatus, &SimDevice::BinaryFailsFromCall,
     "Драйвер: ошибка функции DRV_MAIBinaryIn при считывании напряжения с платы №", 101, 101},
};

class FailingReadEndsTheRun : public RunEnd, public ::testing::WithParamInterface<FailingRead> {};

TEST_P(FailingReadEndsTheRun, OneMessageNoStaleCycleRunEndsAsStopDoes) {
  const FailingRead& c = GetParam();
  SimDevice& device = Board->Device(0);
  device.*c.Status = DRIVER_BOARD_NOT_PRESENT;
  device.*c.FromCall = 101;  // cycles 0 to 99 read, cycle 100 fails
  Board->ResetCalls();
  Beeps.clear();
  StartRun();

  ASSERT_EQ(Backend->Boxes.size(), 1u) << "one message, then no more reads";
  EXPECT_EQ(Backend->Boxes[0].Text, std::string(c.Literal) +
                                        "0 (PCI-1713 BoardID=0). Board missing from its slot or driver not "
                                        "installed. ");
  EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), c.VoltageReads);
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_BINARY_IN), c.CodeReads);
  EXPECT_EQ(S.ReadIndex, 99) << "the last stored cycle";
  for (int ch : {0, 17, 31}) {
    EXPECT_NE(S.InputSeries[ch][99], 0.0f) << ch;
    EXPECT_NE(S.CodeSeries[ch][99], 0.0f) << ch;
    EXPECT_EQ(S.InputSeries[ch][100], 0.0f) << "no stale value at cycle 100, channel " << ch;
    EXPECT_EQ(S.CodeSeries[ch][100], 0.0f) << ch;
    EXPECT_EQ(S.OffsetSeries[ch][100], 0.0f) << ch;
  }
  EXPECT_EQ(Get<TLabel>("Label_Settings_ReadCounter").Caption(), "99");
  EXPECT_TRUE(S.StopRequested);
  EXPECT_FALSE(S.RunActive);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_CLOSE), 1);
  EXPECT_EQ(BeepsOf(2000, 500), 1);
  EXPECT_EQ(StartStop().Caption(), "ПУСК");
  EXPECT_FALSE(Get<TButton>("Button_Settings_SelfTest").Enabled());
}

INSTANTIATE_TEST_SUITE_P(Reads, FailingReadEndsTheRun, ::testing::ValuesIn(FAILING_READS),
                         [](const auto& info) { return std::string(info.param.Name); });

// A read of the automatic range choice that fails ends the start of the run: one message (not
// one per failing scan of the pass), no cycle, and the run ends as a failed read of a cycle ends it.
class FailingRangeReadEndsTheStart : public RunEnd, public ::testing::WithParamInterface<FailingRead> {};

TEST_P(FailingRangeReadEndsTheStart, OneMessageNoCycleRangesKept) {
  const FailingRead& c = GetParam();
  Get<TCheckBox>("CheckBox_Settings_Gains_Calculate").SetChecked(true);
  uint16_t ranges[CHANNEL_COUNT];
  std::memcpy(ranges, S.GainCodes, sizeof ranges);
  SimDevice& device = Board->Device(0);
  device.*c.Status = DRIVER_BOARD_NOT_PRESENT;
  device.*c.FromCall = 101;  // the pass reads 100 scans, then fails
  Board->ResetCalls();
  Beeps.clear();
  StartRun();

  ASSERT_EQ(Backend->Boxes.size(), 1u) << "one message, then no more reads";
  EXPECT_EQ(Backend->Boxes[0].Text.rfind(c.Literal, 0), 0u) << Backend->Boxes[0].Text;
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 101);
  EXPECT_EQ(Calls, 0) << "no cycle ran";
  EXPECT_EQ(std::memcmp(ranges, S.GainCodes, sizeof ranges), 0) << "the ranges keep what they were";
  EXPECT_EQ(BeepsOf(2000, 100), 0) << "the pass did not finish";
  EXPECT_EQ(BeepsOf(2000, 500), 1) << "the run's stop";
  EXPECT_EQ(S.ReadIndex, 0);
  EXPECT_TRUE(S.StopRequested);
  EXPECT_FALSE(S.RunActive);
  EXPECT_FALSE(Board->IsOpen(0));
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_CLOSE), 1);
  EXPECT_FALSE(Get<TCheckBox>("CheckBox_Progress_Gains_Accuracy").Checked());
  EXPECT_FALSE(Get<TCheckBox>("CheckBox_Progress_Read").Checked());
  EXPECT_EQ(StartStop().Caption(), "ПУСК");
  EXPECT_TRUE(Get<TCheckBox>("CheckBox_Settings_Gains_Calculate").Enabled());
  EXPECT_FALSE(Get<TButton>("Button_Settings_SelfTest").Enabled());

  // The window then closes without another box or driver call.
  Form->Close();
  EXPECT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Board->Calls(ORDINAL_DEVICE_CLOSE), 1);
}

INSTANTIATE_TEST_SUITE_P(Reads, FailingRangeReadEndsTheStart, ::testing::ValuesIn(FAILING_READS),
                         [](const auto& info) { return std::string(info.param.Name); });

// In the background the window processes nothing, but a failing board still ends the run.
TEST_F(RunEnd, FailingReadEndsABackgroundRunToo) {
  Get<TCheckBox>("CheckBox_Settings_BackGround").SetChecked(true);
  Board->Device(0).VoltageStatus = DRIVER_BOARD_NOT_PRESENT;
  Board->Device(0).VoltageFailsFromCall = 11;
  Board->ResetCalls();
  StartRun();
  EXPECT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 11);
  EXPECT_EQ(S.ReadIndex, 9);
  EXPECT_EQ(S.InputSeries[3][10], 0.0f);
  EXPECT_EQ(Calls, 0);
}

// A board too slow for the asked rate that then fails a read: the error is the one message;
// no notice of an achieved rate follows for the run that failed, and the edit shows the asked
// rate again. Without the failure the same slow board is reported with its rate.
TEST_F(RunEnd, ReadFailureOnASlowBoardIsNotFollowedByTheRateNotice) {
  struct Case {
    const char* Name;
    int64_t FailsFromCall;  // 0: no failure
    std::vector<const char*> Captions;
  };
  const Case cases[] = {
      {"Failed", 101, {"Ошибка!"}},
      {"Whole", 0, {"Уведомление"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SimDevice& device = Board->Device(0);
    device.ScanMicroseconds = 14;  // two reads a cycle: some 35714 cycles a second at best
    device.VoltageStatus = c.FailsFromCall != 0 ? DRIVER_BOARD_NOT_PRESENT : 0;
    device.VoltageFailsFromCall = c.FailsFromCall != 0 ? c.FailsFromCall : 1;
    Get<TCheckBox>("CheckBox_Settings_BackGround").SetChecked(c.FailsFromCall == 0);
    Frequency().SetText("100000");
    Backend->Boxes.clear();
    std::string rate_at_box;
    Backend->OnMessageBox = [&](const THeadlessBackend::Box&) {
      if (rate_at_box.empty()) rate_at_box = Frequency().Text();
    };
    StartRun();

    ASSERT_EQ(Backend->Boxes.size(), c.Captions.size());
    for (size_t i = 0; i < c.Captions.size(); ++i) EXPECT_EQ(Backend->Boxes[i].Caption, c.Captions[i]) << i;
    if (c.FailsFromCall == 0) {
      EXPECT_NE(rate_at_box, "100000") << "the slow board fell behind the asked rate";
    } else {
      EXPECT_EQ(S.ReadIndex, 99);
    }
    EXPECT_EQ(Frequency().Text(), "100000") << "the asked rate is shown again";
    EXPECT_EQ(Frequency().Tag(), 100000);
    EXPECT_EQ(StartStop().Caption(), "ПУСК");
    Backend->OnMessageBox = nullptr;
  }
}

}  // namespace
