// The settings panel as designed: the 36 controls in their order, places, texts, states and looks,
// and the window's frame.
#include <gtest/gtest.h>

#include <string>

#include "support/app_fixture.h"

namespace {

// The control classes the table tells apart. The value decides which class bKind_Matches asks for
// and which columns of the row are compared.
enum Kind { GROUP, CHECK, LABEL, EDIT, COMBO, BUTTON, TIMER };

// What the designed window must hold for one component. Parent is the name of the containing
// control, or empty when that is the window itself. Checked counts for check boxes only, and a
// timer row uses just Name and K.
struct DesignExpectation {
  const char* Name;
  Kind K;
  const char* Parent;
  const char* Text;
  int Left, Top, Width, Height;
  bool Enabled;
  bool Checked;
  bool Bold;
};

// In the window's component order; the persisted kinds follow the order of Settings.ini's keys.
const DesignExpectation DESIGN[] = {
    {"GroupBox_Settings", GROUP, "", "Настройки и запуск", 8, 0, 241, 553, true, false, false},
    {"CheckBox_Settings_Sound", CHECK, "GroupBox_Settings", "Звук при выходе разброса за допуск", 8, 16, 225,
     17, true, true, false},
    {"Label_Settings_Sound_Period", LABEL, "GroupBox_Settings", "Длительность, мс", 24, 32, 113, 13, true,
     false, false},
    {"Edit_Settings_Sound_Period", EDIT, "GroupBox_Settings", "100", 152, 32, 81, 21, true, false, false},
    {"Label_Settings_Sound_Gamma", LABEL, "GroupBox_Settings", "Высота тона", 24, 56, 113, 13, true, false,
     false},
    {"Edit_Settings_Sound_Gamma", EDIT, "GroupBox_Settings", "2000", 152, 56, 81, 21, true, false, false},
    {"CheckBox_Settings_Stop", CHECK, "GroupBox_Settings", "Стоп при выходе за допуск", 8, 96, 193, 17, true,
     true, false},
    {"Label_Settings_Tolerance_Deltas", LABEL, "GroupBox_Settings", "Допуск Uразбр. макс, В", 8, 168, 137, 13,
     true, false, false},
    {"Edit_Settings_Tolerance_Deltas", EDIT, "GroupBox_Settings", "0.0217", 152, 168, 81, 21, true, false,
     false},
    {"Label_Settings_Board_Number", LABEL, "GroupBox_Settings", "Номер платы", 8, 232, 121, 13, true, false,
     false},
    {"ComboBox_Settings_Board_Number", COMBO, "GroupBox_Settings", "", 152, 232, 81, 21, true, false, false},
    {"Label_Settings_Board_Frequency", LABEL, "GroupBox_Settings", "Частота съема данных, Гц", 8, 256, 137,
     13, true, false, false},
    {"Edit_Settings_Board_Frequency", EDIT, "GroupBox_Settings", "100000", 152, 256, 81, 21, true, false,
     false},
    {"CheckBox_Settings_BackGround", CHECK, "GroupBox_Settings", "В фоне (быстрее, интерфейс зависнет)", 8,
     373, 225, 17, true, false, false},
    {"CheckBox_Settings_Gains_Calculate", CHECK, "GroupBox_Settings", "Подстроить Uопорн. под Uсчит.", 8, 389,
     225, 17, true, false, false},
    {"Label_Settings_Board_Gain", LABEL, "GroupBox_Settings", "Опорное напряжение по умолчанию", 8, 280, 137,
     25, true, false, false},
    {"ComboBox_Settings_Board_Gain", COMBO, "GroupBox_Settings", "0-10В", 152, 280, 81, 21, true, false,
     false},
    {"Label_Settings_Tolerance_Offset_Accounts", LABEL, "GroupBox_Settings", "Допуск Uсмещ. расч., В", 8, 120,
     137, 13, true, false, false},
    {"Edit_Settings_Tolerance_Offset_Accounts", EDIT, "GroupBox_Settings", "0.00114", 152, 120, 81, 21, true,
     false, false},
    {"Label_Settings_Tolerance_Delta_Averages", LABEL, "GroupBox_Settings", "Допуск Uразбр. ср., В", 8, 144,
     137, 13, true, false, false},
    {"Edit_Settings_Tolerance_Delta_Averages", EDIT, "GroupBox_Settings", "0.0138", 152, 144, 81, 21, true,
     false, false},
    {"GroupBox_Progress", GROUP, "GroupBox_Settings", "", 8, 312, 225, 60, false, false, false},
    {"CheckBox_Progress_Offset_Mode", CHECK, "GroupBox_Progress", "Режим расчета смещений 0", 8, 8, 209, 17,
     true, false, true},
    {"CheckBox_Progress_Gains_Accuracy", CHECK, "GroupBox_Progress", "Подстройка Uопорн. при старте", 8, 24,
     215, 17, true, false, true},
    {"CheckBox_Progress_Read", CHECK, "GroupBox_Progress", "Получение данных", 8, 40, 137, 17, true, false,
     true},
    {"Label_Settings_ReadCounter", LABEL, "GroupBox_Progress", "(счетчик)", 152, 40, 65, 12, true, false,
     true},
    {"Label_Settings_Tolerance_Inputs", LABEL, "GroupBox_Settings", "Допуск Uсчит. макс, В", 8, 192, 137, 13,
     true, false, false},
    {"Edit_Settings_Tolerance_Inputs", EDIT, "GroupBox_Settings", "0.17", 152, 192, 81, 21, true, false,
     false},
    {"Button_Settings_SelfTest", BUTTON, "GroupBox_Settings", "Самоконтроль (после сбора данных)", 8, 408,
     225, 25, false, false, true},
    {"Button_Settings_Start_Stop", BUTTON, "GroupBox_Settings", "ПУСК", 8, 432, 225, 25, true, false, true},
    {"Button_Settings_Change_Channels", BUTTON, "GroupBox_Settings", "Снять/выделить все каналы", 8, 464, 225,
     17, true, false, false},
    {"Button_Settings_Change_Stops", BUTTON, "GroupBox_Settings", "Снять/выделить все стопы", 8, 480, 225, 17,
     true, false, false},
    {"Button_Settings_Copy_Zeroes_To_Accounts", BUTTON, "GroupBox_Settings", "Режим расчета смещений 0", 8,
     496, 225, 17, true, false, false},
    {"Button_Settings_Copy_Averages_To_Accounts", BUTTON, "GroupBox_Settings",
     "Скопировать Uсчит.ср. в Uрасч.", 8, 512, 225, 17, true, false, false},
    {"Button_Settings_Delete_Values", BUTTON, "GroupBox_Settings", "Очистить все", 8, 528, 225, 17, true,
     false, false},
    {"Timer_PostOpen", TIMER, "", "", 0, 0, 0, 0, false, false, false},
};

// Tests the class at run time. dynamic_cast gives null for an unrelated class, so a control of the
// wrong kind under the right name fails here; a class derived from the wanted one would pass.
bool bKind_Matches(TComponent* c, Kind k) {
  switch (k) {
    case GROUP:
      return dynamic_cast<TGroupBox*>(c) != nullptr;
    case CHECK:
      return dynamic_cast<TCheckBox*>(c) != nullptr;
    case LABEL:
      return dynamic_cast<TLabel*>(c) != nullptr;
    case EDIT:
      return dynamic_cast<TEdit*>(c) != nullptr;
    case COMBO:
      return dynamic_cast<TComboBox*>(c) != nullptr;
    case BUTTON:
      return dynamic_cast<TButton*>(c) != nullptr;
    case TIMER:
      return dynamic_cast<TTimer*>(c) != nullptr;
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return false;
}

// Only the window's design: no start-up stage has run yet.
class DesignControlsTest : public AppFixture {
 public:
  // Set in the constructor because GoogleTest runs it before SetUp, where the fixture would
  // otherwise create the form. Each test then builds a window of its own.
  DesignControlsTest() { CreateFormInSetUp = false; }
};

TEST_F(DesignControlsTest, ThirtySixControlsInOrderWithTheirPlacesTextsAndStates) {
  // The window has no owner and lives on the stack, so it and its controls go away when the test
  // returns.
  TForm_Main window(nullptr);
  // Fatal on purpose: the loop below indexes 36 components. A started window holds 430, so the
  // other 394 are added after construction and must not show up in this count.
  ASSERT_EQ(window.ComponentCount(), 36);
  for (int i = 0; i < 36; ++i) {
    // Row and component share one index, so a control added to the window needs its row at the
    // same position; a row put elsewhere makes every row between the two places fail.
    const DesignExpectation& d = DESIGN[i];
    // Adds the control's name to each failure of this pass, as the index alone would say little.
    SCOPED_TRACE(d.Name);
    TComponent* c = window.Components(i);
    EXPECT_EQ(c->Name(), d.Name);
    EXPECT_TRUE(bKind_Matches(c, d.K));
    // A timer has no parent, place or font to compare, and the cast to TControl below would not
    // fit it. It must come out of the design switched off but already bound to its handler, so
    // that enabling it is enough.
    if (d.K == TIMER) {
      auto* timer = dynamic_cast<TTimer*>(c);
      EXPECT_FALSE(timer->Enabled());
      EXPECT_EQ(timer->Interval(), 100);
      EXPECT_TRUE(static_cast<bool>(timer->OnTimer));
      continue;
    }
    auto* control = dynamic_cast<TControl*>(c);
    ASSERT_NE(control, nullptr);
    // The window's own name never appears in the table, so a control lying directly on the window
    // is turned into the empty string before the comparison.
    EXPECT_EQ(control->Parent() == &window ? std::string() : control->Parent()->Name(), d.Parent);
    EXPECT_EQ(control->Left(), d.Left);
    EXPECT_EQ(control->Top(), d.Top);
    EXPECT_EQ(control->Width(), d.Width);
    EXPECT_EQ(control->Height(), d.Height);
    // This is the control's own flag, not the effect of its parent: GroupBox_Progress is disabled,
    // while the three check boxes inside it are expected to report true.
    EXPECT_EQ(control->Enabled(), d.Enabled);
    EXPECT_EQ(control->Font().Name, "MS Sans Serif");
    EXPECT_EQ(control->Font().Size, 8);
    EXPECT_EQ(control->Font().Bold, d.Bold);
    // Only group boxes are underlined. The controls inside them must not take that over, so the
    // check also covers every other row with an expected false.
    EXPECT_EQ(control->Font().Underline, d.K == GROUP);
    // An edit box keeps its content in Text and the other kinds in Caption. Combo boxes take
    // neither branch, so their Text column is not compared.
    if (auto* edit = dynamic_cast<TEdit*>(c)) {
      EXPECT_EQ(edit->Text(), d.Text);
    } else if (d.K != COMBO) {
      EXPECT_EQ(control->Caption(), d.Text);
    }
    if (auto* box = dynamic_cast<TCheckBox*>(c)) {
      EXPECT_EQ(box->Checked(), d.Checked);
    }
  }
}

TEST_F(DesignControlsTest, ProgressBoxAndIndicatorsAreLightGreenThreeStateIndicators) {
  TForm_Main window(nullptr);
  EXPECT_EQ(window.GroupBox_Progress->Color(), clMoneyGreen);
  // The three indicators need the third, grayed state besides on and off. They share the colour of
  // the box around them, so a change of one colour has to be made in all of them and in the
  // counter label.
  for (TCheckBox* box : {window.CheckBox_Progress_Offset_Mode, window.CheckBox_Progress_Gains_Accuracy,
                         window.CheckBox_Progress_Read}) {
    SCOPED_TRACE(box->Name());
    EXPECT_EQ(box->Color(), clMoneyGreen);
    EXPECT_TRUE(box->AllowGrayed());
  }
  EXPECT_EQ(window.Label_Settings_ReadCounter->Color(), clMoneyGreen);
  EXPECT_EQ(window.Label_Settings_ReadCounter->Alignment(), TAlignment::taCenter);
  // The caption is too long for one line of 137 pixels; the label is 25 high where the one-line
  // labels beside it are 13, and without wrapping the second line would stay empty.
  EXPECT_TRUE(window.Label_Settings_Board_Gain->WordWrap());
  // The counterpart: an ordinary setting is only on or off.
  EXPECT_FALSE(window.CheckBox_Settings_Sound->AllowGrayed());
}

TEST_F(DesignControlsTest, FrameIsSingleCentredAndCannotBeMaximised) {
  TForm_Main window(nullptr);
  EXPECT_EQ(window.BorderStyle(), TFormBorderStyle::bsSingle);
  EXPECT_FALSE(window.BorderIconMaximize());
  EXPECT_EQ(window.Position(), TPosition::poScreenCenter);
  EXPECT_EQ(window.Color(), clBtnFace);
  // Compared with a default-constructed font: the design sets none on the window, while the font
  // of each control is checked separately in the table test.
  EXPECT_EQ(window.Font(), TFont{});
  // The settings box ends at 8 + 241 = 249, so this width leaves 613 pixels to its right.
  EXPECT_EQ(window.ClientWidth(), 862);
  EXPECT_EQ(window.ClientHeight(), 552);
}

TEST_F(DesignControlsTest, EveryPanelEventIsBoundToItsHandler) {
  TForm_Main window(nullptr);
  // Converting a handler to bool only asks whether one is assigned; nothing is called. A lost
  // binding would otherwise go unnoticed, as the edit box would still accept text.
  for (TEdit* edit : {window.Edit_Settings_Sound_Period, window.Edit_Settings_Sound_Gamma,
                      window.Edit_Settings_Tolerance_Offset_Accounts,
                      window.Edit_Settings_Tolerance_Delta_Averages, window.Edit_Settings_Tolerance_Deltas,
                      window.Edit_Settings_Tolerance_Inputs, window.Edit_Settings_Board_Frequency})
    EXPECT_TRUE(static_cast<bool>(edit->OnChange)) << edit->Name();
  EXPECT_TRUE(static_cast<bool>(window.ComboBox_Settings_Board_Gain->OnChange));
  // This control and the stop check box below must stay without a handler: changing either runs no
  // code at that moment.
  EXPECT_FALSE(static_cast<bool>(window.ComboBox_Settings_Board_Number->OnChange));
  EXPECT_FALSE(static_cast<bool>(window.CheckBox_Settings_Stop->OnClick));
  EXPECT_TRUE(static_cast<bool>(window.GroupBox_Progress->OnClick));
  EXPECT_TRUE(static_cast<bool>(window.Label_Settings_ReadCounter->OnClick));
  // The handler is looked up by its name as text, so renaming the method without this string
  // compiles and only shows at run time.
  EXPECT_TRUE(static_cast<bool>(window.MethodAddress("vDinamic_Edit_Change")));
  EXPECT_TRUE(static_cast<bool>(window.OnCreate));
  EXPECT_TRUE(static_cast<bool>(window.OnCloseQuery));
  EXPECT_TRUE(static_cast<bool>(window.OnClose));
}

}  // namespace
