// The main window as designed: its frame, the settings panel's controls with their places and
// events, and the published methods events are bound to by name.
#include "app/form_main.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "util/main_window_controls.h"

namespace {

// Which field of the window a design-time control lives in; the field's type is its kind.
using TDesignField = std::variant<TGroupBox * TForm_Main::*, TCheckBox * TForm_Main::*,
                                  TLabel * TForm_Main::*, TEdit * TForm_Main::*, TComboBox * TForm_Main::*,
                                  TButton * TForm_Main::*, TTimer * TForm_Main::*>;

// Design-time traits, one bit each, so that a row can join several: kThreeState | kMoneyGreen |
// kBold is 32 + 64 + 8 = 104. The disabled, bold, underlined and green bits are applied to each
// visible control; the checked, three-state, centred and wrapped ones are read only for the kinds
// that have such a trait, and do nothing on another kind.
enum DesignStyle : unsigned {
  kPlain = 0,
  kChecked = 1u << 0,
  kDisabled = 1u << 1,
  kBold = 1u << 2,
  kUnderline = 1u << 3,
  kCentered = 1u << 4,
  kThreeState = 1u << 5,
  kMoneyGreen = 1u << 6,
  kWrapped = 1u << 7,
};

// One control of the window as data. A new row is enough to have the control created, placed,
// bound and later forgotten, provided that TForm_Main has the field and PUBLISHED_METHODS the
// handler. The kind is not written down: the type of Field decides which class is created.
struct TDesignRow {
  TDesignField Field;
  const char* Name;
  TGroupBox* TForm_Main::*Parent;  // none: the window itself
  const char* Caption;             // caption of a label, box or button; text of an edit
  int Left, Top, Width, Height;
  unsigned Style;
  const char* Handler;  // published method bound to the control's event, or none
};

using F = TForm_Main;
// A parent is named by the field that will hold the box, since no box exists when the table is
// built. That field is read while the child is being created, so a box's row must stand before the
// rows of the controls inside it.
constexpr TGroupBox* F::*kInSettings = &F::GroupBox_Settings;
constexpr TGroupBox* F::*kInProgress = &F::GroupBox_Progress;

// The settings panel, in the window's component order (which is also the order of the keys
// in Settings.ini). Places are relative to the box that holds the control.
const TDesignRow DESIGN_ROWS[] = {
    {&F::GroupBox_Settings, "GroupBox_Settings", nullptr, "Настройки и запуск", 8, 0, 241, 553, kUnderline,
     nullptr},
    {&F::CheckBox_Settings_Sound, "CheckBox_Settings_Sound", kInSettings,
     "Звук при выходе разброса за допуск", 8, 16, 225, 17, kChecked, "CheckBox_Settings_SoundClick"},
    {&F::Label_Settings_Sound_Period, "Label_Settings_Sound_Period", kInSettings, "Длительность, мс", 24, 32,
     113, 13, kPlain, nullptr},
    {&F::Edit_Settings_Sound_Period, "Edit_Settings_Sound_Period", kInSettings, "100", 152, 32, 81, 21,
     kPlain, "Edit_Settings_Sound_PeriodChange"},
    {&F::Label_Settings_Sound_Gamma, "Label_Settings_Sound_Gamma", kInSettings, "Высота тона", 24, 56, 113,
     13, kPlain, nullptr},
    {&F::Edit_Settings_Sound_Gamma, "Edit_Settings_Sound_Gamma", kInSettings, "2000", 152, 56, 81, 21, kPlain,
     "Edit_Settings_Sound_GammaChange"},
    {&F::CheckBox_Settings_Stop, "CheckBox_Settings_Stop", kInSettings, "Стоп при выходе за допуск", 8, 96,
     193, 17, kChecked, nullptr},
    {&F::Label_Settings_Tolerance_Deltas, "Label_Settings_Tolerance_Deltas", kInSettings,
     "Допуск Uразбр. макс, В", 8, 168, 137, 13, kPlain, nullptr},
    {&F::Edit_Settings_Tolerance_Deltas, "Edit_Settings_Tolerance_Deltas", kInSettings, "0.0217", 152, 168,
     81, 21, kPlain, "Edit_Settings_Tolerance_DeltasChange"},
    {&F::Label_Settings_Board_Number, "Label_Settings_Board_Number", kInSettings, "Номер платы", 8, 232, 121,
     13, kPlain, nullptr},
    {&F::ComboBox_Settings_Board_Number, "ComboBox_Settings_Board_Number", kInSettings, "", 152, 232, 81, 21,
     kPlain, nullptr},
    {&F::Label_Settings_Board_Frequency, "Label_Settings_Board_Frequency", kInSettings,
     "Частота съема данных, Гц", 8, 256, 137, 13, kPlain, nullptr},
    {&F::Edit_Settings_Board_Frequency, "Edit_Settings_Board_Frequency", kInSettings, "100000", 152, 256, 81,
     21, kPlain, "Edit_Settings_Board_FrequencyChange"},
    {&F::CheckBox_Settings_BackGround, "CheckBox_Settings_BackGround", kInSettings,
     "В фоне (быстрее, интерфейс зависнет)", 8, 373, 225, 17, kPlain, "CheckBox_Settings_BackGroundClick"},
    {&F::CheckBox_Settings_Gains_Calculate, "CheckBox_Settings_Gains_Calculate", kInSettings,
     "Подстроить Uопорн. под Uсчит.", 8, 389, 225, 17, kPlain, "CheckBox_Settings_Gains_CalculateClick"},
    {&F::Label_Settings_Board_Gain, "Label_Settings_Board_Gain", kInSettings,
     "Опорное напряжение по умолчанию", 8, 280, 137, 25, kWrapped, nullptr},
    {&F::ComboBox_Settings_Board_Gain, "ComboBox_Settings_Board_Gain", kInSettings, "", 152, 280, 81, 21,
     kPlain, "ComboBox_Settings_Board_GainChange"},
    {&F::Label_Settings_Tolerance_Offset_Accounts, "Label_Settings_Tolerance_Offset_Accounts", kInSettings,
     "Допуск Uсмещ. расч., В", 8, 120, 137, 13, kPlain, nullptr},
    {&F::Edit_Settings_Tolerance_Offset_Accounts, "Edit_Settings_Tolerance_Offset_Accounts", kInSettings,
     "0.00114", 152, 120, 81, 21, kPlain, "Edit_Settings_Tolerance_Offset_AccountsChange"},
    {&F::Label_Settings_Tolerance_Delta_Averages, "Label_Settings_Tolerance_Delta_Averages", kInSettings,
     "Допуск Uразбр. ср., В", 8, 144, 137, 13, kPlain, nullptr},
    {&F::Edit_Settings_Tolerance_Delta_Averages, "Edit_Settings_Tolerance_Delta_Averages", kInSettings,
     "0.0138", 152, 144, 81, 21, kPlain, "Edit_Settings_Tolerance_Delta_AveragesChange"},
    {&F::GroupBox_Progress, "GroupBox_Progress", kInSettings, "", 8, 312, 225, 60,
     kDisabled | kMoneyGreen | kUnderline, "GroupBox_ProgressClick"},
    {&F::CheckBox_Progress_Offset_Mode, "CheckBox_Progress_Offset_Mode", kInProgress,
     "Режим расчета смещений 0", 8, 8, 209, 17, kThreeState | kMoneyGreen | kBold,
     "CheckBox_Progress_Offset_ModeClick"},
    {&F::CheckBox_Progress_Gains_Accuracy, "CheckBox_Progress_Gains_Accuracy", kInProgress,
     "Подстройка Uопорн. при старте", 8, 24, 215, 17, kThreeState | kMoneyGreen | kBold,
     "CheckBox_Progress_Gains_AccuracyClick"},
    {&F::CheckBox_Progress_Read, "CheckBox_Progress_Read", kInProgress, "Получение данных", 8, 40, 137, 17,
     kThreeState | kMoneyGreen | kBold, "CheckBox_Progress_ReadClick"},
    {&F::Label_Settings_ReadCounter, "Label_Settings_ReadCounter", kInProgress, "(счетчик)", 152, 40, 65, 12,
     kCentered | kMoneyGreen | kBold, "Label_Settings_ReadCounterClick"},
    {&F::Label_Settings_Tolerance_Inputs, "Label_Settings_Tolerance_Inputs", kInSettings,
     "Допуск Uсчит. макс, В", 8, 192, 137, 13, kPlain, nullptr},
    {&F::Edit_Settings_Tolerance_Inputs, "Edit_Settings_Tolerance_Inputs", kInSettings, "0.17", 152, 192, 81,
     21, kPlain, "Edit_Settings_Tolerance_InputsChange"},
    {&F::Button_Settings_SelfTest, "Button_Settings_SelfTest", kInSettings,
     "Самоконтроль (после сбора данных)", 8, 408, 225, 25, kDisabled | kBold,
     "Button_Settings_SelfTestClick"},
    {&F::Button_Settings_Start_Stop, "Button_Settings_Start_Stop", kInSettings, "ПУСК", 8, 432, 225, 25,
     kBold, "Button_Settings_Start_StopClick"},
    {&F::Button_Settings_Change_Channels, "Button_Settings_Change_Channels", kInSettings,
     "Снять/выделить все каналы", 8, 464, 225, 17, kPlain, "Button_Settings_Change_ChannelsClick"},
    {&F::Button_Settings_Change_Stops, "Button_Settings_Change_Stops", kInSettings,
     "Снять/выделить все стопы", 8, 480, 225, 17, kPlain, "Button_Settings_Change_StopsClick"},
    {&F::Button_Settings_Copy_Zeroes_To_Accounts, "Button_Settings_Copy_Zeroes_To_Accounts", kInSettings,
     "Режим расчета смещений 0", 8, 496, 225, 17, kPlain, "Button_Settings_Copy_Zeroes_To_AccountsClick"},
    {&F::Button_Settings_Copy_Averages_To_Accounts, "Button_Settings_Copy_Averages_To_Accounts", kInSettings,
     "Скопировать Uсчит.ср. в Uрасч.", 8, 512, 225, 17, kPlain,
     "Button_Settings_Copy_Averages_To_AccountsClick"},
    {&F::Button_Settings_Delete_Values, "Button_Settings_Delete_Values", kInSettings, "Очистить все", 8, 528,
     225, 17, kPlain, "Button_Settings_Delete_ValuesClick"},
    {&F::Timer_PostOpen, "Timer_PostOpen", nullptr, nullptr, 0, 0, 0, 0, kDisabled, "Timer_PostOpenTimer"},
};

// Every handler the window publishes, by the name events are bound with.
const std::pair<const char*, void (TForm_Main::*)(TObject*)> PUBLISHED_METHODS[] = {
    {"vDinamic_Edit_Change", &F::vDinamic_Edit_Change},
    {"Timer_PostOpenTimer", &F::Timer_PostOpenTimer},
    {"CheckBox_Settings_SoundClick", &F::CheckBox_Settings_SoundClick},
    {"Edit_Settings_Sound_PeriodChange", &F::Edit_Settings_Sound_PeriodChange},
    {"Edit_Settings_Sound_GammaChange", &F::Edit_Settings_Sound_GammaChange},
    {"Edit_Settings_Tolerance_Offset_AccountsChange", &F::Edit_Settings_Tolerance_Offset_AccountsChange},
    {"Edit_Settings_Tolerance_Delta_AveragesChange", &F::Edit_Settings_Tolerance_Delta_AveragesChange},
    {"Edit_Settings_Tolerance_DeltasChange", &F::Edit_Settings_Tolerance_DeltasChange},
    {"Edit_Settings_Tolerance_InputsChange", &F::Edit_Settings_Tolerance_InputsChange},
    {"Edit_Settings_Board_FrequencyChange", &F::Edit_Settings_Board_FrequencyChange},
    {"ComboBox_Settings_Board_GainChange", &F::ComboBox_Settings_Board_GainChange},
    {"CheckBox_Settings_BackGroundClick", &F::CheckBox_Settings_BackGroundClick},
    {"CheckBox_Settings_Gains_CalculateClick", &F::CheckBox_Settings_Gains_CalculateClick},
    {"Button_Settings_SelfTestClick", &F::Button_Settings_SelfTestClick},
    {"Button_Settings_Start_StopClick", &F::Button_Settings_Start_StopClick},
    {"Button_Settings_Change_ChannelsClick", &F::Button_Settings_Change_ChannelsClick},
    {"Button_Settings_Change_StopsClick", &F::Button_Settings_Change_StopsClick},
    {"Button_Settings_Copy_Zeroes_To_AccountsClick", &F::Button_Settings_Copy_Zeroes_To_AccountsClick},
    {"Button_Settings_Copy_Averages_To_AccountsClick", &F::Button_Settings_Copy_Averages_To_AccountsClick},
    {"Button_Settings_Delete_ValuesClick", &F::Button_Settings_Delete_ValuesClick},
    {"GroupBox_ProgressClick", &F::GroupBox_ProgressClick},
    {"CheckBox_Progress_Offset_ModeClick", &F::CheckBox_Progress_Offset_ModeClick},
    {"CheckBox_Progress_Gains_AccuracyClick", &F::CheckBox_Progress_Gains_AccuracyClick},
    {"CheckBox_Progress_ReadClick", &F::CheckBox_Progress_ReadClick},
    {"Label_Settings_ReadCounterClick", &F::Label_Settings_ReadCounterClick},
};

// The part of the design that all visible kinds share. It runs when the control already has its
// parent, and before any event is bound.
void vDesign_Look_Apply(TControl& c, const TDesignRow& row) {
  // Offsets add up through the boxes: CheckBox_Progress_Read at 8, 40 lies in the progress box at
  // 8, 312, which lies in the settings box at 8, 0, so it appears at 24, 352 in the window.
  c.SetBounds(row.Left, row.Top, row.Width, row.Height);
  c.SetEnabled((row.Style & kDisabled) == 0);
  TFont font;  // the window font, "MS Sans Serif" 8
  font.Bold = (row.Style & kBold) != 0;
  font.Underline = (row.Style & kUnderline) != 0;
  // Set even when it is plain: the settings box is underlined, and the controls inside must not
  // take that over from their parent.
  c.SetFont(font);
  if (row.Style & kMoneyGreen) {
    // The tie to the parent's colour is cut before the control gets its own, because a control
    // that follows its parent shows the parent's colour. Rows without the bit keep that tie.
    c.SetParentColor(false);
    c.SetColor(clMoneyGreen);
  }
}

}  // namespace

// The order of the steps matters. The handlers' names are registered before the controls are made,
// since binding looks them up, and the window's own events are set last, so that FormCreate finds
// the whole panel in place.
TForm_Main::TForm_Main(TComponent* AOwner) : TForm(AOwner) {
  // The one main window: the subsystems reach it from its creation handler on.
  if (!Form_Main) Form_Main = this;

  // The controls have fixed places and nothing here rearranges them, so the window can be neither
  // resized nor maximised.
  SetBorderStyle(TFormBorderStyle::bsSingle);
  SetBorderIconMaximize(false);
  SetPosition(TPosition::poScreenCenter);
  SetColor(clBtnFace);
  SetFont(TFont{});
  // The settings box reaches x = 8 + 241 = 249, which leaves 613 pixels of this width beside it.
  SetClientSize(862, 552);

  vPublished_Methods_Register();
  vDesign_Controls_Create();

  // CanClose and Action are handed on by reference, so that what the handlers decide gets back to
  // the caller.
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

TForm_Main::~TForm_Main() {
  // Only the window that registered itself clears the pointer, so the end of a second one leaves
  // the first reachable. It is cleared before the other steps, so that nothing they run can reach
  // a window half destroyed.
  if (Form_Main == this) Form_Main = nullptr;
  // The menus are let go while the window is still whole: its members and its base class are
  // destroyed only after this body ends.
  SetMenu(nullptr);
  SetPopupMenu(nullptr);
}

// Makes the handlers available to MethodAddress by name, which the binding pass of
// vDesign_Controls_Create depends on. Not every entry belongs to a design row: no row names
// vDinamic_Edit_Change.
void TForm_Main::vPublished_Methods_Register() {
  // The handler holds the table entry's address, not the member pointer itself: two pointers fit
  // in a std::function without an allocation, so firing an event (which copies it) allocates none.
  for (const auto& entry : PUBLISHED_METHODS) {
    // The address stays good as long as the program runs, since the table has static storage.
    // Where a member function pointer takes two words, as in the Itanium C++ ABI, keeping it
    // beside `this` would make three.
    const auto* method = &entry.second;
    // This reads as `->*` applied to `*method`: the member pointer is fetched from the table, then
    // called on this window.
    RegisterMethod(entry.first, [this, method](TObject* Sender) { (this->**method)(Sender); });
  }
}

// Goes through DESIGN_ROWS twice. For the start button the first pass creates a TButton, puts it
// in the settings box at 8, 432 with the caption "ПУСК" and keeps it in
// Button_Settings_Start_Stop; the second sets its OnClick to the method registered as
// "Button_Settings_Start_StopClick".
void TForm_Main::vDesign_Controls_Create() {
  // Every control first, with its design-time state; the events are bound afterwards, so that
  // the design-time states run no handler.
  for (const TDesignRow& row : DESIGN_ROWS) {
    // The lambda is compiled once for each of the seven kinds in TDesignField, and `if constexpr`
    // drops the calls that a kind does not have.
    std::visit(
        [&](auto field) {
          using T = std::remove_pointer_t<std::remove_reference_t<decltype(this->*field)>>;
          // For an edit's row `this->*field` is a TEdit*&, so taking off the reference and then
          // the pointer leaves T = TEdit. The window is passed as the owner, and nothing in this
          // file deletes the control through its field.
          T* c = new T(this);
          // A box has to be in its field by the time the rows inside it look there for their
          // parent.
          this->*field = c;
          c->SetName(row.Name);
          if constexpr (std::is_same_v<T, TTimer>) {
            // A timer has no place, parent or caption, so its row's zeros and null caption are
            // never used. Its style is not read either: the disabled state is written out here,
            // and the interval is 100 milliseconds.
            c->SetInterval(100);
            c->SetEnabled(false);
          } else {
            // The cast gives both branches a common type, which TGroupBox* and TForm_Main* do not
            // have by themselves.
            c->SetParent(row.Parent ? this->*row.Parent : static_cast<TWinControl*>(this));
            vDesign_Look_Apply(*c, row);
            // For an edit the row's caption is its starting text, such as "100" for the sound
            // period. A combo box gets neither text nor caption, and its list is not filled here.
            if constexpr (std::is_same_v<T, TEdit>) {
              c->SetText(row.Caption);
            } else if constexpr (!std::is_same_v<T, TComboBox>) {
              c->SetCaption(row.Caption);
            }
            if constexpr (std::is_same_v<T, TCheckBox>) {
              // The grey state is open only to the three boxes of the progress group. The sound
              // box goes from unchecked to checked on the next line, which must not reach its
              // click handler, so that is still unbound.
              c->SetAllowGrayed((row.Style & kThreeState) != 0);
              c->SetChecked((row.Style & kChecked) != 0);
            }
            if constexpr (std::is_same_v<T, TLabel>) {
              c->SetAlignment((row.Style & kCentered) ? TAlignment::taCenter : TAlignment::taLeftJustify);
              c->SetWordWrap((row.Style & kWrapped) != 0);
              // Centring and wrapping need a width that does not follow the text: a label that
              // shrinks to its text has no room to centre it in and no edge to wrap it at.
              if (row.Style & (kWrapped | kCentered)) c->SetAutoSize(false);
            }
          }
        },
        row.Field);
  }
  // Starts only when all the rows have their controls, so a handler may read any of the design
  // fields from its first event on.
  for (const TDesignRow& row : DESIGN_ROWS) {
    if (!row.Handler) continue;
    // The lookup goes by text, which the compiler does not check: a renamed method needs its
    // string changed both in PUBLISHED_METHODS and in the row.
    TNotifyEvent handler = MethodAddress(row.Handler);
    std::visit(
        [&](auto field) {
          // Filled by the first pass for this same row, so it is not null here.
          auto* c = this->*field;
          using T = std::remove_pointer_t<decltype(c)>;
          if constexpr (std::is_same_v<T, TTimer>) {
            c->OnTimer = handler;
          } else if constexpr (std::is_same_v<T, TEdit> || std::is_same_v<T, TComboBox>) {
            // Kinds whose value is typed or picked report each change of it; group boxes, check
            // boxes, labels and buttons report clicks. A handler written for a row has to expect
            // the event of its kind.
            c->OnChange = handler;
          } else {
            c->OnClick = handler;
          }
        },
        row.Field);
  }
}

// Sets the design fields to null without deleting a control, so code that runs afterwards has to
// test a field before using it. It walks the same table that filled them, so a new row is covered
// without a change here.
void TForm_Main::vDesign_Controls_Forget() {
  for (const TDesignRow& row : DESIGN_ROWS) {
    std::visit([this](auto field) { this->*field = nullptr; }, row.Field);
  }
  // Emptied together with the fields, so that neither is left holding what the other has given up.
  columns_.clear();
}
