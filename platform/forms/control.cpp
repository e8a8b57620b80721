/*
 * Keeps the state of the visible controls and tells the view when something shown has changed. The
 * setters mostly follow one path: compare, store, call Changed(), and for edits and check boxes
 * fire the event last, when the new state is complete. A caption may come from a number, in which
 * case its text can stay unwritten until Caption() is read. Parents hold their children in a list
 * that is also the z-order, and a control takes itself out of it when destroyed.
 */
#include "platform/forms/control.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/forms/form.h"

namespace {

// Characters of a UTF-8 text: the caret counts characters, not bytes.
int CharCount(const std::string& s) {
  // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter after a plain
  // "a" makes 3 bytes but counts 2.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

TForm* ParentFormOf(TControl* c) {
  for (TControl* p = c; p; p = p->Parent())
    if (auto* f = dynamic_cast<TForm*>(p)) return f;
  return nullptr;
}

}  // namespace

TControl::~TControl() {
  // The form must forget a focused control before it goes. While the form itself is being
  // destroyed, its TForm part is already gone when the children are deleted, so the dynamic_cast
  // finds no form and ControlGone is not called on dead members.
  if (TForm* form = ParentFormOf(this)) form->ControlGone(this);
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
  Changed();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed();
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed();
}

void TControl::SetColorChanged(TColor c) {
  color_ = c;
  Changed();
}

void TControl::SetFont(const TFont& f) {
  if (f == font_) return;
  font_ = f;
  Changed();
}

std::string TControl::TCaptionNumber::Text() const {
  // The text must use the separator recorded when the number was set, not the one in force when
  // the caption is read, so a differing one is swapped in for the formatting.
  const char today = DecimalSeparator();
  if (today == separator) return FloatToStrF(value, format, precision, digits);
  SetDecimalSeparator(separator);
  std::string text = FloatToStrF(value, format, precision, digits);
  SetDecimalSeparator(today);
  return text;
}

const std::string& TControl::Caption() const {
  if (text_due_) {
    caption_ = number_.Text();
    text_due_ = false;
  }
  return caption_;
}

void TControl::SetCaptionChanged(const std::string& s) {
  has_number_ = false;
  // Caption() first writes any text still due, so the comparison is with what the number would
  // show. It also clears text_due_, which must not stay set once has_number_ is false, or the old
  // number would later overwrite the plain text.
  if (s == Caption()) return;
  caption_ = s;
  Changed();
}

void TControl::SetCaptionNumberChanged(double value, TFloatFormat format, int precision, int digits,
                                       char separator) {
  number_.value = value;
  number_.format = format;
  number_.precision = precision;
  number_.digits = digits;
  number_.separator = separator;
  if (!has_number_) {
    // From a plain text to a number: written now, once, so an equal text stays unchanged.
    has_number_ = true;
    // Caption() still returns the old plain text here, because text_due_ is false whenever
    // has_number_ was. A caption "5" that becomes a number formatted as "5" therefore tells the
    // view nothing.
    std::string text = number_.Text();
    if (text == Caption()) return;
    caption_ = std::move(text);
    text_due_ = false;
    Changed();
    return;
  }
  text_due_ = true;
  Changed();
}

// Raises the process-wide change count but neither this control's own count nor the backend hears
// of it.
void TControl::SetCaptionSilently(const std::string& s) {
  has_number_ = false;
  text_due_ = false;
  caption_ = s;
  ChangedQuietly();
}

void TControl::SetCtl3D(bool v) {
  if (v == ctl3d_) return;
  ctl3d_ = v;
  Changed();
}

void TControl::BringToFront() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.push_back(this);
  Changed();
}

// The loop ends because ~TControl removes the child from this list, and ~TComponent removes it
// from its owner's, so it is not deleted twice.
TWinControl::~TWinControl() {
  // Child controls go with their parent, front first.
  while (!controls_.empty()) delete controls_.back();
}

void TWinControl::SetFocus() {
  if (TForm* form = ParentFormOf(this)) form->SetActiveControl(this);
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetColor(clWindow);
}

void TEdit::SetText(const std::string& s) {
  if (s == text_) return;
  text_ = s;
  sel_start_ = 0;
  Changed();
  // This comes last because the handler may destroy the edit.
  FireEvent(OnChange, this);
}

void TEdit::SetSelStart(int pos) {
  pos = std::clamp(pos, 0, CharCount(text_));
  if (pos == sel_start_) return;
  sel_start_ = pos;
  Changed();
}

void TEdit::UserEdit(const std::string& text, int caret) {
  if (text == text_) {
    SetSelStart(caret);
    return;
  }
  text_ = text;
  sel_start_ = std::clamp(caret, 0, CharCount(text_));
  Changed();
  FireEvent(OnChange, this);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {}

void TCheckBox::SetState(TCheckBoxState s) {
  if (s == state_) return;
  state_ = s;
  Changed();
  FireEvent(OnClick, this);
}

// With grayed allowed the order is unchecked, grayed, checked, unchecked. Without it a click swaps
// unchecked and checked, and a grayed state set by the program goes to checked.
void TCheckBox::Toggle() {
  switch (state_) {
    case TCheckBoxState::cbUnchecked:
      SetState(allow_grayed_ ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
      break;
    case TCheckBoxState::cbChecked:
      SetState(TCheckBoxState::cbUnchecked);
      break;
    case TCheckBoxState::cbGrayed:
      SetState(TCheckBoxState::cbChecked);
      break;
  }
}

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner), items_([this] {
        // With entry 3 selected and the list cut to three entries, 3 >= 3 drops the selection. An
        // index still in range is kept, even if it now names another entry.
        if (item_index_ >= items_.Count()) item_index_ = -1;
        Changed();
      }) {
  SetColor(clWindow);
}

void TComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= items_.Count()) index = -1;
  if (index == item_index_) return;
  item_index_ = index;
  Changed();
}

std::string TComboBox::Text() const {
  return item_index_ >= 0 ? items_[item_index_] : std::string();
}

void TComboBox::UserSelect(int index) {
  SetItemIndex(index);
  // OnChange runs even when the same entry is chosen again.
  FireEvent(OnChange, this);
}
