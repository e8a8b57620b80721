// The sums carried from one evaluation to the next against the sums formed from cycle 0 on
// every call: the same bits, the same texts, the same colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "board/discovery.h"
#include "measure/evaluation.h"
#include "measure/read_cycle.h"
#include "measure_fixture.h"
#include "store/measurement_store.h"

namespace {

MeasurementStoreData& S = MeasurementStore;

bool SameBits(const ChannelStatistics& a, const ChannelStatistics& b) {
  return std::bit_cast<uint32_t>(a.input_sum) == std::bit_cast<uint32_t>(b.input_sum) &&
         std::bit_cast<uint32_t>(a.offset_max) == std::bit_cast<uint32_t>(b.offset_max) &&
         std::bit_cast<uint32_t>(a.offset_min) == std::bit_cast<uint32_t>(b.offset_min) &&
         std::bit_cast<uint32_t>(a.offset_sum) == std::bit_cast<uint32_t>(b.offset_sum);
}

std::string Describe(const ChannelStatistics& s) {
  return std::to_string(s.input_sum) + " " + std::to_string(s.offset_max) + " " +
         std::to_string(s.offset_min) + " " + std::to_string(s.offset_sum);
}

class EvaluationCache : public MeasureFixture {
 protected:
  // Every channel's accumulators over cycles 0 to ReadIndex, carried against straight.
  void ExpectCarriedEqualsStraight(const std::string& where) {
    const int n = S.ReadIndex + 1;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      const ChannelStatistics carried = Channel_Statistics(ch, n);
      const ChannelStatistics straight = Channel_Statistics_Direct(ch, n);
      ASSERT_TRUE(SameBits(carried, straight)) << where << " channel " << ch << " n " << n << ": "
                                               << Describe(carried) << " / " << Describe(straight);
    }
  }
};

// ---- the accumulators alone, on hand-made series ----------------------------------------

// Random readings with the values that a careless sum gets wrong: huge next to tiny, signed
// zeros, infinities and NaN.
float RandomReading(std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_real_distribution<float> volts(-10.0f, 10.0f);
  switch (kind(random)) {
    case 0:
      return std::numeric_limits<float>::quiet_NaN();
    case 1:
      return std::numeric_limits<float>::infinity();
    case 2:
      return -0.0f;
    case 3:
      return 3e7f;
    case 4:
      return 1e-30f;
    default:
      return volts(random);
  }
}

TEST_F(EvaluationCache, CarriedSumsMatchStraightSumsOverRandomCallSequences) {
  std::mt19937 random(20261215);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    for (int i = 0; i < CYCLE_CAPACITY; ++i) {
      S.InputSeries[ch][i] = RandomReading(random);
      S.OffsetSeries[ch][i] = std::fabs(RandomReading(random));
    }
  }
  vEvaluation_Cache_Reset();
  std::uniform_int_distribution<int> step(0, 9);
  std::uniform_int_distribution<int> cycle(0, CYCLE_CAPACITY - 1);
  int read_index = 0;
  for (int call = 0; call < 400; ++call) {
    switch (step(random)) {
      case 0:  // back to an earlier cycle: the sums start over
        read_index = cycle(random) % (read_index + 1);
        break;
      case 1: {  // an earlier cycle stored again, announced as the read cycle does
        const int k = cycle(random) % (read_index + 1);
        vEvaluation_Cycle_Stored(k);
        for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
          S.InputSeries[ch][k] = RandomReading(random);
          S.OffsetSeries[ch][k] = std::fabs(RandomReading(random));
        }
        break;
      }
      case 2:  // the same cycle again
        break;
      default:  // onwards by a few cycles, now and then by many
        read_index =
            std::min(CYCLE_CAPACITY - 1, read_index + 1 + cycle(random) % (step(random) == 0 ? 8000 : 40));
        break;
    }
    S.ReadIndex = read_index;
    ExpectCarriedEqualsStraight("call " + std::to_string(call));
  }
}

// Storing a scan at an earlier cycle must not leave that cycle's old reading in the sums, even
// when the next evaluation comes only after the run has gone past where the sums stood.
TEST_F(EvaluationCache, ScanStoredAtAnEarlierCycleIsCountedWithItsNewReading) {
  vBoard_Open_Close(true);
  for (S.ReadIndex = 0; S.ReadIndex < 200; ++S.ReadIndex) vData_To_Series();
  S.ReadIndex = 199;
  ExpectCarriedEqualsStraight("after 200 cycles");

  Board->Device(0).Volts[3] = 4.5;  // cycle 50 stored again with another reading
  S.ReadIndex = 50;
  vData_To_Series();
  for (S.ReadIndex = 200; S.ReadIndex < 260; ++S.ReadIndex) vData_To_Series();
  S.ReadIndex = 259;
  vBoard_Open_Close(false);
  EXPECT_GT(S.InputSeries[3][50], 4.0f);
  ExpectCarriedEqualsStraight("after the earlier cycle was stored again");
}

// Clearing leaves ReadIndex where a run stopped in its first cycle: the sums of that one
// cycle must not outlive the readings.
TEST_F(EvaluationCache, ClearAllAfterARunStoppedInItsFirstCycleShowsZeros) {
  AtCycle(0, [this] { Press("Button_Settings_Start_Stop"); });
  StartRun();
  ASSERT_EQ(S.ReadIndex, 0);
  ASSERT_NE(Label("Label_Input_Averages_Channel", 5).Caption(), "0");
  Press("Button_Settings_Delete_Values");
  EXPECT_EQ(Label("Label_Input_Averages_Channel", 5).Caption(), "0");
  EXPECT_EQ(Label("Label_Deltas_Channel", 5).Caption(), "0");
  EXPECT_EQ(Label("Label_Delta_Averages_Channel", 5).Caption(), "0.0000000");
  ExpectCarriedEqualsStraight("after clearing");
}

// ---- the whole window, during real runs --------------------------------------------------

// The runs below compare every evaluation with one summed from cycle 0, so their cost grows
// with the square of their length: under the sanitizers, where each step costs many times as
// much, they are a third as long, with the same events at the same places relative to it.
#ifdef KIVMAR_SANITIZE
constexpr int RUN_STEP = 100;
#else
constexpr int RUN_STEP = 300;
#endif

class EvaluationCacheRuns : public EvaluationCache {
 protected:
  void SetUp() override {
    EvaluationCache::SetUp();
    Board->Device(0).Noise = 0.02;  // spreads around every tolerance: some red, some not
    Board->Device(0).Volts[12] = 0.0;
    Board->RestartNoise();
    for (int ch = 0; ch < CHANNEL_COUNT; ch += 3) {
      Get<TCheckBox>("CheckBox_Stop_Channel" + std::to_string(ch)).SetChecked(true);
    }
    Get<TCheckBox>("CheckBox_Check_Channel7").SetChecked(false);
    Get<TCheckBox>("CheckBox_Settings_Stop").SetChecked(false);  // alarms colour only
    edit_color_ = Get<TEdit>("Edit_Settings_Tolerance_Inputs").Color();
  }

  // What a technician sees after an evaluation: every grid caption and colour, the counter, the
  // drop alarm of the edit, and the scale factors to the bit.
  std::string Screen() {
    static const char* const prefixes[] = {
        "Label_Inputs_Channel",         "Label_ADC_Channel",
        "Label_Deltas_Channel",         "Label_Input_Averages_Channel",
        "Label_Delta_Averages_Channel", "Label_Multiplier_Averages_Channel",
        "Label_Offset_Accounts_Channel"};
    std::string text = std::to_string(S.ReadIndex) + "|";
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      for (const char* prefix : prefixes) {
        const TLabel& label = Label(prefix, ch);
        text += label.Caption() + (label.Color() == clRed ? "R" : "-") + "|";
      }
      text += std::to_string(std::bit_cast<uint32_t>(S.MultiplierAverages[ch])) + "\n";
    }
    text += Get<TLabel>("Label_Settings_ReadCounter").Caption();
    text += Get<TEdit>("Edit_Settings_Tolerance_Inputs").Color() == clRed ? "R" : "-";
    return text;
  }

  // One run, in steps of RUN_STEP processings (300 by default): clear all at processing 5
  // steps (1500), go back to cycle half a step (150) at 7 steps (2100), clear all again at 8
  // steps (2400), stop at 12 steps (3600, cycle index 4 steps, 1200). With straight set,
  // the carried sums are dropped after every evaluation, so each one sums from cycle 0.
  // Returns the screen after every evaluation, the last one of the stop included.
  std::vector<std::string> Run(bool straight) {
    Board->RestartNoise();
    // The same start for both: grid cleared (hidden channels keep old captions during a run)
    // and the edit's colour back, as red stays red.
    Press("Button_Settings_Delete_Values");
    Get<TEdit>("Edit_Settings_Tolerance_Inputs").SetColor(edit_color_);
    Calls = 0;
    std::vector<std::string> screens;
    auto look = [&] {
      screens.push_back(Screen());
      if (straight) {
        vEvaluation_Cache_Reset();
      } else {
        ExpectCarriedEqualsStraight("processing " + std::to_string(Calls));
      }
    };
    Backend->OnProcessMessages = [&] {
      ++Calls;
      look();
      if (Calls == 5 * RUN_STEP || Calls == 8 * RUN_STEP) {
        Press("Button_Settings_Delete_Values");
        look();
      } else if (Calls == 7 * RUN_STEP) {
        S.ReadIndex = RUN_STEP / 2;  // the next cycles store over the ones after it again
      } else if (Calls == 12 * RUN_STEP) {
        Press("Button_Settings_Start_Stop");
      }
    };
    StartRun();
    screens.push_back(Screen());
    return screens;
  }

 private:
  TColor edit_color_{};
};

TEST_F(EvaluationCacheRuns, CarriedRunShowsExactlyWhatTheStraightRunShows) {
  const std::vector<std::string> straight = Run(true);
  const std::vector<std::string> carried = Run(false);
  ASSERT_EQ(carried.size(), straight.size());
  ASSERT_EQ(carried.size(), 12u * RUN_STEP + 2u + 1u);
  for (size_t i = 0; i < carried.size(); ++i) ASSERT_EQ(carried[i], straight[i]) << "evaluation " << i;
  // The run went where it was meant to: alarms coloured, stopped at cycle index 4 steps.
  EXPECT_NE(straight[14 * RUN_STEP / 3].find("R|"), std::string::npos);
  EXPECT_EQ(S.ReadIndex, 4 * RUN_STEP);
  EXPECT_EQ(Get<TButton>("Button_Settings_Start_Stop").Caption(), "ПУСК");
}

}  // namespace
