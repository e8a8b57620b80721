// One Qt widget per control kind, wired to the user actions that the toolkit hears.
#pragma once

#include <QWidget>

class TControl;

enum class TWidgetKind { Form, GroupBox, Label, Edit, CheckBox, ComboBox, Button, Panel, Other };

TWidgetKind WidgetKindOf(TControl* control);

// Where changes of the widgets go; each names the widget it came from. Every change is
// reported, whoever made it (mouse, keyboard, a screen reader through the accessibility
// interfaces, or the model's own push): the receiver tells them apart.
class TUserActions {
 public:
  virtual ~TUserActions() = default;
  // The edit's text changed: typed, or set through the accessibility interfaces.
  virtual void TextEdited(QWidget* edit) = 0;
  virtual void ButtonClicked(QWidget* button) = 0;
  // Clicked, or its state changed without a click (a screen reader's toggle).
  virtual void CheckBoxClicked(QWidget* box) = 0;
  // Chosen from the list by mouse or keyboard, even when the choice stays as it was.
  virtual void ComboActivated(QWidget* combo, int index) = 0;
  // The current item changed, whoever changed it; a choice by mouse or keyboard goes on to
  // ComboActivated in the same call.
  virtual void ComboIndexChanged(QWidget* combo, int index) = 0;
  virtual void CloseRequested(QWidget* window) = 0;
  // The window was taken away from outside, without a close request.
  virtual void WindowLost(QWidget* window) = 0;
};

// A new widget of the kind; forms are top-level windows, every other kind starts under `holder`.
QWidget* CreateWidget(TWidgetKind kind, QWidget* holder, TUserActions& actions);
