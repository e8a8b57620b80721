// The channel grid, made at start-up: 11 columns of 32 named cells, the row separators, the
// window sized around the grid and the panel, and the list of default input ranges.
#include <algorithm>
#include <string>

#include "app/form_main.h"
#include "board/range_codes.h"
#include "platform/os/message_box_a.h"
#include "store/measurement_store.h"

namespace {

constexpr int COLUMN_COUNT = 11;
constexpr int COLUMN_PITCH = 93;  // column width 85 plus 8 between columns
constexpr int COLUMN_WIDTH = 85;
// The last row starts at 16 + 16 * 31 = 512 inside the column and ends at 528, which leaves 8
// pixels below it.
constexpr int COLUMN_HEIGHT = 536;
constexpr int LABEL_COUNT = 256;
constexpr int EDIT_COUNT = 32;
constexpr int CHECK_BOX_COUNT = 64;
constexpr int SEPARATOR_COUNT = CHANNEL_COUNT - 1;
// Edits take the height that fits their 10-point bold font.
constexpr int EDIT_HEIGHT = 24;

// CellPrefix plus a channel number from 0 to 31 is a cell's name. The panel's handlers look cells
// up by these names, so a changed prefix must be changed there too.
struct TGridColumn {
  const char* Name;
  const char* Caption;
  const char* CellPrefix;
};

// In creation order, which is also left to right.
constexpr TGridColumn GRID_COLUMNS[COLUMN_COUNT] = {
    {"GroupBox_Channels", "Каналы", "CheckBox_Check_Channel"},
    {"GroupBox_Stops", "Стоп (допуска)", "CheckBox_Stop_Channel"},
    {"GroupBox_Accounts", "Uрасч.", "Edit_Accounts_Channel"},
    {"GroupBox_Inputs", "Uсчит.", "Label_Inputs_Channel"},
    {"GroupBox_ADCs", "Uсчит.цифр.", "Label_ADC_Channel"},
    {"GroupBox_Input_Averages", "Uсчит.ср.", "Label_Input_Averages_Channel"},
    {"GroupBox_Deltas", "Uразбр. макс.", "Label_Deltas_Channel"},
    {"GroupBox_Delta_Averages", "Uразбр.ср.", "Label_Delta_Averages_Channel"},
    {"GroupBox_Multiplier_Averages", "Kмасшт.ср.расч.", "Label_Multiplier_Averages_Channel"},
    {"GroupBox_Gains", "Uопорн.", "Label_Gains_Channel"},
    {"GroupBox_Offset_Accounts", "Uсмещ.расч.", "Label_Offset_Accounts_Channel"},
};
// Indexes into both GRID_COLUMNS and columns_, so they must follow any reordering of the table, as
// must LABEL_BLOCK_COLUMNS.
constexpr int COLUMN_CHECKS = 0, COLUMN_STOPS = 1, COLUMN_ACCOUNTS = 2;
// The column of each block of 32 labels, in the labels' creation order.
constexpr int LABEL_BLOCK_COLUMNS[LABEL_COUNT / CHANNEL_COUNT] = {3, 5, 6, 7, 4, 8, 9, 10};

// "MS Sans Serif" 10 bold; even channels maroon, odd ones black, so the rows alternate.
void vCell_Look_Apply(TControl& c, int channel) {
  TFont font;
  font.Size = 10;
  font.Bold = true;
  font.Color = channel % 2 == 0 ? clMaroon : clBlack;
  c.SetFont(font);
}

// Rows are 16 pixels apart; edits sit 2 pixels higher than labels and check boxes.
void vCell_Place(TControl& c, TGroupBox* column, int channel, int raise, int height) {
  // The place is relative to the column. Channel 3 gives top 64 for a label and 62 for an edit
  // with a raise of 2.
  c.SetParent(column);
  c.SetBounds(8, 16 + 16 * channel - raise, COLUMN_WIDTH - 16, height);
}

void vCtl3D_Own(TControl& c) {
  c.SetParentCtl3D(false);
  c.SetCtl3D(true);
}

}  // namespace

// Creates the controls without names, owned by the window. The walk tells them apart by type and
// order alone, so the columns must come first: labels, boxes and edits are placed only once their
// column has been counted.
void TForm_Main::vGrid_Create() {
  for (int i = 0; i < COLUMN_COUNT; ++i) new TGroupBox(this);
  for (int i = 0; i < LABEL_COUNT; ++i) new TLabel(this);
  for (int i = 0; i < EDIT_COUNT; ++i) new TEdit(this);
  for (int i = 0; i < CHECK_BOX_COUNT; ++i) new TCheckBox(this);
  for (int i = 0; i < SEPARATOR_COUNT; ++i) new TPanel(this);
}

// One pass over every component: run-time controls get their names, places and looks; every
// edit gets its last accepted and stashed texts; the extents of all controls are tracked.
void TForm_Main::vComponents_Walk() {
  // Counts so far of columns, labels, check boxes, separators and edits. Each gives the next
  // control of its type its place and caps how many are accepted.
  int g = 0, i = 0, j = 0, k = 0, e = 0;
  extent_right_ = 0;
  extent_bottom_ = 0;
  // Refilled only from group boxes that are still nameless, so the walk has to run before
  // vGrid_Columns_Name.
  columns_.clear();
  const TNotifyEvent edit_change = MethodAddress("vDinamic_Edit_Change");

  for (int index = 0; index < ComponentCount(); ++index) {
    TComponent* component = Components(index);
    auto* control = dynamic_cast<TControl*>(component);

    // An empty name marks a control made by vGrid_Create; named ones skip to the edit texts and
    // extents below.
    if (component->Name().empty()) {
      bool known = false;
      if (auto* column = dynamic_cast<TGroupBox*>(component); column && g < COLUMN_COUNT) {
        column->SetParent(this);
        column->SetBounds(COLUMN_PITCH * g + 8, 8, COLUMN_WIDTH, COLUMN_HEIGHT);
        TFont font;
        font.Underline = true;
        column->SetFont(font);
        vCtl3D_Own(*column);
        columns_.push_back(column);
        ++g;
        known = true;
      } else if (auto* label = dynamic_cast<TLabel*>(component);
                 label && i < LABEL_COUNT && LABEL_BLOCK_COLUMNS[i / CHANNEL_COUNT] < g) {
        // Label 70 is in block 70 / 32 = 2, which is column 6, and has channel 70 % 32 = 6, so it
        // becomes Label_Deltas_Channel6.
        const int n = i % CHANNEL_COUNT;
        const int c = LABEL_BLOCK_COLUMNS[i / CHANNEL_COUNT];
        label->SetName(GRID_COLUMNS[c].CellPrefix + std::to_string(n));
        label->SetAutoSize(false);
        label->SetShowAccelChar(false);
        vCell_Look_Apply(*label, n);
        vCell_Place(*label, columns_[c], n, 0, 16);
        label->SetCaption(std::to_string(i));
        ++i;
        known = true;
      } else if (auto* box = dynamic_cast<TCheckBox*>(component);
                 box && j < CHECK_BOX_COUNT && g > COLUMN_STOPS) {
        const int n = j % CHANNEL_COUNT;
        // The first 32 boxes choose channels and the next 32 are stops: box 40 is the stop box of
        // channel 8.
        const int c = j < CHANNEL_COUNT ? COLUMN_CHECKS : COLUMN_STOPS;
        box->SetName(GRID_COLUMNS[c].CellPrefix + std::to_string(n));
        if (c == COLUMN_CHECKS) box->SetChecked(true);
        box->SetCaption(std::to_string(n));
        vCell_Look_Apply(*box, n);
        vCtl3D_Own(*box);
        vCell_Place(*box, columns_[c], n, 0, 16);
        ++j;
        known = true;
      } else if (auto* panel = dynamic_cast<TPanel*>(component); panel && k < SEPARATOR_COUNT) {
        panel->SetParent(this);
        panel->SetName("Panel_Split_Channel" + std::to_string(k) + "_" + std::to_string(k + 1));
        panel->SetBounds(16, 38 + 16 * k, COLUMN_PITCH * g - 16, 3);
        panel->SetParentColor(false);
        panel->SetColor(clGreen);
        panel->SetCaption("");
        // Lines and columns share the window as parent, so a line must be raised to show over the
        // group boxes.
        panel->BringToFront();
        ++k;
        known = true;
      } else if (auto* edit = dynamic_cast<TEdit*>(component);
                 edit && e < EDIT_COUNT && g > COLUMN_ACCOUNTS) {
        const int n = e % CHANNEL_COUNT;
        edit->SetName(GRID_COLUMNS[COLUMN_ACCOUNTS].CellPrefix + std::to_string(n));
        vCell_Look_Apply(*edit, n);
        vCtl3D_Own(*edit);
        vCell_Place(*edit, columns_[COLUMN_ACCOUNTS], n, 2, EDIT_HEIGHT);
        edit->SetText(std::to_string(n));
        // Attached after the first text is set, so the starting values 21 to 31 don't meet the
        // handler's upper limit of 20.
        edit->OnChange = edit_change;
        ++e;
        known = true;
      }
      // Reached by a nameless component of another type, one beyond its type's count, or one met
      // before its column. The walk still goes on to the remaining components.
      if (!known) {
        MessageBoxA(nullptr,
                    "Обнаружен неизвестный динамический элемент (не учтен в настройках). "
                    "Программа завершает работу.",
                    "Ошибка!", MB_OK | MB_ICONERROR);
        Application->Terminate();
      }
      // Run-time controls keep their own settings rather than their parents'.
      if (control) {
        control->SetParentBiDiMode(false);
        control->SetParentColor(false);
        control->SetParentFont(false);
        control->SetParentShowHint(false);
        // An edit's hint stores its last accepted text, so it is kept from popping up.
        control->SetShowHint(false);
      }
    }

    if (auto* edit = dynamic_cast<TEdit*>(component)) {
      edit->SetHint(edit->Text());
      edit->SetStashedText(edit->Text());
    }
    if (control) {
      // Positions are relative to the parent, so cells add little; the last column gives 938 + 85
      // + 16 = 1039.
      extent_right_ = std::max(extent_right_, control->Left() + control->Width() + 16);
      extent_bottom_ = std::max(extent_bottom_, control->Top() + control->Height() + 40);
    }
  }
}

// Relies on columns_ being in the order of GRID_COLUMNS, as the walk fills it.
void TForm_Main::vGrid_Columns_Name() {
  for (size_t c = 0; c < columns_.size(); ++c) {
    columns_[c]->SetName(GRID_COLUMNS[c].Name);
    columns_[c]->SetCaption(GRID_COLUMNS[c].Caption);
  }
}

// Needs the extents of the walk. With a right extent of 1039 the panel starts at 1031, 8 pixels
// past the grid.
void TForm_Main::vWindow_Size_Fit() {
  GroupBox_Settings->SetLeft(extent_right_ - 8);
  SetBounds(Left(), Top(), extent_right_ + GroupBox_Settings->Width() + 8, extent_bottom_);
}

// List positions match those in RANGE_CODES, and the first range is selected until something else
// is chosen.
void TForm_Main::vGains_List_Fill() {
  for (const RangeCode& range : RANGE_CODES) ComboBox_Settings_Board_Gain->Items().Add(range.caption);
  ComboBox_Settings_Board_Gain->SetItemIndex(0);
}
