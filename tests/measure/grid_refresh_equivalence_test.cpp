// The grid refresh as it runs (kept controls, captions that write their number text when read)
// against the straightforward one kept here (every control by name, every text formatted at
// once), on random sequences of scans, clears, stops, alarms, offset-zero mode, unchecked
// channels, renamed controls and a changed decimal separator: every caption, colour, beep,
// message box and stored value must be the same after every step.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "measure/evaluation.h"
#include "measure/run_control.h"
#include "measure_fixture.h"
#include "platform/os/beep.h"
#include "store/measurement_store.h"
#include "util/main_window_controls.h"

namespace {

MeasurementStoreData& S = MeasurementStore;

// ---- the straightforward refresh: lookups by name, texts formatted when set ----------------

std::string sName(const char* prefix, int ch) {
  return prefix + std::to_string(ch);
}

bool bChecked(const std::string& name) {
  TCheckBox* box = tcGet_Control<TCheckBox>(name);
  return box && box->Checked();
}

void vText_Set(const char* prefix, int ch, const std::string& text) {
  if (TLabel* label = tcGet_Control<TLabel>(sName(prefix, ch))) label->SetCaption(text);
}

void vColour_Set(TControl* control, bool red) {
  if (control) control->SetColor(red ? clRed : clBtnFace);
}

struct StraightJudge {
  bool stop_due = false;
  void Mark(const char* prefix, int ch, bool red) {
    vColour_Set(tcGet_Control<TLabel>(sName(prefix, ch)), red);
    if (red) Alarm();
  }
  void Alarm() {
    if (S.BackgroundMode || !bChecked("CheckBox_Settings_Stop")) return;
    stop_due = true;
    Beep(2000, 200);
  }
};

void vData_To_Interface_Straight(TForm* form) {
  const int32_t k = S.ReadIndex;
  if (k < 0 || k >= CYCLE_CAPACITY) return;
  const int n = k + 1;
  StraightJudge judge;
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const ChannelStatistics s = Channel_Statistics_Direct(ch, n);
    const float input_average = s.input_sum / static_cast<float>(n);
    const float offset_average = s.offset_sum / static_cast<float>(n);
    if (s.input_sum != 0.0f) S.MultiplierAverages[ch] = S.AccountVoltages[ch] / input_average;
    if (S.OffsetZeroMode) S.MultiplierAverages[ch] = 1.0f;
    if (S.RunActive && !bChecked(sName("CheckBox_Check_Channel", ch))) continue;

    vText_Set("Label_Inputs_Channel", ch, FloatToStr(S.InputSeries[ch][k]));
    vText_Set("Label_ADC_Channel", ch, FloatToStr(S.CodeSeries[ch][k]));
    vText_Set("Label_Deltas_Channel", ch, FloatToStr(s.offset_max));
    vText_Set("Label_Input_Averages_Channel", ch, FloatToStr(input_average));
    vText_Set("Label_Delta_Averages_Channel", ch, FloatToStrF(offset_average, TFloatFormat::ffFixed, 15, 7));
    vText_Set("Label_Multiplier_Averages_Channel", ch, FloatToStr(S.MultiplierAverages[ch]));
    vText_Set("Label_Offset_Accounts_Channel", ch,
              S.OffsetZeroMode ? FloatToStrF(offset_average, TFloatFormat::ffFixed, 15, 7) : "-2147483647");

    if (!S.RunActive && !S.BackgroundMode) continue;
    if (!bChecked(sName("CheckBox_Stop_Channel", ch))) continue;
    if (S.OffsetZeroMode) {
      judge.Mark("Label_Offset_Accounts_Channel", ch,
                 s.offset_min * S.MultiplierAverages[ch] > S.ToleranceOffsetAccounts);
      continue;
    }
    judge.Mark("Label_Delta_Averages_Channel", ch, offset_average > S.ToleranceDeltaAverages && k >= 11);
    judge.Mark("Label_Deltas_Channel", ch, s.offset_max > S.ToleranceDeltas);
    if (ch == 0) continue;
    const float drop = S.InputSeries[ch - 1][k] - S.InputSeries[ch][k];
    TLabel* current = tcGet_Control<TLabel>(sName("Label_Inputs_Channel", ch));
    TLabel* previous = tcGet_Control<TLabel>(sName("Label_Inputs_Channel", ch - 1));
    if (drop > S.ToleranceInputs) {
      vColour_Set(current, true);
      vColour_Set(previous, true);
      vColour_Set(tcGet_Control<TEdit>("Edit_Settings_Tolerance_Inputs"), true);
      judge.Alarm();
      continue;
    }
    vColour_Set(current, false);
    if (ch >= 2) {
      TLabel* before_previous = tcGet_Control<TLabel>(sName("Label_Inputs_Channel", ch - 2));
      if (before_previous && before_previous->Color() == clRed) continue;
    }
    vColour_Set(previous, false);
  }
  if (!S.BackgroundMode || judge.stop_due) {
    if (TLabel* counter = tcGet_Control<TLabel>("Label_Settings_ReadCounter"))
      counter->SetCaption(IntToStr(k));
  }
  if (judge.stop_due) vTest_Stop(form);
}

// ---- random sequences ---------------------------------------------------------------------

using Refresh = void (*)(TForm*);

const char* const RENAMED[] = {"Label_Inputs_Channel", "Label_Delta_Averages_Channel",
                               "CheckBox_Stop_Channel", "Label_Offset_Accounts_Channel",
                               "CheckBox_Check_Channel"};

class GridRefreshEquivalence : public MeasureFixture {
 protected:
  // Everything the operator or a test could see, one line per item.
  void Snapshot(std::vector<std::string>& trace, int step) {
    const std::string at = "step " + std::to_string(step) + ": ";
    for (int i = 0; i < Form->ComponentCount(); ++i) {
      TComponent* component = Form->Components(i);
      std::string line = at + component->Name();
      if (auto* control = dynamic_cast<TControl*>(component))
        line += " '" + control->Caption() + "' colour " + std::to_string(control->Color());
      if (auto* edit = dynamic_cast<TEdit*>(component)) line += " text '" + edit->Text() + "'";
      trace.push_back(line);
    }
    std::string store = at + "index " + std::to_string(S.ReadIndex) + " run " + std::to_string(S.RunActive) +
                        " stop " + std::to_string(S.StopRequested) + " multipliers";
    for (float m : S.MultiplierAverages) store += " " + std::to_string(std::bit_cast<uint32_t>(m));
    trace.push_back(store);
    std::string sounds = at + "beeps";
    for (const BeepCall& b : Beeps) sounds += " " + std::to_string(b.Hz) + "/" + std::to_string(b.Ms);
    trace.push_back(sounds);
    for (const auto& box : Backend->Boxes) trace.push_back(at + "box " + box.Caption + ": " + box.Text);
  }

  // One cycle's scan at index k: readings near the expected voltages, now and then far off.
  void Scan(std::mt19937& random, int k) {
    std::uniform_real_distribution<float> noise(-0.004f, 0.004f);
    std::uniform_int_distribution<int> odd(0, 199);
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      float volts = S.AccountVoltages[ch] + noise(random);
      const int r = odd(random);
      if (r == 0)
        volts -= 0.3f;  // a drop below the channel before
      else if (r == 1)
        volts += 0.05f;  // a spread beyond its tolerance
      else if (r == 2)
        volts = 0.0f;
      S.InputSeries[ch][k] = volts;
      S.CodeSeries[ch][k] = std::round(volts / 10.0f * 4095.0f);
      S.OffsetSeries[ch][k] =
          static_cast<float>(std::fabs(static_cast<double>(volts) - S.AccountVoltages[ch]));
    }
    S.ReadIndex = k;
    vEvaluation_Cycle_Stored(k);
  }

  std::vector<std::string> Sequence(unsigned seed, Refresh refresh) {
    std::vector<std::string> trace;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> channel(0, CHANNEL_COUNT - 1);
    std::uniform_int_distribution<int> renamed(0, std::size(RENAMED) - 1);
    Get<TEdit>("Edit_Settings_Board_Frequency").SetTag(100000);
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch)).SetText(FloatToStr(0.3L * ch));
      Get<TCheckBox>("CheckBox_Stop_Channel" + std::to_string(ch)).SetChecked(percent(random) < 80);
    }
    Get<TCheckBox>("CheckBox_Settings_Stop").SetChecked(false);
    // The tone at the end of a run with a value out of tolerance follows a flag that only the
    // evaluation itself keeps; that tone is left out here.
    Get<TCheckBox>("CheckBox_Settings_Sound").SetChecked(false);
    vTest_Prepare(true);
    S.RunActive = true;
    TComponent* renamed_control = nullptr;
    std::string renamed_name;
    for (int step = 0; step < 400; ++step) {
      const int what = percent(random);
      if (what < 55) {
        if (S.StopRequested || S.ReadIndex + 1 >= CYCLE_CAPACITY) {  // a new run
          vTest_Prepare(true);
          S.RunActive = true;
        } else {
          Scan(random, S.RunActive || S.BackgroundMode ? S.ReadIndex + 1 : S.ReadIndex);
        }
        refresh(Form);
      } else if (what < 62) {
        const std::string n = std::to_string(channel(random));
        // A box renamed away stays as it is.
        auto* box =
            Find<TCheckBox>((percent(random) < 50 ? "CheckBox_Check_Channel" : "CheckBox_Stop_Channel") + n);
        if (box) box->SetChecked(!box->Checked());
      } else if (what < 66) {
        S.OffsetZeroMode = !S.OffsetZeroMode;
        refresh(Form);
      } else if (what < 70) {
        auto& stop = Get<TCheckBox>("CheckBox_Settings_Stop");
        stop.SetChecked(!stop.Checked());
      } else if (what < 74) {  // "Очистить все"
        vTest_Prepare(true);
        refresh(Form);
      } else if (what < 77) {  // the operator stops the run
        if (S.RunActive) vTest_Stop(Form);
        refresh(Form);
      } else if (what < 80) {  // the final refresh of a background run
        S.RunActive = false;
        S.BackgroundMode = true;
        refresh(Form);
        S.BackgroundMode = false;
      } else if (what < 83) {
        SetDecimalSeparator(DecimalSeparator() == '.' ? ',' : '.');
        if (percent(random) < 50) refresh(Form);
      } else if (what < 86) {  // a control goes missing under its name, and comes back
        if (renamed_control) {
          renamed_control->SetName(renamed_name);
          renamed_control = nullptr;
        } else {
          renamed_name = RENAMED[renamed(random)] + std::to_string(channel(random));
          renamed_control = &Get<TComponent>(renamed_name);
          renamed_control->SetName(renamed_name + "_away");
        }
        refresh(Form);
      } else if (what < 90) {
        S.RunActive = !S.RunActive;
        refresh(Form);
      } else {
        Snapshot(trace, step);  // the view reads now and then
      }
    }
    if (renamed_control) renamed_control->SetName(renamed_name);
    Snapshot(trace, -1);
    return trace;
  }

  // The same sequence on a new program with the same settings, board and tolerances.
  void Restart() {
    SetDecimalSeparator('.');
    RestartProgram();
    RunStage2();
    vEvaluation_Cache_Reset();
    vEvaluation_Tolerance_Reset();
    Backend->Boxes.clear();
    Beeps.clear();
  }
};

// Under the sanitizers a sequence costs many times as much: half the seeds, those whose
// alarms, stops and missing controls the test below shows.
#ifdef KIVMAR_SANITIZE
constexpr unsigned EQUIVALENCE_SEEDS = 3;
#else
constexpr unsigned EQUIVALENCE_SEEDS = 6;
#endif

TEST_F(GridRefreshEquivalence, RandomSequencesShowTheSameAsTheStraightforwardRefresh) {
  for (unsigned seed = 1; seed <= EQUIVALENCE_SEEDS; ++seed) {
    Restart();
    const std::vector<std::string> fast = Sequence(seed, vData_To_Interface);
    Restart();
    const std::vector<std::string> straight = Sequence(seed, vData_To_Interface_Straight);
    ASSERT_EQ(fast.size(), straight.size()) << "seed " << seed;
    for (size_t i = 0; i < fast.size(); ++i) ASSERT_EQ(fast[i], straight[i]) << "seed " << seed;
    SetDecimalSeparator('.');
  }
}

// The sequences above do reach what they claim to compare.
TEST_F(GridRefreshEquivalence, RandomSequencesRaiseAlarmsStopsAndMissingControlMessages) {
  Restart();
  std::vector<std::string> trace;
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::vector<std::string> one = Sequence(seed, vData_To_Interface);
    trace.insert(trace.end(), one.begin(), one.end());
  }
  int red = 0, alarm_beeps = 0, stop_beeps = 0, missing = 0, commas = 0;
  for (const std::string& line : trace) {
    if (line.find("colour 255 ") != std::string::npos || line.ends_with("colour 255")) ++red;
    if (line.find("2000/200") != std::string::npos) ++alarm_beeps;
    if (line.find("2000/500") != std::string::npos) ++stop_beeps;
    if (line.find("не найден в Components[]") != std::string::npos) ++missing;
    if (line.find("Label_Deltas_Channel") != std::string::npos && line.find("0,") != std::string::npos)
      ++commas;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(alarm_beeps, 0);
  EXPECT_GT(stop_beeps, 0);
  EXPECT_GT(missing, 0);
  EXPECT_GT(commas, 0);
  SetDecimalSeparator('.');
}

// ---- a label read right after a refresh ---------------------------------------------------

class GridRefreshRead : public MeasureFixture {
 protected:
  void Fill(float input, float offset) {
    S.ReadIndex = 0;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      S.InputSeries[ch][0] = input;
      S.CodeSeries[ch][0] = 1234.0f;
      S.OffsetSeries[ch][0] = offset;
    }
    vEvaluation_Cycle_Stored(0);
  }
};

TEST_F(GridRefreshRead, CaptionsReadAfterEachRefreshAreTheFormattedTexts) {
  S.RunActive = false;
  S.OffsetZeroMode = true;
  Fill(0.1f, 0.02f);
  vData_To_Interface(Form);
  EXPECT_EQ(Label("Label_Inputs_Channel", 3).Caption(), "0.100000001490116");
  EXPECT_EQ(Label("Label_ADC_Channel", 3).Caption(), "1234");
  EXPECT_EQ(Label("Label_Delta_Averages_Channel", 3).Caption(), "0.0200000");
  EXPECT_EQ(Label("Label_Offset_Accounts_Channel", 3).Caption(), "0.0200000");
  EXPECT_EQ(Label("Label_Multiplier_Averages_Channel", 3).Caption(), "1");

  // Two refreshes with no read between: the later numbers show.
  Fill(0.5f, 0.0012345f);
  vData_To_Interface(Form);
  Fill(std::ldexp(1.0f, -15), std::ldexp(1.0f, -13));
  vData_To_Interface(Form);
  EXPECT_EQ(Label("Label_Inputs_Channel", 0).Caption(), "3.0517578125E-5");
  EXPECT_EQ(Label("Label_Deltas_Channel", 0).Caption(), "0.0001220703125");
  EXPECT_EQ(Label("Label_Delta_Averages_Channel", 0).Caption(), "0.0001221");

  // The separator of the moment of the refresh, whenever the caption is read.
  SetDecimalSeparator(',');
  Fill(0.25f, 0.5f);
  vData_To_Interface(Form);
  SetDecimalSeparator('.');
  EXPECT_EQ(Label("Label_Inputs_Channel", 31).Caption(), "0,25");
  EXPECT_EQ(Label("Label_Delta_Averages_Channel", 31).Caption(), "0,5000000");
  S.OffsetZeroMode = false;
  vData_To_Interface(Form);
  EXPECT_EQ(Label("Label_Inputs_Channel", 31).Caption(), "0.25");
  EXPECT_EQ(Label("Label_Offset_Accounts_Channel", 31).Caption(), "-2147483647");
}

}  // namespace
