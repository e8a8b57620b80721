// The grid made at start-up: names, places, looks and contents of every cell, the separators,
// the window's size and the list of default ranges.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/app_fixture.h"

namespace {

// One column of the grid: the group box's name and caption, and the prefix to which a channel
// number from 0 to 31 is added to name a cell. The eight label columns take blocks of 32
// placeholders that together cover 0 to 255, though not in order from left to right.
struct ColumnExpectation {
  const char* Name;
  const char* Caption;
  const char* Prefix;
  int FirstPlaceholder;  // label columns: the running number of channel 0's label; -1 otherwise
};

// The grid as the operator sees it, left to right.
const ColumnExpectation COLUMNS[11] = {
    {"GroupBox_Channels", "Каналы", "CheckBox_Check_Channel", -1},
    {"GroupBox_Stops", "Стоп (допуска)", "CheckBox_Stop_Channel", -1},
    {"GroupBox_Accounts", "Uрасч.", "Edit_Accounts_Channel", -1},
    {"GroupBox_Inputs", "Uсчит.", "Label_Inputs_Channel", 0},
    {"GroupBox_ADCs", "Uсчит.цифр.", "Label_ADC_Channel", 128},
    {"GroupBox_Input_Averages", "Uсчит.ср.", "Label_Input_Averages_Channel", 32},
    {"GroupBox_Deltas", "Uразбр. макс.", "Label_Deltas_Channel", 64},
    {"GroupBox_Delta_Averages", "Uразбр.ср.", "Label_Delta_Averages_Channel", 96},
    {"GroupBox_Multiplier_Averages", "Kмасшт.ср.расч.", "Label_Multiplier_Averages_Channel", 160},
    {"GroupBox_Gains", "Uопорн.", "Label_Gains_Channel", 192},
    {"GroupBox_Offset_Accounts", "Uсмещ.расч.", "Label_Offset_Accounts_Channel", 224},
};

class ChannelGridTest : public AppFixture {};

TEST_F(ChannelGridTest, ColumnsStandSideBySideWithUnderlinedCaptions) {
  for (int c = 0; c < 11; ++c) {
    SCOPED_TRACE(COLUMNS[c].Name);
    auto& column = Get<TGroupBox>(COLUMNS[c].Name);
    EXPECT_EQ(column.Caption(), COLUMNS[c].Caption);
    EXPECT_EQ(column.Parent(), Form);
    // Columns are 85 wide with a gap of 8, hence the step of 93. The last one starts at 8 + 93 *
    // 10 = 938 and ends at 1023, which the separator and window tests build on.
    EXPECT_EQ(column.Left(), 8 + 93 * c);
    EXPECT_EQ(column.Top(), 8);
    EXPECT_EQ(column.Width(), 85);
    EXPECT_EQ(column.Height(), 536);
    EXPECT_TRUE(column.Font().Underline);
    EXPECT_EQ(column.Font().Size, 8);
  }
}

TEST_F(ChannelGridTest, EveryCellHasItsNamePlaceLookAndFirstContent) {
  for (int c = 0; c < 11; ++c) {
    const ColumnExpectation& col = COLUMNS[c];
    auto& column = Get<TGroupBox>(col.Name);
    for (int n = 0; n < 32; ++n) {
      const std::string name = col.Prefix + std::to_string(n);
      SCOPED_TRACE(name);
      auto* cell = Find<TControl>(name);
      // This has to be an ASSERT: the lines below dereference the cell, so a missing one must end
      // the test here.
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->Parent(), &column);
      EXPECT_EQ(cell->Left(), 8);
      EXPECT_EQ(cell->Width(), 69);
      EXPECT_EQ(cell->Font().Name, "MS Sans Serif");
      EXPECT_EQ(cell->Font().Size, 10);
      EXPECT_TRUE(cell->Font().Bold);
      // Colours alternate by channel, with even numbers maroon and odd ones black.
      EXPECT_EQ(cell->Font().Color, n % 2 == 0 ? clMaroon : clBlack);
      EXPECT_FALSE(cell->ParentFont());
      EXPECT_FALSE(cell->ParentColor());
      EXPECT_FALSE(cell->ShowHint());

      // The cell's actual type selects the checks, as the table doesn't store it. Edits stand 2
      // pixels higher than check boxes and labels in the same row.
      if (auto* edit = dynamic_cast<TEdit*>(cell)) {
        EXPECT_EQ(edit->Top(), 14 + 16 * n);
        // An edit starts with its channel number in the text, the hint and the stashed text alike;
        // for channel 7 all three are "7".
        EXPECT_EQ(edit->Text(), std::to_string(n));
        EXPECT_EQ(edit->Hint(), std::to_string(n));
        EXPECT_EQ(edit->StashedText(), std::to_string(n));
        EXPECT_TRUE(edit->Ctl3D());
        EXPECT_FALSE(edit->ParentCtl3D());
      } else if (auto* box = dynamic_cast<TCheckBox*>(cell)) {
        EXPECT_EQ(box->Top(), 16 + 16 * n);
        EXPECT_EQ(box->Height(), 16);
        EXPECT_EQ(box->Caption(), std::to_string(n));
        EXPECT_EQ(box->Checked(), c == 0) << "channels start selected, stops clear";
        EXPECT_FALSE(box->ParentCtl3D());
      } else {
        auto* label = dynamic_cast<TLabel*>(cell);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Top(), 16 + 16 * n);
        EXPECT_EQ(label->Height(), 16);
        // The caption is the label's running number over all label columns, not its channel:
        // channel 5 in the GroupBox_ADCs column shows 128 + 5 = 133.
        EXPECT_EQ(label->Caption(), std::to_string(col.FirstPlaceholder + n));
        EXPECT_FALSE(label->AutoSize());
        EXPECT_FALSE(label->ShowAccelChar());
        EXPECT_EQ(label->Alignment(), TAlignment::taLeftJustify);
      }
    }
  }
}

TEST_F(ChannelGridTest, CellNamesHaveNoLeadingZeroAndAreUnique) {
  std::set<std::string> names;
  // Goes through everything the window owns, design-time components included, so a grid name that
  // clashes with one of those is caught too.
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    const std::string& name = Form->Components(i)->Name();
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
  }
  // Numbers are not padded, so channel 7 is found only as "7", and 32 lies just past the last
  // channel, 31.
  EXPECT_EQ(Find<TControl>("Label_Inputs_Channel07"), nullptr);
  EXPECT_EQ(Find<TControl>("Label_Inputs_Channel32"), nullptr);
}

TEST_F(ChannelGridTest, SeparatorsCrossAllColumnsInFront) {
  for (int k = 0; k < 31; ++k) {
    const std::string name = "Panel_Split_Channel" + std::to_string(k) + "_" + std::to_string(k + 1);
    SCOPED_TRACE(name);
    auto& bar = Get<TPanel>(name);
    EXPECT_EQ(bar.Parent(), Form);
    EXPECT_EQ(bar.Left(), 16);
    // A cell's top is relative to its column, which itself stands at 8, so row k ends at 8 + 16 +
    // 16 * k + 16 = 40 + 16 * k in the window. A bar 3 high from 38 + 16 * k covers that boundary.
    // Moving the columns or the rows means moving the bars as well.
    EXPECT_EQ(bar.Top(), 38 + 16 * k);
    // From 16 the bar reaches 16 + 1007 = 1023, the right edge of the last column.
    EXPECT_EQ(bar.Width(), 1007);
    EXPECT_EQ(bar.Height(), 3);
    EXPECT_EQ(bar.Color(), clGreen);
    EXPECT_EQ(bar.Caption(), "");
  }
  // In front: every separator comes after every column among the window's children.
  int last_column = -1, first_separator = Form->ControlCount();
  for (int i = 0; i < Form->ControlCount(); ++i) {
    const std::string& name = Form->Controls(i)->Name();
    // GroupBox_Settings shares the prefix but is no grid column, so its place among the children
    // must not count.
    if (name.starts_with("GroupBox_") && name != "GroupBox_Settings") last_column = i;
    if (name.starts_with("Panel_Split_Channel")) first_separator = std::min(first_separator, i);
  }
  EXPECT_LT(last_column, first_separator);
}

TEST_F(ChannelGridTest, WindowIsSizedAroundGridAndPanel) {
  EXPECT_EQ(Form->Width(), 1288);
  EXPECT_EQ(Form->Height(), 593);
  // 1031 is 8 + 93 * 11, where a twelfth column would start, so the panel keeps the same gap of 8
  // from the grid.
  EXPECT_EQ(Form->GroupBox_Settings->Left(), 1031);
  EXPECT_EQ(Form->GroupBox_Settings->Top(), 0);
  EXPECT_EQ(Form->GridRight(), 1039);
  EXPECT_EQ(Form->GridBottom(), 593);
}

// The 394 are 11 columns, 11 * 32 = 352 cells and 31 separators; with the 36 from the design that
// makes 430. The indexes checked below pin the creation order: design components end at 35, the
// grid starts at 36 with its first column and ends at 429 with the last separator.
TEST_F(ChannelGridTest, WindowOwns36DesignAnd394RunTimeComponents) {
  ASSERT_EQ(Form->ComponentCount(), 430);
  EXPECT_EQ(Form->Components(35)->Name(), "Timer_PostOpen");
  EXPECT_EQ(Form->Components(36)->Name(), "GroupBox_Channels");
  EXPECT_EQ(Form->Components(429)->Name(), "Panel_Split_Channel30_31");
}

TEST_F(ChannelGridTest, DefaultRangeListHoldsTheNineCaptionsFirstSelected) {
  const std::vector<std::string> expected = {"0-10В", "0-5В",  "0-2.5В", "0-1.25В", "±10В",
                                             "±5В",   "±2.5В", "±1.25В", "±0.625В"};
  auto* list = Form->ComboBox_Settings_Board_Gain;
  // Comparing the vectors checks the order as well as the texts, so a reordered list fails even
  // with the same nine captions.
  EXPECT_EQ(list->Items().Items(), expected);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(list->Text(), "0-10В");
}

TEST_F(ChannelGridTest, AccountEditsRunTheirVoltageCheck) {
  auto& edit = Get<TEdit>("Edit_Accounts_Channel5");
  // The second argument equals the length of the typed text in each call. The steps share one edit
  // and build on each other: both limits, 20 and -10, are kept as typed, and the value just beyond
  // each leaves the limit written with seven decimals.
  edit.UserEdit("20", 2);
  EXPECT_EQ(edit.Text(), "20");
  edit.UserEdit("20.5", 4);
  EXPECT_EQ(edit.Text(), "20.0000000") << "above 20 is refused";
  edit.UserEdit("-10", 3);
  EXPECT_EQ(edit.Text(), "-10");
  edit.UserEdit("-10.01", 6);
  EXPECT_EQ(edit.Text(), "-10.0000000");
}

TEST_F(ChannelGridTest, LookupAfterCloseFindsNothingAndSaysNothing) {
  RunStage2();
  Form->Close();
  ASSERT_EQ(Form->ComponentCount(), 0);
  // Counted after closing, so that boxes shown on the way to this point don't matter; only the
  // lookup itself must add none.
  const size_t boxes = Backend->Boxes.size();
  EXPECT_EQ(tcGet_Component_By_Name("Edit_Accounts_Channel0"), nullptr);
  EXPECT_EQ(Backend->Boxes.size(), boxes);
}

// The walk on its own, with a foreign component slipped in before it.
class UnknownElementTest : public AppFixture {
 public:
  // Stops the fixture from creating its usual window, so that each test can build its own and call
  // the start-up steps one by one.
  UnknownElementTest() { CreateFormInSetUp = false; }
};

TEST_F(UnknownElementTest, ForeignUnnamedControlEndsTheProgramButTheGridIsStillBuilt) {
  TForm_Main window(nullptr);
  window.vGrid_Create();
  new TButton(&window);  // created after the grid, unnamed: nobody expects it
  window.vComponents_Walk();

  // An ASSERT, because Boxes[0] is read next and would be out of range if no box had been shown.
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  const auto& box = Backend->Boxes[0];
  EXPECT_EQ(
      box.Text,
      "Обнаружен неизвестный динамический элемент (не учтен в настройках). Программа завершает работу.");
  EXPECT_EQ(box.Caption, "Ошибка!");
  EXPECT_EQ(box.Icon(), MB_ICONERROR);
  EXPECT_EQ(box.Buttons(), MB_OK);
  EXPECT_TRUE(Application->Terminated());

  // Termination has only been requested at this point and the code runs on. Naming the columns
  // must still work, and the last separator and the last cell stand for the whole grid.
  window.vGrid_Columns_Name();
  EXPECT_NE(tcGet_Component_By_Name("Panel_Split_Channel30_31"), nullptr);
  EXPECT_NE(tcGet_Component_By_Name("Label_Offset_Accounts_Channel31"), nullptr);
}

// A control of a familiar type is still unknown when it is one too many: 8 label columns of 32 use
// up 256 labels.
TEST_F(UnknownElementTest, SurplusGridCellIsUnknownToo) {
  TForm_Main window(nullptr);
  window.vGrid_Create();
  new TLabel(&window);  // a 257th label has no column
  window.vComponents_Walk();
  EXPECT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
