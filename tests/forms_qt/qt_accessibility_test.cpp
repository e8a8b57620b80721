// A screen reader's actions, through Qt's own accessibility interfaces, take the path of a click
// or of typing: the model hears them, and the widget shows what the model kept.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "qt_form_fixture.h"
#include "util/numeric_text.h"

namespace {

// Gives null for a null widget, so a failed lookup shows up as a failed assertion in the caller.
// Qt keeps the interface in its own cache; callers must not delete it.
QAccessibleInterface* Accessible(QWidget* widget) {
  return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// A failed ASSERT here leaves only this helper, not the test that called it, so the test runs on
// to its own checks.
void DoAction(QWidget* widget, const QString& action) {
  QAccessibleInterface* iface = Accessible(widget);
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction(action);
}

// Turns the loop until `done` holds; false when it did not within the deadline.
bool bLoop_Until(const std::function<bool()>& done, int deadline_ms = 5000) {
  QElapsedTimer since;
  since.start();
  // The condition is tested before the clock, so one that already holds succeeds without turning
  // the loop. Each turn is limited to about 10 ms, so the condition and the deadline are looked at
  // often.
  while (!done()) {
    if (since.elapsed() > deadline_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace

// Adds nothing to the form fixture; it names this group of tests and is the base of the text and
// combo fixtures below.
class QtAccessibility : public QtFormFixture {};

TEST_F(QtAccessibility, ToggleReachesTheModelAndTheBoxShowsWhatTheModelKept) {
  struct Case {
    const char* name;
    bool keep_unchecked;  // the handler takes the tick back
    bool in_disabled_box;
    int clicks;
    bool checked;
  };
  const Case cases[] = {
      {"Plain", false, false, 1, true},
      {"HandlerKeepsItUnchecked", true, false, 2, false},  // the handler's own change runs it again
      {"InADisabledBox", false, true, 0, false},
  };
  ShowForm();
  int top = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* group = Add<TGroupBox>(Form, 10, top, 220, 40);
    // Only the group is disabled, the check box keeps its own enabled flag, so the refusal must
    // come from looking at the parent.
    group->SetEnabled(!c.in_disabled_box);
    // Groups are 40 high and stand 45 apart, at 10, 55 and 100, so they do not overlap.
    top += 45;
    auto* box = Add<TCheckBox>(group, 8, 16, 180, 17);
    box->SetCaption("Флажок");
    int clicks = 0;
    box->OnClick = [&](TObject*) {
      ++clicks;
      // Unchecking changes the state and so runs this handler again, but Checked() is false by
      // then and the recursion stops at two clicks.
      if (c.keep_unchecked && box->Checked()) box->SetChecked(false);
    };
    auto* qbox = WidgetOf<QCheckBox>(box);
    ASSERT_NE(qbox, nullptr);
    DoAction(qbox, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(box->Checked(), c.checked);
    EXPECT_EQ(qbox->isChecked(), c.checked);
    // The widget was right before this call and must stay so: a sync after the action may not
    // bring back an older state.
    Backend->SyncNow();
    EXPECT_EQ(qbox->isChecked(), c.checked);
  }
}

// Covers the opposite direction, from model to widget. Writing the new state into a Qt widget
// makes it emit its own change signals, and these must not come back as operator input. If the
// list's signal were heard, combo_changes would be 1 and not 0.
TEST_F(QtAccessibility, ProgramChangesAreNotHeardBackFromTheWidgets) {
  auto* box = Add<TCheckBox>(Form, 10, 10, 180, 17);
  auto* edit = Add<TEdit>(Form, 10, 40, 80, 21);
  auto* combo = Add<TComboBox>(Form, 10, 70, 81, 21);
  for (const char* item : {"0-10В", "0-5В"}) combo->Items().Add(item);
  int box_clicks = 0, edit_changes = 0, combo_changes = 0;
  box->OnClick = [&](TObject*) { ++box_clicks; };
  edit->OnChange = [&](TObject*) { ++edit_changes; };
  combo->OnChange = [&](TObject*) { ++combo_changes; };
  ShowForm();
  box->SetChecked(true);
  edit->SetText("42");
  combo->SetItemIndex(1);
  // Brings the widgets up to date at once, so they can be compared with the model without turning
  // the event loop.
  Backend->SyncNow();
  EXPECT_TRUE(WidgetOf<QCheckBox>(box)->isChecked());
  EXPECT_EQ(WidgetOf<QLineEdit>(edit)->text(), "42");
  EXPECT_EQ(WidgetOf<QComboBox>(combo)->currentIndex(), 1);
  // Only the model's own change events: one each for the box and the edit, none for the list.
  EXPECT_EQ(box_clicks, 1);
  EXPECT_EQ(edit_changes, 1);
  EXPECT_EQ(combo_changes, 0);
}

// The system's own edit guard: whole numbers up to 100000; a refused text gets the last
// accepted one back with the caret one place before where it stood.
class QtAccessibleText : public QtAccessibility {
 protected:
  void SetUp() override {
    QtAccessibility::SetUp();
    group = Add<TGroupBox>(Form, 10, 10, 200, 60);
    edit = Add<TEdit>(group, 8, 16, 80, 21);
    // Text and hint are set before the guard is attached, so it does not run on them.
    edit->SetText("12");
    edit->SetHint("12");
    edit->OnChange = [this](TObject*) {
      ++changes;
      vEdit_Number_Check(edit, true, 0, 100000);
    };
    changes = 0;
    ShowForm();
    line = WidgetOf<QLineEdit>(edit);
    ASSERT_NE(line, nullptr);
    // Checked once here, so the table rows can call the interface without a test for null. A fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_NE(Accessible(line)->editableTextInterface(), nullptr);
  }
  TGroupBox* group = nullptr;
  TEdit* edit = nullptr;
  QLineEdit* line = nullptr;
  int changes = 0;
};

TEST_F(QtAccessibleText, EveryWayOfSettingTextTakesTheTypingPath) {
  struct Case {
    const char* name;
    std::function<void(QAccessibleInterface*)> act;
    const char* text;  // the model's text afterwards, which the widget shows
    int caret;         // where the model put the caret, which the widget shows
    int changes;
  };
  // A new text leaves the caret at its end, also after an insert or a delete: 3 for "345" and
  // "172", 1 for "2". A refusal goes one place back from there: "3a5" gives 3 - 1 = 2, and the
  // "x2" made by the replacement gives 2 - 1 = 1.
  const Case cases[] = {
      {"ValueAccepted", [](QAccessibleInterface* a) { a->setText(QAccessible::Value, "345"); }, "345", 3, 1},
      // Refused: the change handler runs on the refused text, then on the restored one.
      {"ValueRefused", [](QAccessibleInterface* a) { a->setText(QAccessible::Value, "3a5"); }, "12", 2, 2},
      {"InsertAccepted", [](QAccessibleInterface* a) { a->editableTextInterface()->insertText(1, "7"); },
       "172", 3, 1},
      {"ReplaceRefused", [](QAccessibleInterface* a) { a->editableTextInterface()->replaceText(0, 1, "x"); },
       "12", 1, 2},
      {"DeleteAccepted", [](QAccessibleInterface* a) { a->editableTextInterface()->deleteText(0, 1); }, "2",
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text and hint are put back together, so each row starts from the same pair whatever the row
    // before left there.
    edit->SetText("12");
    edit->SetHint("12");
    Backend->SyncNow();
    // Cleared only now, because the SetText above runs the guard too when the text differs from
    // the last row's.
    changes = 0;
    c.act(Accessible(line));
    EXPECT_EQ(edit->Text(), c.text);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(line->text().toStdString(), c.text);
    EXPECT_EQ(line->cursorPosition(), c.caret);
    EXPECT_EQ(edit->SelStart(), c.caret);
  }
}

TEST_F(QtAccessibleText, AnEditTheOperatorCannotReachTakesNothing) {
  struct Case {
    const char* name;
    bool edit_enabled;
    bool group_enabled;
    bool group_visible;
  };
  // In the last two rows the edit itself is enabled, so its own flag is not enough: the state of
  // the box around it must count as well.
  const Case cases[] = {
      {"DisabledEdit", false, true, true},
      {"InADisabledBox", true, false, true},
      {"InAHiddenBox", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three flags are set in each row, so nothing carries over from the row before.
    edit->SetEnabled(c.edit_enabled);
    group->SetEnabled(c.group_enabled);
    group->SetVisible(c.group_visible);
    Backend->SyncNow();
    changes = 0;
    Accessible(line)->setText(QAccessible::Value, "99");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(edit->Text(), "12");
    // Checked without another sync: the widget must have given up "99" by the time setText
    // returns.
    EXPECT_EQ(line->text(), "12");
  }
}

// Two counters tell the halves apart: widget_clicks counts Qt's own signal, clicks counts what
// reached the model's handler.
TEST_F(QtAccessibility, PressReachesAButtonTheOperatorCanReachOnly) {
  auto* group = Add<TGroupBox>(Form, 10, 10, 200, 80);
  auto* button = Add<TButton>(group, 8, 16, 120, 25);
  button->SetCaption("ПУСК");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  auto* qbutton = WidgetOf<QPushButton>(button);
  ASSERT_NE(qbutton, nullptr);
  int widget_clicks = 0;
  QObject::connect(qbutton, &QAbstractButton::clicked, [&] { ++widget_clicks; });

  DoAction(qbutton, QAccessibleActionInterface::pressAction());
  // The press may finish only after doAction has returned, as Qt animates the button, so the loop
  // has to turn until the signal comes.
  ASSERT_TRUE(bLoop_Until([&] { return widget_clicks == 1; }));
  EXPECT_EQ(clicks, 1);

  group->SetEnabled(false);
  Backend->SyncNow();
  DoAction(qbutton, QAccessibleActionInterface::pressAction());
  // Waiting for the second widget signal proves that the press was carried out. Without it, an
  // unchanged clicks could just mean that the event had not arrived yet.
  ASSERT_TRUE(bLoop_Until([&] { return widget_clicks == 2; }));
  EXPECT_EQ(clicks, 1);
}

class QtAccessibleCombo : public QtAccessibility {
 protected:
  void SetUp() override {
    QtAccessibility::SetUp();
    group = Add<TGroupBox>(Form, 10, 10, 200, 60);
    combo = Add<TComboBox>(group, 8, 16, 81, 21);
    for (const char* item : {"0-10В", "0-5В", "±0.625В"}) combo->Items().Add(item);
    combo->SetItemIndex(0);
    combo->OnChange = [this](TObject*) {
      ++changes;
      // Taking the choice back with SetItemIndex does not fire OnChange, so a refused choice
      // counts once, unlike the check box above, whose handler runs twice.
      if (refuse_last && combo->ItemIndex() == 2) combo->SetItemIndex(0);
    };
    ShowForm();
    qcombo = WidgetOf<QComboBox>(combo);
    ASSERT_NE(qcombo, nullptr);
  }
  TGroupBox* group = nullptr;
  TComboBox* combo = nullptr;
  QComboBox* qcombo = nullptr;
  int changes = 0;
  bool refuse_last = false;
};

TEST_F(QtAccessibleCombo, ChoiceInThePopupOpenedByTheScreenReaderRunsTheHandlerOnce) {
  DoAction(qcombo, QAccessibleActionInterface::pressAction());
  // The keys below go to the popup's list, so it must be visible first. Down moves from item 0 to
  // item 1, and Return chooses it.
  ASSERT_TRUE(bLoop_Until([&] { return qcombo->view()->isVisible(); }));
  QTest::keyClick(qcombo->view(), Qt::Key_Down);
  QTest::keyClick(qcombo->view(), Qt::Key_Return);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(qcombo->currentIndex(), 1);

  // The same item chosen again is still a choice, heard once.
  DoAction(qcombo, QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(bLoop_Until([&] { return qcombo->view()->isVisible(); }));
  // No arrow key this time, so the index stays at 1 and Qt has no index change to report; the
  // choice must be heard all the same.
  QTest::keyClick(qcombo->view(), Qt::Key_Return);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(combo->ItemIndex(), 1);
}

TEST_F(QtAccessibleCombo, ItemSetOnTheWidgetFromOutsideTakesTheChoicePath) {
  struct Case {
    const char* name;
    bool refuse_last;
    bool group_enabled;
    int index;
    int changes;
    int shown;  // the model's index afterwards, which the widget shows
  };
  // Index 2 is set in both refusing rows: the handler takes it back after one change, while the
  // disabled box lets no change through. The widget shows 0 again in both.
  const Case cases[] = {
      {"Accepted", false, true, 1, 1, 1},
      {"RefusedByTheHandler", true, true, 2, 1, 0},
      {"InADisabledBox", false, false, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    combo->SetItemIndex(0);
    group->SetEnabled(c.group_enabled);
    Backend->SyncNow();
    refuse_last = c.refuse_last;
    changes = 0;
    // Stands for a tool that sets the item directly on the widget. The checks follow with no sync
    // between, so model and widget must agree when the call returns.
    qcombo->setCurrentIndex(c.index);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(combo->ItemIndex(), c.shown);
    EXPECT_EQ(qcombo->currentIndex(), c.shown);
    // A later choice by the operator is heard as before.
    group->SetEnabled(true);
    Backend->SyncNow();
    qcombo->setFocus();
    changes = 0;
    // Moves between items 0 and 1 only: Up when 1 is shown, Down when 0 is. The selection thus
    // changes in each row and stays off item 2, which the handler may refuse.
    QTest::keyClick(qcombo, c.shown == 1 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(changes, 1);
  }
}
