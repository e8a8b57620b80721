// One Qt widget per control kind, wired to the user actions that the toolkit hears.
#pragma once

#include <QWidget>

class TControl;

enum class TWidgetKind { Form, GroupBox, Label, Edit, CheckBox, ComboBox, Button, Panel, Other };

TWidgetKind WidgetKindOf(TControl* control);

// Where user actions on the widgets go; each names the widget it came from.
class TUserActions {
 public:
  virtual ~TUserActions() = default;
  virtual void TextEdited(QWidget* edit) = 0;
  virtual void ButtonClicked(QWidget* button) = 0;
  virtual void CheckBoxClicked(QWidget* box) = 0;
  virtual void ComboActivated(QWidget* combo, int index) = 0;
  virtual void CloseRequested(QWidget* window) = 0;
};

// A new widget of the kind; forms are top-level windows, every other kind starts under `holder`.
QWidget* CreateWidget(TWidgetKind kind, QWidget* holder, TUserActions& actions);
