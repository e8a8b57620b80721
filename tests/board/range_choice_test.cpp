/*
 * Checks how a range code is chosen for each input channel, first as a plain rule, then over a
 * simulated board. The table feeds least and greatest volts and the greatest code straight into
 * uGains_Choose. The board tests set voltages with FindBoard, put starting codes in
 * MeasurementStore.GainCodes and open the board with the automatic choice ticked. Passes then
 * measure, store new codes and configure the board, repeating while a channel saturates, until the
 * codes stop changing, the pass bound is reached or the board is closed. Codes, labels, message
 * boxes and recorded beeps are the shared state that the tests read back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/channel_scan.h"
#include "board/discovery.h"
#include "board/driver_calls.h"
#include "board/range_choice.h"
#include "board/range_codes.h"
#include "board_fixture.h"

namespace {

struct ChoiceRow {
  const char* name;
  float least, greatest;
  // A greatest code of 4095, the top of 12 bits, marks saturation. The match is exact: the rows
  // with 4094 and 4096 both expect saturated to be false.
  int32_t greatest_code;
  uint16_t code;
  bool saturated;
};

class RangeChoiceRule : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(RangeChoiceRule, ChoosesTheCode) {
  const ChoiceRow& row = GetParam();
  // Starts as the opposite of the expected flag, so the test fails if uGains_Choose leaves the
  // reference unwritten in either case.
  bool saturated = !row.saturated;
  EXPECT_EQ(uGains_Choose(row.least, row.greatest, row.greatest_code, saturated), row.code);
  EXPECT_EQ(saturated, row.saturated);
}

// A least value of 0 or more selects the unipolar codes, where each upper limit is exclusive:
// 4.999 V gives 17, but 5.0 V gives 16. A negative least value alone selects the bipolar code, so
// -0.624 V gives 3 even with a greatest of 9 V, while exactly -0.625 V gives 2. Saturation then
// moves one step wider, along 19, 18, 17, 16 or 3, 2, 1, 0, 4. With 2.0 V at 4095, 18 becomes 17.
// The widest codes, 16 and 4, stay put but still report saturation.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, RangeChoiceRule,
    ::testing::Values(ChoiceRow{"Below1V25", 0.0f, 1.2f, 2000, 19, false},
                      ChoiceRow{"LeastExactlyZeroIsUnipolar", 0.0f, 0.0f, 0, 19, false},
                      ChoiceRow{"Exactly1V25", 0.5f, 1.25f, 4094, 18, false},
                      ChoiceRow{"Exactly2V5", 0.5f, 2.5f, 4094, 17, false},
                      ChoiceRow{"Exactly5V", 0.5f, 5.0f, 4094, 16, false},
                      ChoiceRow{"BeyondTenVolts", 0.5f, 12.0f, 4094, 16, false},
                      ChoiceRow{"JustBelow5V", 0.5f, 4.999f, 4094, 17, false},
                      ChoiceRow{"NegativeJustAbove0V625", -0.624f, 9.0f, 100, 3, false},
                      ChoiceRow{"LeastExactlyMinus0V625", -0.625f, 0.0f, 100, 2, false},
                      ChoiceRow{"LeastExactlyMinus1V25", -1.25f, 0.0f, 100, 1, false},
                      ChoiceRow{"LeastExactlyMinus2V5", -2.5f, 0.0f, 100, 0, false},
                      ChoiceRow{"LeastExactlyMinus5V", -5.0f, 0.0f, 100, 4, false},
                      ChoiceRow{"LeastBeyondMinus10V", -12.0f, 0.0f, 0, 4, false},
                      ChoiceRow{"BipolarLooksAtLeastOnly", -0.1f, 0.4f, 3000, 3, false},
                      ChoiceRow{"SaturatedUnipolarWidens", 0.1f, 1.2f, 4095, 18, true},
                      ChoiceRow{"Saturated18WidensTo17", 0.1f, 2.0f, 4095, 17, true},
                      ChoiceRow{"Saturated17WidensTo16", 0.1f, 4.0f, 4095, 16, true},
                      ChoiceRow{"SaturatedWidestUnipolarStays", 0.1f, 10.0f, 4095, 16, true},
                      ChoiceRow{"Saturated3WidensTo2", -0.1f, 0.625f, 4095, 2, true},
                      ChoiceRow{"Saturated2WidensTo1", -1.0f, 1.0f, 4095, 1, true},
                      ChoiceRow{"Saturated1WidensTo0", -2.0f, 1.0f, 4095, 0, true},
                      ChoiceRow{"Saturated0WidensTo4", -3.0f, 1.0f, 4095, 4, true},
                      ChoiceRow{"SaturatedWidestBipolarStays", -6.0f, 1.0f, 4095, 4, true},
                      ChoiceRow{"CodeAbove4095IsNotSaturation", 0.1f, 1.0f, 4096, 19, false}),
    [](const ::testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.name); });

class RangeChoice : public BoardFixture {
 protected:
  TComboBox& GainList() { return Get<TComboBox>("ComboBox_Settings_Board_Gain"); }
  TLabel& GainLabel(int ch) { return Get<TLabel>("Label_Gains_Channel" + std::to_string(ch)); }
  void SelectDefault(const std::string& caption) {
    GainList().SetItemIndex(GainList().Items().IndexOf(caption));
  }

  // A board with these fixture voltages, found and ready for a run.
  void FindBoard(const std::vector<double>& volts, double noise = 0.0) {
    SimScenario scenario = DefaultSimScenario();
    // Channels past the end of volts keep the default scenario's voltages, so FindBoard({})
    // changes none. The vector must not be longer than the device's channel list.
    for (size_t ch = 0; ch < volts.size(); ++ch) scenario.Devices[0].Volts[ch] = volts[ch];
    scenario.Devices[0].Noise = noise;
    InstallScenario(scenario);
    // ASSERT_TRUE returns from the function it stands in, which is why this helper has to return
    // void.
    ASSERT_TRUE(bBoards_Find());
    // Discovery makes driver calls of its own. Resetting here lets the tests compare exact call
    // counts that start after the board was found.
    Board->ResetCalls();
    Beeps.clear();
  }

  // The box has to be ticked before the opening, because the passes run inside vBoard_Open_Close.
  // Beeps are cleared just before it so that Passes() counts this opening alone.
  void OpenWithAutomaticChoice() {
    Get<TCheckBox>("CheckBox_Settings_Gains_Calculate").SetChecked(true);
    Beeps.clear();
    vBoard_Open_Close(true);
  }

  // Counts passes by their 2000 Hz, 100 ms beep. A pass cut short by a failed read is not counted,
  // but one whose configuration failed is.
  int Passes() const { return BeepsOf(2000, 100); }
};

TEST_F(RangeChoice, DefaultRangeAppliesToEveryChannelWithoutDriverCallWhenIdle) {
  FindBoard({});
  SelectDefault("±2.5В");
  vGains_To_Interface(true);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    EXPECT_EQ(MeasurementStore.GainCodes[ch], 1) << ch;
    EXPECT_EQ(GainLabel(ch).Caption(), "±2.5В") << ch;
  }
  EXPECT_EQ(Board->TotalCalls(), 0);
}

TEST_F(RangeChoice, DefaultRangeDuringARunReconfiguresTheOpenBoard) {
  FindBoard({});
  vBoard_Open_Close(true);
  // The open board alone is not the condition under test: the run flag is set by hand so that the
  // new default is sent to the driver at once.
  MeasurementStore.RunActive = true;
  SelectDefault("0-5В");
  vGains_To_Interface(true);
  EXPECT_EQ(Board->ChannelRanges(0)[12], 17);
}

TEST_F(RangeChoice, TextMatchingNoRangeKeepsCodesAndShowsTheText) {
  // Cycling through nine table entries gives neighbouring channels different codes, so overwriting
  // them all with one value would show. Channel 9 starts again at entry 0.
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) MeasurementStore.GainCodes[ch] = RANGE_CODES[ch % 9].code;
  GainList().SetItemIndex(-1);
  vGains_To_Interface(true);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    EXPECT_EQ(MeasurementStore.GainCodes[ch], RANGE_CODES[ch % 9].code);
    EXPECT_EQ(GainLabel(ch).Caption(), "");
  }
}

TEST_F(RangeChoice, ShowingOnlyWritesEachChannelsCaption) {
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) MeasurementStore.GainCodes[ch] = RANGE_CODES[ch % 9].code;
  // The selected default differs from most stored codes, so a call with false that applied it
  // would be noticed.
  SelectDefault("0-10В");
  vGains_To_Interface(false);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    EXPECT_EQ(GainLabel(ch).Caption(), RANGE_CODES[ch % 9].caption);
    EXPECT_EQ(MeasurementStore.GainCodes[ch], RANGE_CODES[ch % 9].code);
  }
}

TEST_F(RangeChoice, LowInputsGetTheNarrowestRangeInOnePass) {
  FindBoard(std::vector<double>(CHANNEL_COUNT, 0.6), 0.05);  // stays within 0 to 1.2 V
  // Starts in the widest unipolar range, where 0.6 V does not saturate. The codes all change from
  // 16 to 19, yet no second pass follows, because a changed code alone does not call for one.
  for (auto& code : MeasurementStore.GainCodes) code = 16;
  OpenWithAutomaticChoice();
  EXPECT_EQ(Passes(), 1);
  // Each scan makes one voltage read and one code read, so both counts equal the scans of a single
  // pass.
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), ADJUST_SCAN_COUNT);
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_BINARY_IN), ADJUST_SCAN_COUNT);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    EXPECT_EQ(MeasurementStore.GainCodes[ch], 19) << ch;
    EXPECT_EQ(GainLabel(ch).Caption(), "0-1.25В") << ch;
  }
  EXPECT_EQ(Board->ChannelRanges(0)[31], 19);  // the pass configured what it chose
  EXPECT_TRUE(Get<TCheckBox>("CheckBox_Progress_Gains_Accuracy").Checked());
  EXPECT_TRUE(Backend->Boxes.empty());
}

TEST_F(RangeChoice, SaturatedChannelIsWidenedAndMeasuredAgain) {
  std::vector<double> volts(CHANNEL_COUNT, 0.6);
  volts[4] = 3.0;  // beyond 0-1.25 V: reads 4095 there
  FindBoard(volts);
  for (auto& code : MeasurementStore.GainCodes) code = 19;
  OpenWithAutomaticChoice();
  // Pass 1 in 0-1.25 V: greatest 1.25 V at 4095 gives 18, widened to 17. Pass 2 in 0-5 V: 17, no 4095.
  EXPECT_EQ(Passes(), 2);
  EXPECT_EQ(MeasurementStore.GainCodes[4], 17);
  EXPECT_EQ(MeasurementStore.GainCodes[5], 19);
}

TEST_F(RangeChoice, OnePassReportsSaturation) {
  std::vector<double> volts(CHANNEL_COUNT, 0.6);
  volts[0] = 2.0;
  FindBoard(volts);
  for (auto& code : MeasurementStore.GainCodes) code = 19;
  vBoard_Open_Close(true);
  Beeps.clear();
  // The result says whether any channel saturated. Channel 0 at 2.0 V is clipped to 1.25 V in
  // range 19, which gives 18, widened to 17.
  EXPECT_TRUE(bGains_Adjust());
  EXPECT_EQ(MeasurementStore.GainCodes[0], 17);
  EXPECT_FALSE(bGains_Adjust());  // measured in 0-5 V now
  // Range 17 shows the true 2.0 V below 4095, so the code narrows to 18. The result is false
  // although a code changed.
  EXPECT_EQ(MeasurementStore.GainCodes[0], 18);
  EXPECT_EQ(Passes(), 2);
}

TEST_F(RangeChoice, InputBeyondEveryRangeEndsWhenAPassChangesNoCode) {
  std::vector<double> volts(CHANNEL_COUNT, 0.6);
  volts[7] = 12.0;
  FindBoard(volts);
  for (auto& code : MeasurementStore.GainCodes) code = 16;
  OpenWithAutomaticChoice();
  // Pass 1 changes the other channels to 19, pass 2 repeats pass 1's codes.
  EXPECT_EQ(Passes(), 2);
  // 12 V is clipped to 10 V at 4095 in each pass, and 16 has nothing wider to go to. Saturation
  // therefore never clears, and only the unchanged codes can end the repetition.
  EXPECT_EQ(MeasurementStore.GainCodes[7], 16);
  EXPECT_EQ(MeasurementStore.GainCodes[8], 19);
  EXPECT_TRUE(Get<TCheckBox>("CheckBox_Progress_Gains_Accuracy").Checked());
}

TEST_F(RangeChoice, RangesThatFlipEveryPassStopAtThePassBound) {
  // Channel 0 beyond every range saturates in every pass. Channel 1 swings from about -0.4 V
  // to +1 V: in ±0.625 V its peak reads 4095 (3 widened to 2), in ±1.25 V it does not (3).
  std::vector<double> volts(CHANNEL_COUNT, 0.6);
  volts[0] = 12.0;
  FindBoard(volts);
  Board->Device(0).Noise = 0;
  for (auto& code : MeasurementStore.GainCodes) code = 19;
  MeasurementStore.GainCodes[0] = 16;
  // Channel 1's code has to differ after each pass, or the unchanged codes would end the
  // repetition before the bound.
  MeasurementStore.GainCodes[1] = 3;
  // The fixture gives one voltage per input: the swing moves channel 1 between scans, on the
  // time every read of the board takes (each of the two reads of a scan lets 1 us pass).
  class Swing : public PerformanceClock {
   public:
    Swing(VirtualClock& inner, SimulatedBoard& board) : inner_(inner), board_(board) {}
    int64_t Counter() override { return inner_.Counter(); }
    int64_t Frequency() override { return inner_.Frequency(); }
    void Elapse(int64_t us) override {
      inner_.Elapse(us);
      ++reads_;
      // Integer division makes the voltage change on every second call: call 1 gives -0.4 V, calls
      // 2 and 3 give 1.0 V, calls 4 and 5 give -0.4 V again.
      board_.Device(0).Volts[1] = (reads_ / 2) % 2 ? 1.0 : -0.4;
    }

   private:
    VirtualClock& inner_;
    SimulatedBoard& board_;
    int reads_ = 0;
  } swing(Clock, *Board);
  Board->Device(0).Volts[1] = -0.4;
  Board->Device(0).ScanMicroseconds = 1;
  SetPerformanceClock(&swing);
  OpenWithAutomaticChoice();
  // The clock in use is the local swing object, so the fixture's own clock must be put back before
  // swing goes out of scope.
  SetPerformanceClock(&Clock);
  EXPECT_EQ(Passes(), GAINS_ADJUST_MAX_PASSES);
  EXPECT_EQ(MeasurementStore.GainCodes[0], 16);
  EXPECT_TRUE(Get<TCheckBox>("CheckBox_Progress_Gains_Accuracy").Checked());
}

TEST_F(RangeChoice, RepetitionEndsOnceAFailedConfigurationClosedTheBoard) {
  std::vector<double> volts(CHANNEL_COUNT, 0.6);
  volts[2] = 7.0;  // pass 1 in 0-1.25 V: 17; pass 2 in 0-5 V: 16; both saturated
  FindBoard(volts);
  for (auto& code : MeasurementStore.GainCodes) code = 19;
  Get<TCheckBox>("CheckBox_Settings_Gains_Calculate").SetChecked(true);
  // The configuration of pass 2 fails: set the status when pass 1 beeps.
  SetBeepHandler([this](unsigned hz, unsigned ms) {
    // The handler has to record the beep itself, since Passes() counts from Beeps.
    Beeps.push_back({hz, ms});
    if (hz == 2000 && ms == 100) Board->Device(0).ConfigStatus = 66;
  });
  Beeps.clear();
  vBoard_Open_Close(true);
  // Both passes saturate and change channel 2's code, so a third would follow if the board were
  // still open.
  EXPECT_EQ(Passes(), 2);
  EXPECT_FALSE(Board->IsOpen(0));
  // Only the configuration message: no pass scanned the closed board.
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_NE(Backend->Boxes[0].Text.find("DRV_MAIConfig"), std::string::npos);
  // The code chosen in pass 2 stays stored even though configuring the board with it failed.
  EXPECT_EQ(MeasurementStore.GainCodes[2], 16);
}

// A board that fails a read fails the ones after it: one message, and the pass ends there with
// every range as it was, nothing configured, shown, ticked or sounded.
struct FailingPassRead {
  const char* Name;
  // Pointers to members let one test body set the status and the failing call of either read.
  int32_t SimDevice::*Status;
  int64_t SimDevice::*FromCall;
  const char* Function;
};

class RangeChoiceFailingRead : public RangeChoice, public ::testing::WithParamInterface<FailingPassRead> {};

TEST_P(RangeChoiceFailingRead, OneMessageEndsThePassAndKeepsTheRanges) {
  const FailingPassRead& c = GetParam();
  FindBoard(std::vector<double>(CHANNEL_COUNT, 0.6));
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) MeasurementStore.GainCodes[ch] = RANGE_CODES[ch % 9].code;
  // Writes the captions of the starting codes first, so that the label check at the end can tell
  // untouched labels from rewritten ones.
  vGains_To_Interface(false);
  SimDevice& device = Board->Device(0);
  device.*c.Status = 44;
  // Calls count from 1, so scan 100 is call 101. The pass must have more scans than that, or the
  // failure would not cut it short.
  device.*c.FromCall = 101;  // scans 0 to 99 read, scan 100 fails
  Backend->Boxes.clear();
  OpenWithAutomaticChoice();

  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_NE(Backend->Boxes[0].Text.find(c.Function), std::string::npos) << Backend->Boxes[0].Text;
  ExpectErrorBoxes();
  EXPECT_TRUE(bGains_Read_Failed());
  EXPECT_TRUE(bBoard_Open_Read_Failed());
  // Holds for the failing code read too, because the voltage read of the same scan has already
  // been made by then.
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_VOLTAGE_IN), 101) << "no scan after the failing one";
  EXPECT_EQ(Board->Calls(ORDINAL_MAI_CONFIG), 1) << "only the opening's own configuration";
  EXPECT_EQ(Passes(), 0);
  EXPECT_FALSE(Get<TCheckBox>("CheckBox_Progress_Gains_Accuracy").Checked());
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    EXPECT_EQ(MeasurementStore.GainCodes[ch], RANGE_CODES[ch % 9].code) << ch;
    EXPECT_EQ(GainLabel(ch).Caption(), RANGE_CODES[ch % 9].caption) << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reads, RangeChoiceFailingRead,
    ::testing::Values(FailingPassRead{"Voltage", &SimDevice::VoltageStatus, &SimDevice::VoltageFailsFromCall,
                                      "DRV_MAIVoltageIn"},
                      FailingPassRead{"Codes", &SimDevice::BinaryStatus, &SimDevice::BinaryFailsFromCall,
                                      "DRV_MAIBinaryIn"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A later opening whose passes read well starts clean: the failure belongs to its own opening.
TEST_F(RangeChoice, AnOpeningAfterAFailedPassIsNotMarkedFailed) {
  FindBoard(std::vector<double>(CHANNEL_COUNT, 0.6));
  Board->Device(0).VoltageStatus = 44;
  OpenWithAutomaticChoice();
  ASSERT_TRUE(bBoard_Open_Read_Failed());
  vBoard_Open_Close(false);
  Board->Device(0).VoltageStatus = 0;
  // With the tick removed, the second opening makes no automatic choice, so the opening itself has
  // to clear the failure mark rather than a later good pass.
  Get<TCheckBox>("CheckBox_Settings_Gains_Calculate").SetChecked(false);
  vBoard_Open_Close(true);
  EXPECT_FALSE(bBoard_Open_Read_Failed());
}

}  // namespace
