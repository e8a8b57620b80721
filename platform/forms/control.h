// Visible controls: a place on a parent, colours, font, texts, and the click event.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/forms/component.h"
#include "platform/forms/graphics.h"
#include "platform/forms/number_text.h"
#include "platform/forms/strings_list.h"

class TWinControl;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner) : TComponent(AOwner) {}
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  void SetBounds(int left, int top, int width, int height);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

  TColor Color() const { return color_; }
  void SetColor(TColor c) {
    if (c != color_) SetColorChanged(c);
  }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& f);

  // The text a label, check box, button, group box, panel or form shows.
  const std::string& Caption() const;
  void SetCaption(const std::string& s) {
    // A plain text set again, as a refresh does, changes nothing.
    if (!has_number_ && s == caption_) return;
    SetCaptionChanged(s);
  }
  // The caption FloatToStrF(value, format, precision, digits) gives, with today's decimal
  // separator; the text itself is written when the caption is next read, so a number replaced
  // many times between two reads is formatted once. A different number tells the view even when
  // its text would be the same (the view compares texts before it draws).
  // A refresh sets the same number again and again: that is told here, before any call. The
  // value is a double, which holds the grid's single-precision figures exactly.
  void SetCaptionNumber(double value, TFloatFormat format = TFloatFormat::ffGeneral, int precision = 15,
                        int digits = 0) {
    const char separator = DecimalSeparator();
    if (has_number_ && number_.Shows(value, format, precision, digits, separator)) return;
    SetCaptionNumberChanged(value, format, precision, digits, separator);
  }

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& s) { hint_ = s; }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool v) { show_hint_ = v; }

  // Whether a property follows the parent's; run-time controls keep their own.
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool v) { parent_color_ = v; }
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool v) { parent_font_ = v; }
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool v) { parent_show_hint_ = v; }
  bool ParentBiDiMode() const { return parent_bidi_; }
  void SetParentBiDiMode(bool v) { parent_bidi_ = v; }
  bool Ctl3D() const { return ctl3d_; }
  void SetCtl3D(bool v);
  bool ParentCtl3D() const { return parent_ctl3d_; }
  void SetParentCtl3D(bool v) { parent_ctl3d_ = v; }

  // Moves the control in front of its siblings.
  void BringToFront();

  TNotifyEvent OnClick;
  // Runs the click handler. Nothing of this control is touched after the handler returns.
  virtual void Click() { FireEvent(OnClick, this); }

 protected:
  void SetCaptionSilently(const std::string& s);

 private:
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool enabled_ = true, visible_ = true;
  TFont font_;
  // The number the caption shows, while the caption came from one.
  struct TCaptionNumber {
    double value = 0;
    TFloatFormat format = TFloatFormat::ffGeneral;
    int precision = 0;
    int digits = 0;
    char separator = '.';
    // Equal values of the same sign read the same; a NaN reads the same only in the same bits.
    // Other values told apart at worst tell the view of a text that did not change.
    bool Shows(double v, TFloatFormat f, int p, int d, char s) const {
      return format == f && precision == p && digits == d && separator == s && SameValue(value, v);
    }
    static bool SameValue(double a, double b) {
      if (a == b) return a != 0 || std::signbit(a) == std::signbit(b);
      return a != a && b != b && std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    }
    std::string Text() const;
  };
  // The fields one by one, not as one struct: a struct just built on the stack and read back
  // whole waits for its stores, longer than the rest of the call.
  void SetCaptionNumberChanged(double value, TFloatFormat format, int precision, int digits, char separator);
  void SetColorChanged(TColor c);
  void SetCaptionChanged(const std::string& s);
  // What a grid refresh reads of every label, side by side.
  TCaptionNumber number_;
  bool has_number_ = false;
  mutable bool text_due_ = false;  // caption_ is still to be written from number_
  TColor color_ = clBtnFace;
  mutable std::string caption_;
  std::string hint_;
  bool show_hint_ = false;
  bool parent_color_ = true, parent_font_ = true, parent_show_hint_ = true, parent_bidi_ = true;
  bool ctl3d_ = true, parent_ctl3d_ = true;
};

// A control that holds other controls; the children list is also the z-order (last is in front).
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner) : TControl(AOwner) {}
  ~TWinControl() override;  // destroys its child controls

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

  // Gives this control the keyboard focus of its form.
  void SetFocus();

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner) : TControl(AOwner) {}
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool v) {
    if (v != auto_size_) {
      auto_size_ = v;
      Changed();
    }
  }
  bool ShowAccelChar() const { return show_accel_char_; }
  void SetShowAccelChar(bool v) {
    if (v != show_accel_char_) {
      show_accel_char_ = v;
      Changed();
    }
  }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) {
    if (a != alignment_) {
      alignment_ = a;
      Changed();
    }
  }
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool v) {
    if (v != word_wrap_) {
      word_wrap_ = v;
      Changed();
    }
  }

 private:
  bool auto_size_ = true, show_accel_char_ = true, word_wrap_ = false;
  TAlignment alignment_ = TAlignment::taLeftJustify;
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  const std::string& Text() const { return text_; }
  // A different text replaces the old one, puts the caret at 0 and runs OnChange before returning.
  void SetText(const std::string& s);
  // Caret position in characters from 0, kept within the text.
  int SelStart() const { return sel_start_; }
  void SetSelStart(int pos);
  // A spare text the window keeps with the edit (the offset-zero mode stashes values there).
  const std::string& StashedText() const { return stashed_text_; }
  void SetStashedText(const std::string& s) { stashed_text_ = s; }
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool v) { auto_size_ = v; }

  // What typing does: the new text with the caret where the user left it, then OnChange.
  void UserEdit(const std::string& text, int caret);

  TNotifyEvent OnChange;

 private:
  std::string text_;
  std::string stashed_text_;
  int sel_start_ = 0;
  bool auto_size_ = true;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
  void SetChecked(bool v) { SetState(v ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  // Every change of state, by the program or the user, runs OnClick before returning.
  void SetState(TCheckBoxState s);
  bool AllowGrayed() const { return allow_grayed_; }
  void SetAllowGrayed(bool v) { allow_grayed_ = v; }
  // A user's click: unchecked -> checked -> grayed (three-state only) -> unchecked.
  void Toggle();
  void Click() override {}  // the state change is what runs OnClick

 private:
  TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
  bool allow_grayed_ = false;
};

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  TStrings& Items() { return items_; }
  const TStrings& Items() const { return items_; }
  int ItemIndex() const { return item_index_; }
  // Selects an entry (-1 or an index naming no entry: no selection); runs no handler.
  void SetItemIndex(int index);
  // The selected entry's text, or empty with no selection.
  std::string Text() const;
  // A user's choice from the list: the selection, then OnChange.
  void UserSelect(int index);

  TNotifyEvent OnChange;

 private:
  TStrings items_;
  int item_index_ = -1;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner) : TWinControl(AOwner) {}
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {}
};

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner) : TWinControl(AOwner) {}
};
