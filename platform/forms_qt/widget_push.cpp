// Pushing a control's properties into its widget: only what changed since the last push.
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <algorithm>

#include "platform/forms_qt/form_window.h"
#include "platform/forms_qt/model_check_box.h"
#include "platform/forms_qt/qt_look.h"
#include "platform/forms_qt/widget_sync.h"

namespace {

// Text colours are set for the active and inactive window; a disabled control keeps the greyed
// text of the style.
void SetInk(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
}

// Looks at the ancestors alone, not at the control's own Enabled(). An enabled edit in a disabled
// group box gives false; a control without a parent gives true.
bool AncestorsEnabled(const TControl* control) {
  for (const TWinControl* p = control->Parent(); p; p = p->Parent())
    if (!p->Enabled()) return false;
  return true;
}

Qt::CheckState ToCheckState(TCheckBoxState state) {
  switch (state) {
    case TCheckBoxState::cbChecked:
      return Qt::Checked;
    case TCheckBoxState::cbGrayed:
      return Qt::PartiallyChecked;
    case TCheckBoxState::cbUnchecked:
      break;
  }
  return Qt::Unchecked;
}

// The vertical part is the top in each case, because QLabel by itself centres its text vertically.
Qt::Alignment ToQtAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify:
      return Qt::AlignRight | Qt::AlignTop;
    case TAlignment::taCenter:
      return Qt::AlignHCenter | Qt::AlignTop;
    case TAlignment::taLeftJustify:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

// Kinds whose disabled state Push() does not hand to Qt, which would grey all their children with
// them.
bool IsContainerKind(TWidgetKind kind) {
  return kind == TWidgetKind::Form || kind == TWidgetKind::GroupBox || kind == TWidgetKind::Panel;
}

}  // namespace
// Brings one widget in line with its control. A fresh record gets everything; later pushes compare
// with the values kept in the record and touch what differs. After a user action the widget may
// have moved away from the last push while the model stood still, so check boxes and edits are
// then written without trusting that comparison.
void TWidgetSync::Push(TRecord& r, bool after_user_action) {
  QWidget* widget = r.widget;
  if (!widget) return;
  // The setters below emit the same signals as a user's change; pushing_ is above zero while they
  // run. It is a depth, not a flag: when a nested push ends, it falls from 2 to 1 and the outer
  // one still counts. The destructor also covers the early return for forms.
  struct Pushing {
    int& depth;
    explicit Pushing(int& d) : depth(d) { ++depth; }
    ~Pushing() { --depth; }
  } pushing(pushing_);
  const bool fresh = r.fresh;
  r.fresh = false;
  if (r.kind == TWidgetKind::Form) {
    PushLook(r, fresh);
    PushForm(r, fresh);
    if (r.container) restack_.insert(r.control);
    return;
  }
  TControl* c = r.control;
  bool reparented = false;
  PushParent(r, reparented);
  PushLook(r, fresh);

  QRect bounds(c->Left(), c->Top(), c->Width(), c->Height());
  if (r.kind == TWidgetKind::Edit && static_cast<TEdit*>(c)->AutoSize()) {
    // An auto-sized edit is as high as its font needs, with room for the 3-D border.
    bounds.setHeight(AutoEditHeight(c->Font().Size));
  }
  // For an auto-sized edit the height compared here comes from the font, so a new font size alone
  // resizes it and a new Height() alone does not.
  if (fresh || bounds != r.bounds) {
    widget->setGeometry(bounds);
    r.bounds = bounds;
  }

  const bool enabled = c->Enabled();
  if (fresh || enabled != r.enabled) {
    if (IsContainerKind(r.kind)) {
      // A disabled box keeps its children looking as they are; only their input stops.
      if (!fresh && r.container) MarkDescendants(r.container);
    } else {
      widget->setEnabled(enabled);
    }
    r.enabled = enabled;
    // The group box's ink depends on Enabled(), which PushLook() does not compare, so it is forced
    // here.
    if (r.kind == TWidgetKind::GroupBox) PushLook(r, true);
  }
  const bool input_allowed = AncestorsEnabled(c);
  // A control under a disabled ancestor keeps its look but takes no mouse or focus: an enabled
  // edit in a disabled box still looks editable. The new policy does not take away focus already
  // held, hence clearFocus().
  if (fresh || input_allowed != r.input_allowed) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, !input_allowed);
    widget->setFocusPolicy(input_allowed ? r.focus_policy : Qt::NoFocus);
    if (!input_allowed && widget->hasFocus()) widget->clearFocus();
    r.input_allowed = input_allowed;
  }

  PushContent(r, fresh, after_user_action);

  const bool visible = c->Visible();
  // QWidget::setParent() hides the widget, so a moved control must be shown again even though
  // Visible() has not changed.
  if (fresh || reparented || visible != r.visible) {
    widget->setVisible(visible);
    r.visible = visible;
  }
  // The order of the parent's children is the order in front; BringToFront only marks the control.
  if (r.parent) restack_.insert(r.parent);
}

// A control with no parent, or whose parent has no host widget yet, waits under holder_. In the
// second case parent_known stays false, so the next push looks again although the parent is the
// same.
void TWidgetSync::PushParent(TRecord& r, bool& reparented) {
  TWinControl* parent = r.control->Parent();
  if (r.parent_known && parent == r.parent) return;
  QWidget* target = holder_.get();
  bool known = true;
  if (parent) {
    if (QWidget* parent_widget = HostOf(parent)) {
      target = parent_widget;
    } else {
      known = false;  // the parent shows nothing yet; try again at its next change
    }
  }
  if (r.widget->parentWidget() != target) {
    r.widget->setParent(target);
    reparented = true;
  }
  // Both lists of children changed: restack them at the end of this sync.
  if (TRecord* old_parent = RecordOf(r.parent)) old_parent->stack.clear();
  if (TRecord* new_parent = RecordOf(parent)) new_parent->stack.clear();
  r.parent = parent;
  r.parent_known = known;
}

void TWidgetSync::PushLook(TRecord& r, bool fresh) {
  TControl* c = r.control;
  const TColor color = c->Color();
  const TFont& font = c->Font();
  if (!fresh && color == r.color && font == r.font) return;
  QWidget* widget = r.widget;
  const QColor back = ToQColor(color);
  QColor ink = ToQColor(font.Color);
  // Starts from the default palette, not the widget's own, so the disabled colours stay those of
  // the style and nothing of an earlier push lingers.
  QPalette palette;
  switch (r.kind) {
    case TWidgetKind::Edit:
      palette.setColor(QPalette::Base, back);
      SetInk(palette, QPalette::Text, ink);
      break;
    case TWidgetKind::ComboBox:
      palette.setColor(QPalette::Base, back);
      palette.setColor(QPalette::Button, ToQColor(clBtnFace));
      SetInk(palette, QPalette::Text, ink);
      SetInk(palette, QPalette::ButtonText, ink);
      break;
    case TWidgetKind::Button:
      // Buttons are drawn in the button face whatever colour the control carries.
      palette.setColor(QPalette::Button, ToQColor(clBtnFace));
      SetInk(palette, QPalette::ButtonText, ink);
      break;
    default:
      // Qt is not told that the group box is disabled and would draw its title in the normal ink,
      // so the greyed ink is borrowed by hand.
      if (r.kind == TWidgetKind::GroupBox && !c->Enabled())
        ink = palette.color(QPalette::Disabled, QPalette::WindowText);
      palette.setColor(QPalette::Window, back);
      palette.setColor(QPalette::Button, back);
      SetInk(palette, QPalette::WindowText, ink);
      // A child widget does not paint its Window colour by default; the parent would show through.
      widget->setAutoFillBackground(true);
      break;
  }
  widget->setPalette(palette);
  if (fresh || !(font == r.font)) widget->setFont(ToQFont(font));
  r.color = color;
  r.font = font;
}

// The cases compare with the old r.caption, which is replaced once after the switch. The state,
// text and item setters run inside Push()'s pushing_ count.
void TWidgetSync::PushContent(TRecord& r, bool fresh, bool after_user_action) {
  TControl* c = r.control;
  QWidget* widget = r.widget;
  switch (r.kind) {
    case TWidgetKind::GroupBox:
      if (fresh || c->Caption() != r.caption)
        static_cast<QGroupBox*>(widget)->setTitle(ToQString(c->Caption()));
      break;
    case TWidgetKind::Panel:
      if (fresh || c->Caption() != r.caption) static_cast<QLabel*>(widget)->setText(ToQString(c->Caption()));
      break;
    case TWidgetKind::Label: {
      auto* label = static_cast<TLabel*>(c);
      auto* qlabel = static_cast<QLabel*>(widget);
      // The shown text is made from both the caption and ShowAccelChar(), so a change of either
      // rebuilds it.
      if (fresh || c->Caption() != r.caption || label->ShowAccelChar() != r.show_accel)
        qlabel->setText(LabelText(c->Caption(), label->ShowAccelChar()));
      if (fresh || label->Alignment() != r.alignment) qlabel->setAlignment(ToQtAlignment(label->Alignment()));
      if (fresh || label->WordWrap() != r.word_wrap) qlabel->setWordWrap(label->WordWrap());
      r.show_accel = label->ShowAccelChar();
      r.alignment = label->Alignment();
      r.word_wrap = label->WordWrap();
      break;
    }
    case TWidgetKind::Button:
      if (fresh || c->Caption() != r.caption)
        static_cast<QAbstractButton*>(widget)->setText(ToQString(c->Caption()));
      break;
    case TWidgetKind::CheckBox: {
      auto* box = static_cast<TCheckBox*>(c);
      auto* qbox = static_cast<QCheckBox*>(widget);
      if (fresh || c->Caption() != r.caption) qbox->setText(ToQString(c->Caption()));
      const TCheckBoxState state = box->State();
      // A model can be grayed while AllowGrayed() is off; the box then has three states until a
      // push finds the model no longer grayed.
      const bool tristate = box->AllowGrayed() || state == TCheckBoxState::cbGrayed;
      if (qbox->isTristate() != tristate) qbox->setTristate(tristate);
      // If a screen reader checks the box and the model stays unchecked, state still equals
      // r.state; after_user_action is what sets the widget back.
      if (fresh || after_user_action || state != r.state) qbox->setCheckState(ToCheckState(state));
      r.state = state;
      break;
    }
    case TWidgetKind::Edit: {
      auto* edit = static_cast<TEdit*>(c);
      auto* line = static_cast<QLineEdit*>(widget);
      if (fresh || after_user_action || edit->Text() != r.text || edit->SelStart() != r.sel_start) {
        const QString text = ToQString(edit->Text());
        // setText() drops the undo history and puts the caret at the end, so equal text is left
        // alone and the caret is set afterwards.
        if (line->text() != text) line->setText(text);
        line->setCursorPosition(CaretToWidget(text, edit->SelStart()));
        r.text = edit->Text();
        r.sel_start = edit->SelStart();
      }
      break;
    }
    case TWidgetKind::ComboBox: {
      auto* combo = static_cast<TComboBox*>(c);
      auto* qcombo = static_cast<QComboBox*>(widget);
      const std::vector<std::string>& items = combo->Items().Items();
      if (fresh || items != r.items) {
        qcombo->clear();
        for (const std::string& item : items) qcombo->addItem(ToQString(item));
        r.items = items;
      }
      // Compared with the widget's own index, since a refill moves it: clear() gives -1 and the
      // first item added selects 0. With three items and ItemIndex() 2, this line takes it from 0
      // to 2.
      if (qcombo->currentIndex() != combo->ItemIndex()) qcombo->setCurrentIndex(combo->ItemIndex());
      r.item_index = combo->ItemIndex();
      break;
    }
    case TWidgetKind::Form:
    case TWidgetKind::Other:
      break;
  }
  r.caption = c->Caption();
}

void TWidgetSync::PushForm(TRecord& r, bool fresh) {
  auto* form = static_cast<TForm*>(r.control);
  QWidget* window = r.widget;
  if (fresh || form->Caption() != r.caption) {
    window->setWindowTitle(ToQString(form->Caption()));
    r.caption = form->Caption();
  }
  const QRect bounds(form->Left(), form->Top(), form->Width(), form->Height());
  if (fresh || bounds != r.bounds) {
    // The frame is the window system's; the form's client area is the widget. The view cannot
    // tell the form about a resize, so the size is the form's alone.
    static_cast<TFormWindow*>(window)->SetClientSize(form->ClientWidth(), form->ClientHeight());
    // Before the first showing the move is left to the placing step below; a form centred on the
    // screen is not moved by later changes of Left() or Top().
    if (r.placed && form->Position() == TPosition::poDesigned) window->move(form->Left(), form->Top());
    r.bounds = bounds;
  }
  const bool showing = form->Showing();
  if (fresh || showing != r.visible) {
    if (showing) {
      // Placed once, so a form hidden and shown again is not centred anew. A 1000 x 700 form on a
      // 1600 x 900 screen at the origin goes to (300, 100); with no screen the area equals the
      // form and gives (0, 0).
      if (!r.placed) {
        QPoint at(form->Left(), form->Top());
        if (form->Position() != TPosition::poDesigned) {
          const QScreen* screen = QGuiApplication::primaryScreen();
          const QRect area = screen ? screen->geometry() : QRect(0, 0, form->Width(), form->Height());
          at = QPoint(area.x() + (area.width() - form->Width()) / 2,
                      area.y() + (area.height() - form->Height()) / 2);
        }
        window->move(at);
        r.placed = true;
      }
      window->show();
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        window->raise();
        window->activateWindow();
      }
    } else {
      window->hide();
    }
    r.visible = showing;
  }
  TWinControl* active = form->ActiveControl();
  // Compared with the last control pushed, not with the real focus, so focus the operator has
  // moved stays until ActiveControl() changes. A change made while the form is hidden waits, as
  // r.active is not updated until then.
  if (showing && active != r.active) {
    if (QWidget* focus = WidgetOf(active)) focus->setFocus(Qt::OtherFocusReason);
    r.active = active;
  }
}
