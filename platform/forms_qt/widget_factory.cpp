/*
 * Chooses a widget kind from a control's dynamic type and builds the Qt widget for a kind, with
 * its signals passed on to the receiver of user actions. The two steps are separate: building
 * needs only the kind, never the control, so a new widget carries no caption, state or bounds of
 * the model yet. The connections hold the receiver by reference, so it has to live as long as the
 * widgets can still emit.
 */
#include "platform/forms_qt/widget_factory.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms_qt/form_window.h"
#include "platform/forms_qt/model_check_box.h"
#include "platform/forms_qt/model_group_box.h"

// The first cast that fits decides, so a class derived from another one in this list has to be
// tested before it. A null control fits none and gives Other.
TWidgetKind WidgetKindOf(TControl* control) {
  if (dynamic_cast<TForm*>(control)) return TWidgetKind::Form;
  if (dynamic_cast<TGroupBox*>(control)) return TWidgetKind::GroupBox;
  if (dynamic_cast<TLabel*>(control)) return TWidgetKind::Label;
  if (dynamic_cast<TEdit*>(control)) return TWidgetKind::Edit;
  if (dynamic_cast<TCheckBox*>(control)) return TWidgetKind::CheckBox;
  if (dynamic_cast<TComboBox*>(control)) return TWidgetKind::ComboBox;
  if (dynamic_cast<TButton*>(control)) return TWidgetKind::Button;
  if (dynamic_cast<TPanel*>(control)) return TWidgetKind::Panel;
  return TWidgetKind::Other;
}

QWidget* CreateWidget(TWidgetKind kind, QWidget* holder, TUserActions& actions) {
  switch (kind) {
    case TWidgetKind::Form: {
      auto* window = new TFormWindow();
      window->OnCloseRequest = [&actions, window] { actions.CloseRequested(window); };
      window->OnWindowLost = [&actions, window] { actions.WindowLost(window); };
      return window;
    }
    case TWidgetKind::GroupBox:
      return new TModelGroupBox(holder);
    case TWidgetKind::Label: {
      auto* label = new QLabel(holder);
      // Without this QLabel guesses the format, and a caption such as "<b>x</b>" would lose its
      // tags and turn bold.
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case TWidgetKind::Panel: {
      auto* panel = new QLabel(holder);
      panel->setTextFormat(Qt::PlainText);
      panel->setAlignment(Qt::AlignCenter);
      return panel;
    }
    case TWidgetKind::Edit: {
      auto* edit = new QLineEdit(holder);
      // Text at the top, as in an edit sized to its font; the grid's overlapping edits rely on it.
      edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // textChanged, not textEdited: text set through the accessibility interfaces emits only this.
      QObject::connect(edit, &QLineEdit::textChanged, edit, [&actions, edit] { actions.TextEdited(edit); });
      return edit;
    }
    case TWidgetKind::CheckBox: {
      auto* box = new TModelCheckBox(holder);
      // This and the stateChanged connection below end in the same call, so the receiver must bear
      // being told twice about one action.
      QObject::connect(box, &QAbstractButton::clicked, box,
                       [&actions, box] { actions.CheckBoxClicked(box); });
      // A click leaves the state to the model; a state that changes anyway came from elsewhere
      // (a screen reader's toggle).
      QObject::connect(box, &QCheckBox::stateChanged, box, [&actions, box] { actions.CheckBoxClicked(box); });
      return box;
    }
    case TWidgetKind::ComboBox: {
      auto* combo = new QComboBox(holder);
      combo->setEditable(false);
      QObject::connect(combo, &QComboBox::activated, combo,
                       [&actions, combo](int index) { actions.ComboActivated(combo, index); });
      // Also emitted while the list is cleared and refilled by a push, when no one has chosen
      // anything.
      QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                       [&actions, combo](int index) { actions.ComboIndexChanged(combo, index); });
      return combo;
    }
    case TWidgetKind::Button: {
      auto* button = new QPushButton(holder);
      button->setAutoDefault(false);
      QObject::connect(button, &QAbstractButton::clicked, button,
                       [&actions, button] { actions.ButtonClicked(button); });
      return button;
    }
    case TWidgetKind::Other:
      break;
  }
  // A control of no listed kind still gets a bare widget, with no signal connected.
  return new QWidget(holder);
}
