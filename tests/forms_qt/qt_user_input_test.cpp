// Only user actions reach the model, and the widget shows what the model kept.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cctype>

#include "qt_form_fixture.h"
#include "util/numeric_text.h"

// The tests send key presses and clicks to real Qt widgets and compare three things: the state of
// the model control, the state of its widget and how often the handler ran. Input travels from the
// widget to the model, whose handler may alter or refuse it, and the model's answer then has to
// appear in the widget. Changes made by the program go the other way and must not come back as
// user input. The call counts matter because an echo between the two sides would show up as an
// extra call.
class QtUserInput : public QtFormFixture {};

TEST_F(QtUserInput, RefusedKeystrokeVanishesAndTheCaretGoesWhereTheModelPutIt) {
  auto* edit = Add<TEdit>(Form, 10, 10, 80, 21);
  edit->SetText("12");
  // The hint holds the last accepted text, which the guard puts back after a refusal, so it has to
  // start out equal to the text.
  edit->SetHint("12");
  int changes = 0;
  // The system's own edit guard, whole numbers only: a refused text gets the last accepted one
  // back and the caret one place before where it stood.
  edit->OnChange = [&](TObject*) {
    // Putting the old text back is itself a change, so the handler runs again inside its own call;
    // one refused key therefore counts twice.
    ++changes;
    vEdit_Number_Check(edit, true, 0, 0);
  };
  ShowForm();
  auto* line = WidgetOf<QLineEdit>(edit);
  ASSERT_NE(line, nullptr);
  line->setFocus();
  line->setCursorPosition(2);

  // The key makes the text "12a" with the caret at 3; the guard restores "12" and moves the caret
  // back to 2.
  QTest::keyClick(line, Qt::Key_A);
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(changes, 2);  // the refused text, then the restored one
  EXPECT_EQ(line->text(), "12");
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(line->cursorPosition(), 2);  // where the refused character was typed

  line->setCursorPosition(1);
  // Typed between the two digits, the 5 gives "152", which is accepted: one more change, the hint
  // follows, and the caret stays behind the new digit.
  QTest::keyClick(line, Qt::Key_5);
  EXPECT_EQ(edit->Text(), "152");
  EXPECT_EQ(edit->Hint(), "152");
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(line->text(), "152");
  EXPECT_EQ(line->cursorPosition(), 2);
}

// A fraction edit gets back the accepted value with 7 decimals.
TEST_F(QtUserInput, RefusedKeystrokeInAFractionEditBringsBackTheValueWithSevenDecimals) {
  // The texts below use a point, so the separator is fixed instead of being left to the machine's
  // locale.
  SetDecimalSeparator('.');
  auto* edit = Add<TEdit>(Form, 10, 10, 80, 21);
  edit->SetText("0.5");
  edit->SetHint("0.5");
  edit->OnChange = [&](TObject*) { vEdit_Number_Check(edit, false, 0, 0); };
  ShowForm();
  auto* line = WidgetOf<QLineEdit>(edit);
  ASSERT_NE(line, nullptr);
  line->setFocus();
  line->setCursorPosition(3);

  QTest::keyClick(line, Qt::Key_2);
  EXPECT_EQ(edit->Text(), "0.52");
  // An accepted entry stays in the edit as typed; only the hint takes the long form, which becomes
  // visible at the next refusal.
  EXPECT_EQ(edit->Hint(), "0.5200000");
  QTest::keyClick(line, Qt::Key_X);
  EXPECT_EQ(edit->Text(), "0.5200000");
  EXPECT_EQ(line->text(), "0.5200000");
  // The refused letter had moved the caret to 5, and one place back is 4, right behind "0.52",
  // although the restored text is longer.
  EXPECT_EQ(line->cursorPosition(), 4);
}

TEST_F(QtUserInput, ProgramTextReachesTheWidgetWithoutRunningUserInput) {
  auto* edit = Add<TEdit>(Form, 10, 10, 80, 21);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  ShowForm();
  edit->SetText("Жук 7");
  EXPECT_EQ(changes, 1);  // the model's own change event, nothing from the widget
  auto* line = WidgetOf<QLineEdit>(edit);
  EXPECT_EQ(line->text(), QString::fromUtf8("Жук 7"));
  EXPECT_EQ(changes, 1);
}

// The state after each click is the model's choice: two states alternate, while a box that allows
// grey goes from unchecked to grey, then checked, then unchecked.
TEST_F(QtUserInput, CheckBoxClickRunsItsHandlerOnceAndTheModelChoosesTheState) {
  struct Case {
    bool allow_grayed;
    std::vector<Qt::CheckState> after_clicks;
  };
  const Case cases[] = {
      {false, {Qt::Checked, Qt::Unchecked, Qt::Checked}},
      {true, {Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked}},
  };
  // The window is shown before the boxes exist, so the test also covers controls added to a
  // visible form.
  QWidget* window = ShowForm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allow_grayed);
    // Each case gets a row of its own; if the boxes overlapped, a click could land on the wrong
    // one.
    auto* box = Add<TCheckBox>(Form, 10, c.allow_grayed ? 60 : 30, 180, 17);
    box->SetCaption("Флажок");
    box->SetAllowGrayed(c.allow_grayed);
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    auto* qbox = WidgetOf<QCheckBox>(box);
    ASSERT_NE(qbox, nullptr);
    for (size_t i = 0; i < c.after_clicks.size(); ++i) {
      // Near the left edge, where the box is, through the window as a real click goes.
      const QPoint at = qbox->mapTo(window, QPoint(6, qbox->height() / 2));
      // The click goes to the native window and Qt finds the widget under the point, so a control
      // covering the box would be noticed.
      QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
      EXPECT_EQ(clicks, static_cast<int>(i + 1));
      EXPECT_EQ(qbox->checkState(), c.after_clicks[i]);
    }
  }
}

TEST_F(QtUserInput, ControlsInADisabledBoxLookAsTheyAreButTakeNoClicks) {
  auto* group = Add<TGroupBox>(Form, 10, 10, 220, 60);
  group->SetEnabled(false);
  group->SetColor(clMoneyGreen);
  auto* box = Add<TCheckBox>(group, 8, 8, 180, 17);
  box->SetCaption("Индикатор");
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  QWidget* window = ShowForm();
  auto* qbox = WidgetOf<QCheckBox>(box);
  ASSERT_NE(qbox, nullptr);
  // The widget itself stays enabled although its group is disabled, so its look says nothing about
  // whether clicks are taken; the count below shows that.
  EXPECT_TRUE(qbox->isEnabled());  // drawn in its own colours, not greyed
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, qbox->mapTo(window, QPoint(6, 8)));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(box->Checked());

  // The program still sets it, and enabling the box lets the operator click again.
  box->SetChecked(true);
  EXPECT_EQ(WidgetOf<QCheckBox>(box)->checkState(), Qt::Checked);
  group->SetEnabled(true);
  // The box's widget was fetched earlier, so the pending change of the group is brought to the
  // widgets before the click.
  Backend->SyncNow();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, qbox->mapTo(window, QPoint(6, 8)));
  // One call comes from the program setting the check mark, the other from the operator's click,
  // which then clears it.
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box->Checked());
}

// Unlike an edit, whose handler also runs when the program sets its text, a combo box calls its
// change handler for the operator's choice alone.
TEST_F(QtUserInput, UserSelectionRunsTheChangeHandlerOnceAndProgramSelectionNone) {
  auto* combo = Add<TComboBox>(Form, 10, 10, 81, 21);
  for (const char* item : {"0-10В", "0-5В", "±0.625В"}) combo->Items().Add(item);
  combo->SetItemIndex(0);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  ShowForm();
  auto* qcombo = WidgetOf<QComboBox>(combo);
  ASSERT_NE(qcombo, nullptr);
  ASSERT_EQ(qcombo->count(), 3);
  EXPECT_EQ(qcombo->itemText(2), QString::fromUtf8("±0.625В"));
  EXPECT_FALSE(qcombo->isEditable());

  qcombo->setFocus();
  // The arrow moves the selection from 0 to 1 without opening the list.
  QTest::keyClick(qcombo, Qt::Key_Down);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->ItemIndex(), 1);

  combo->SetItemIndex(2);
  EXPECT_EQ(WidgetOf<QComboBox>(combo)->currentIndex(), 2);
  // An index of -1 means that nothing is selected, and the widget has to show that as well.
  combo->SetItemIndex(-1);
  EXPECT_EQ(WidgetOf<QComboBox>(combo)->currentIndex(), -1);
  EXPECT_EQ(changes, 1);
}

TEST_F(QtUserInput, ButtonClickRunsTheHandlerOnceAndADisabledButtonNone) {
  auto* button = Add<TButton>(Form, 10, 10, 120, 25);
  button->SetCaption("ПУСК");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  auto* qbutton = WidgetOf<QPushButton>(button);
  ASSERT_NE(qbutton, nullptr);
  EXPECT_EQ(qbutton->text(), QString::fromUtf8("ПУСК"));
  QTest::mouseClick(qbutton, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(false);
  // The click is sent straight to the disabled button, and the count must stay at 1.
  QTest::mouseClick(WidgetOf<QPushButton>(button), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}
