// A refresh writes only the labels whose number or colour changed since the refresh before:
// whatever changed a label in between (a text, another number, a colour, the decimal
// separator) must still be put right by the next refresh of the same readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "measure/evaluation.h"
#include "measure/grid_controls.h"
#include "measure_fixture.h"
#include "store/measurement_store.h"

namespace {

MeasurementStoreData& S = MeasurementStore;

// Gives 21 cycles, past index 11 from which the average spread is judged, so that column takes
// part in the colouring too.
constexpr int READ_INDEX = 20;

class GridMemory : public MeasureFixture {
 protected:
  void SetUp() override {
    MeasureFixture::SetUp();
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      Get<TCheckBox>("CheckBox_Check_Channel" + std::to_string(ch)).SetChecked(true);
      Get<TCheckBox>("CheckBox_Stop_Channel" + std::to_string(ch)).SetChecked(true);
    }
    // With stopping on, the red labels of the first refresh would end the run, and later refreshes
    // would no longer judge or restore colours.
    Get<TCheckBox>("CheckBox_Settings_Stop").SetChecked(false);
    S.ToleranceDeltas = 0.05f;
    S.ToleranceDeltaAverages = 0.05f;
    S.ToleranceInputs = 0.1f;
    S.ToleranceOffsetAccounts = 0.05f;
    // A ladder of 0.3 V a channel with a little spread; channel 7 spreads out of tolerance and
    // channel 12 drops below channel 11, so some labels are red.
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      S.AccountVoltages[ch] = 0.3f * static_cast<float>(ch);
      for (int i = 0; i <= READ_INDEX; ++i) {
        // The factor runs 0, 1, 2 and is 2 at index 20, so channel 7 reads 2.1 + 0.4 = 2.5 V.
        // Channel 8 reads 2.402 V, a drop of 0.098 just inside the limit of 0.1; a larger step
        // would redden both input labels.
        const float spread = (ch == 7 ? 0.2f : 0.001f) * static_cast<float>(i % 3);
        // At index 20 channel 12 reads 3.102 V after 3.302 V on channel 11, a drop of 0.2 that
        // marks both.
        const float volts = S.AccountVoltages[ch] + spread - (ch == 12 ? 0.5f : 0.0f);
        S.InputSeries[ch][i] = volts;
        S.CodeSeries[ch][i] = std::round(volts / 10.0f * 4095.0f);
        S.OffsetSeries[ch][i] = std::fabs(volts - S.AccountVoltages[ch]);
      }
    }
    vEvaluation_Cache_Reset();
    S.ReadIndex = READ_INDEX;
    S.RunActive = true;
    S.BackgroundMode = false;
    S.OffsetZeroMode = false;
  }

  void TearDown() override {
    // Done here so that it also runs when a failed assertion ends a test early.
    SetDecimalSeparator('.');
    MeasureFixture::TearDown();
  }

  // Every grid label's caption and colour, one line each.
  std::vector<std::string> Grid() {
    std::vector<std::string> lines;
    for (int column = 0; column < GRID_COLUMN_COUNT; ++column) {
      for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        const TLabel& label = Label(sGrid_Column_Prefix(static_cast<GridColumn>(column)), ch);
        // The colour stands last, so the end of a line tells whether its label is red.
        lines.push_back(label.Name() + " " + label.Caption() + " " + std::to_string(label.Color()));
      }
    }
    return lines;
  }
};

struct OutsideChange {
  const char* what;
  std::function<void()> change;
};

TEST_F(GridMemory, ARefreshPutsRightWhatChangedALabelSinceTheRefreshBefore) {
  vData_To_Interface(Form);
  const std::vector<std::string> shown = Grid();
  // Without a red label, the changes that clear colours would alter nothing and prove nothing.
  ASSERT_NE(
      std::count_if(shown.begin(), shown.end(),
                    [](const std::string& line) { return line.ends_with(" " + std::to_string(clRed)); }),
      0)
      << "the readings give some red labels";

  const std::vector<OutsideChange> changes = {
      {"a text", [this] { Label("Label_Inputs_Channel", 5).SetCaption("x"); }},
      {"the same text",
       [this] {
         TLabel& label = Label("Label_Input_Averages_Channel", 6);
         label.SetCaption(label.Caption());
       }},
      {"another number", [this] { Label("Label_Deltas_Channel", 3).SetCaptionNumber(99.5L); }},
      {"the no-offset text replaced",
       [this] { Label("Label_Offset_Accounts_Channel", 9).SetCaptionNumber(1.0L); }},
      {"a red label cleared", [this] { Label("Label_Deltas_Channel", 7).SetColor(clBtnFace); }},
      {"a label reddened", [this] { Label("Label_Delta_Averages_Channel", 2).SetColor(clRed); }},
      {"a neighbour's mark cleared", [this] { Label("Label_Inputs_Channel", 11).SetColor(clBtnFace); }},
      {"every colour cleared",
       [this] {
         for (int i = 0; i < Form->ComponentCount(); ++i)
           if (auto* label = dynamic_cast<TLabel*>(Form->Components(i))) label->SetColor(clBtnFace);
       }},
  };
  // The changes run in turn on one form, each starting from the grid that the refresh before it
  // restored. The carried sums are not reset, as the readings stay the same.
  for (const OutsideChange& c : changes) {
    c.change();
    vData_To_Interface(Form);
    EXPECT_EQ(Grid(), shown) << c.what;
  }
}

TEST_F(GridMemory, ARefreshAfterTheSeparatorChangedWritesItsNumbersWithTheNewOne) {
  vData_To_Interface(Form);
  std::vector<std::string> expected = Grid();
  // Label names and the text -2147483647 hold no point, so this replaces decimal separators alone.
  for (std::string& line : expected) std::replace(line.begin(), line.end(), '.', ',');
  SetDecimalSeparator(',');
  vData_To_Interface(Form);
  EXPECT_EQ(Grid(), expected);
}

}  // namespace
