// The event and ownership rules the window relies on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"
#include "platform/os/message_box_a.h"

namespace {

// Each test gets a new application with one form on a headless backend, so recorded boxes,
// exceptions and components start empty. The application takes over the backend, and the headless
// pointer is only borrowed from it.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>();
    // Taken before the move below, which leaves the local backend pointer empty.
    headless = backend.get();
    app = std::make_unique<TApplication>(std::move(backend));
    // Fills in the form pointer, which is null until then.
    app->CreateForm(form);
  }
  // The backend goes with the application, so headless must not be used after this.
  void TearDown() override { app.reset(); }

  THeadlessBackend* headless = nullptr;
  std::unique_ptr<TApplication> app;
  TForm* form = nullptr;
};

TEST_F(ToolkitTest, ComponentsAreKeptInCreationOrderAndLeaveWithTheirDestruction) {
  auto* a = new TLabel(form);
  auto* b = new TEdit(form);
  auto* c = new TCheckBox(form);
  ASSERT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(form->Components(0), a);
  EXPECT_EQ(form->Components(1), b);
  EXPECT_EQ(form->Components(2), c);
  // Destruction takes the component out of the form's list by itself, and c moves from index 2 to
  // 1. The loop below relies on this: it deletes index 0 until the count is 0 and would not end if
  // an entry stayed behind.
  delete b;
  ASSERT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->Components(1), c);
  while (form->ComponentCount() > 0) delete form->Components(0);
  EXPECT_EQ(form->ComponentCount(), 0);
}

// All three controls have the form as owner, but only child has box as parent. Deleting box takes
// the count from 3 to 1, because child goes with its parent although the form owns it.
TEST_F(ToolkitTest, DestroyingAParentDestroysItsChildControls) {
  auto* box = new TGroupBox(form);
  box->SetParent(form);
  auto* child = new TLabel(form);
  child->SetParent(box);
  auto* other = new TLabel(form);
  ASSERT_EQ(form->ComponentCount(), 3);
  delete box;
  ASSERT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(form->Components(0), other);
}

// Three calls give two changes: the first "12" replaces the initial text, the repeated "12" is
// dropped, and "13" counts again.
TEST_F(ToolkitTest, EditChangeFiresOnlyWhenTheTextChanges) {
  auto* edit = new TEdit(form);
  int changes = 0;
  edit->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, edit);
    ++changes;
  };
  edit->SetText("12");
  edit->SetText("12");
  edit->SetText("13");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(edit->Text(), "13");
}

TEST_F(ToolkitTest, EditChangeRunsBeforeTheSetterReturnsAndMayRestoreTheText) {
  auto* edit = new TEdit(form);
  edit->SetText("5");
  std::vector<std::string> seen;
  // A guard that refuses anything but digits, as the edits of the window do.
  edit->OnChange = [&](TObject*) {
    // Recorded before the check, so the list shows the nesting: "5x" from the outer run, then "5"
    // from the run that SetText starts inside the handler. That inner run finds no x, which ends
    // the recursion.
    seen.push_back(edit->Text());
    if (edit->Text().find('x') != std::string::npos) edit->SetText("5");
  };
  // Acts as typing would: the second argument is the caret position after the edit.
  edit->UserEdit("5x", 2);
  EXPECT_EQ(edit->Text(), "5");
  EXPECT_EQ((std::vector<std::string>{"5x", "5"}), seen);
}

TEST_F(ToolkitTest, CaretCountsCharactersAndStaysInsideTheText) {
  auto* edit = new TEdit(form);
  edit->UserEdit("0.5", 2);
  EXPECT_EQ(edit->SelStart(), 2);
  // Positions outside the text are pulled to its nearest end: 99 becomes 3 for "0.5", and -4
  // becomes 0.
  edit->SetSelStart(99);
  EXPECT_EQ(edit->SelStart(), 3);
  edit->SetSelStart(-4);
  EXPECT_EQ(edit->SelStart(), 0);
  // Three characters but five bytes in UTF-8, so position 3 is the end of the text only when
  // characters are counted.
  edit->SetText("Вв1");
  edit->SetSelStart(3);
  EXPECT_EQ(edit->SelStart(), 3);
  edit->SetSelStart(2);
  edit->SetText("1");
  EXPECT_EQ(edit->SelStart(), 0) << "a new text puts the caret at the start";
}

// The event follows the state and not the mouse, so changes made by the program fire it too. A new
// box is unchecked, hence the first SetChecked(false) changes nothing and stays silent.
TEST_F(ToolkitTest, CheckBoxClickFiresOnEveryStateChangeOnly) {
  auto* box = new TCheckBox(form);
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  box->SetChecked(false);
  EXPECT_EQ(clicks, 0);
  box->SetChecked(true);
  box->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  box->SetState(TCheckBoxState::cbGrayed);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box->Checked());
  // Checked() is already false for a grayed box, yet this call must fire. The setter therefore has
  // to compare states; a comparison of Checked() values would miss the step from grayed to
  // unchecked.
  box->SetChecked(false);
  EXPECT_EQ(clicks, 3);
}

// A plain box alternates between two states. With grayed allowed the cycle is unchecked, grayed,
// checked, unchecked, and each of the three steps fires one click.
TEST_F(ToolkitTest, UserClicksCycleThroughTheStates) {
  auto* plain = new TCheckBox(form);
  plain->Toggle();
  EXPECT_EQ(plain->State(), TCheckBoxState::cbChecked);
  plain->Toggle();
  EXPECT_EQ(plain->State(), TCheckBoxState::cbUnchecked);

  auto* three = new TCheckBox(form);
  three->SetAllowGrayed(true);
  int clicks = 0;
  three->OnClick = [&](TObject*) { ++clicks; };
  three->Toggle();
  EXPECT_EQ(three->State(), TCheckBoxState::cbGrayed);
  three->Toggle();
  EXPECT_EQ(three->State(), TCheckBoxState::cbChecked);
  three->Toggle();
  EXPECT_EQ(three->State(), TCheckBoxState::cbUnchecked);
  EXPECT_EQ(clicks, 3);
}

// SetItemIndex is the program's way and stays silent, while UserSelect stands for the operator and
// runs OnChange. Handlers can thus set a list without being called again.
TEST_F(ToolkitTest, ComboSelectionByProgramRunsNothingByUserRunsChange) {
  auto* combo = new TComboBox(form);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->Items().Add("a");
  combo->Items().Add("b");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "b");
  EXPECT_EQ(changes, 0);
  // With two entries the valid indexes are 0 and 1, so 2 clears the selection instead of being
  // pulled back to the last entry.
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->ItemIndex(), -1) << "an index that names no entry leaves no selection";
  combo->SetItemIndex(-5);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->UserSelect(0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->Text(), "a");
  // Entry 0 was selected until now; without entries the selection has to fall back to -1.
  combo->Items().Clear();
  EXPECT_EQ(combo->ItemIndex(), -1);
}

// The handler deletes the button whose Click is still running. Click must not touch the button
// after the handler returns, and the running callable must outlive the button's OnClick member,
// since the loop reads its captures again after the delete.
TEST_F(ToolkitTest, AHandlerMayDestroyItsOwnSender) {
  auto* button = new TButton(form);
  int runs = 0;
  button->OnClick = [&](TObject*) {
    ++runs;
    while (form->ComponentCount() > 0) delete form->Components(0);
  };
  button->Click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(form->ComponentCount(), 0);
}

// Creation order gives a, b. Bringing a to the front moves it to index 1, so the last place among
// the siblings is the front.
TEST_F(ToolkitTest, BringToFrontPutsTheControlLastAmongItsSiblings) {
  auto* a = new TPanel(form);
  auto* b = new TGroupBox(form);
  a->SetParent(form);
  b->SetParent(form);
  EXPECT_EQ(form->Controls(1), b);
  a->BringToFront();
  EXPECT_EQ(form->Controls(1), a);
}

TEST_F(ToolkitTest, CloseRunsQueryThenCloseAndEndsTheApplication) {
  std::vector<std::string> order;
  // The handler leaves its bool argument untouched and the close goes on, so the query starts out
  // as allowed.
  form->OnCloseQuery = [&](TObject*, bool&) { order.push_back("query"); };
  form->OnClose = [&](TObject*, TCloseAction&) { order.push_back("close"); };
  form->Close();
  EXPECT_EQ((std::vector<std::string>{"query", "close"}), order);
  EXPECT_TRUE(app->Terminated());
}

// Two ways to stay open are tried: the query sets its flag to false, or the close handler throws.
// In the second case the exception does not leave Close(); it reaches the backend's list of shown
// exceptions.
TEST_F(ToolkitTest, ARefusedOrFailedCloseKeepsTheApplication) {
  bool allow = false;
  form->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
  form->Close();
  EXPECT_FALSE(app->Terminated());

  allow = true;
  form->OnClose = [&](TObject*, TCloseAction&) {
    throw EIniFileException("Unable to write to /x/Settings.ini");
  };
  form->Close();
  EXPECT_FALSE(app->Terminated());
  // Asserted and not just expected, because the next line reads element 0.
  ASSERT_EQ(headless->Exceptions.size(), 1u);
  EXPECT_EQ(headless->Exceptions[0], "Unable to write to /x/Settings.ini");
}

// A close asked from inside a handler (a run loop in a click handler): the query runs at once,
// the close event only when the handler has returned, as the handler may still use the controls.
TEST_F(ToolkitTest, CloseInsideAHandlerQueriesNowAndClosesWhenTheHandlerHasReturned) {
  std::vector<std::string> order;
  form->OnCloseQuery = [&](TObject*, bool&) { order.push_back("query"); };
  form->OnClose = [&](TObject*, TCloseAction&) { order.push_back("close"); };
  auto* button = new TButton(form);
  auto* inner = new TButton(form);
  inner->OnClick = [&](TObject*) { order.push_back("inner"); };
  button->OnClick = [&](TObject*) {
    // Returns to the handler with the query done and the close event still owed, so "after close"
    // lands between the two.
    form->Close();
    order.push_back("after close");
    inner->Click();  // a nested handler's end is not the outermost one
    form->Close();   // asked again: the query has already allowed it
    order.push_back("handler ends");
  };
  button->Click();
  EXPECT_EQ((std::vector<std::string>{"query", "after close", "inner", "handler ends", "close"}), order);
  EXPECT_TRUE(app->Terminated());
  // The owed close has been carried out, so the pending mark must be gone.
  EXPECT_FALSE(form->ClosePending());
}

// A close asked while a box is open waits for the box, then for the handler that showed it;
// the message processing of that handler may run the query, never the close event.
TEST_F(ToolkitTest, CloseDuringABoxWaitsForTheBoxAndTheHandler) {
  std::vector<std::string> order;
  form->OnCloseQuery = [&](TObject*, bool&) { order.push_back("query"); };
  form->OnClose = [&](TObject*, TCloseAction&) { order.push_back("close"); };
  // Called while the box is open, so both requests arrive before MessageBox has returned to the
  // click handler.
  headless->OnMessageBox = [&](const THeadlessBackend::Box&) {
    form->Close();
    form->Close();  // a second request (Ctrl+C twice) changes nothing
    order.push_back("box");
  };
  auto* button = new TButton(form);
  button->OnClick = [&](TObject*) {
    app->MessageBox("text", "caption", MB_OK);
    order.push_back("box returned");
    app->ProcessMessages();
    order.push_back("processed");
  };
  button->Click();
  // The two requests lead to one query, which runs in ProcessMessages after "box returned". The
  // close event comes last, once the click handler has ended.
  EXPECT_EQ((std::vector<std::string>{"box", "box returned", "query", "processed", "close"}), order);
  EXPECT_TRUE(app->Terminated());
}

// The operator's close that the close event refuses keeps the program; one asked from outside
// ends it, with the refusal on standard error and exit code 1.
TEST_F(ToolkitTest, ARefusedCloseOnARequestedEndStillEndsWithCode1) {
  form->Show();
  form->OnClose = [&](TObject*, TCloseAction&) {
    throw EIniFileException("Unable to write to /x/Settings.ini");
  };
  form->Close();
  EXPECT_FALSE(app->Terminated());
  // A close that was refused must not leave an exit code behind.
  EXPECT_EQ(app->ExitCode(), 0);
  EXPECT_EQ(headless->Exceptions.size(), 1u);

  // Capturing has to start before RequestEnd, or the message would go to the real standard error.
  testing::internal::CaptureStderr();
  app->RequestEnd();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to write to /x/Settings.ini\n");
  // Still 1 from the operator's close: the second refusal went to standard error and not to the
  // backend.
  EXPECT_EQ(headless->Exceptions.size(), 1u);
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(app->ExitCode(), 1);
}

// The status of that end is the program's to name: the toolkit only carries it.
TEST_F(ToolkitTest, ARefusedCloseOnARequestedEndEndsWithTheStatusTheProgramNamed) {
  form->Show();
  form->OnClose = [&](TObject*, TCloseAction&) {
    throw EIniFileException("Unable to write /x/Settings.ini");
  };
  // Set before the end is requested, so that 7 replaces the usual 1.
  app->SetEndRefusedExitCode(7);
  testing::internal::CaptureStderr();
  app->RequestEnd();
  // The text is of no interest here, but the call ends the capture; a later CaptureStderr in the
  // same program would fail while this one is open.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(app->ExitCode(), 7);
}

TEST_F(ToolkitTest, AnExceptionInCreationIsShownAndTheFormStillExists) {
  struct Failing : TForm {
    explicit Failing(TComponent* o) : TForm(o) {
      // Attached in the constructor because CreateForm runs OnCreate before it returns, too early
      // for a caller to set it. The exception is shown, and f still receives the form.
      OnCreate = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
    }
  };
  Failing* f = nullptr;
  app->CreateForm(f);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(headless->Exceptions.size(), 1u);
  EXPECT_EQ(headless->Exceptions[0], "'x' is not a valid integer value");
}

TEST_F(ToolkitTest, PublishedMethodsAreFoundByExactName) {
  int calls = 0;
  form->RegisterMethod("vDinamic_Edit_Change", [&](TObject*) { ++calls; });
  // An unknown name gives an empty callable, so the result is tested as a bool before it is
  // called. Names differ by case: the lower-case spelling below finds nothing.
  ASSERT_TRUE(static_cast<bool>(form->MethodAddress("vDinamic_Edit_Change")));
  EXPECT_FALSE(static_cast<bool>(form->MethodAddress("vdinamic_edit_change")));
  form->MethodAddress("vDinamic_Edit_Change")(form);
  EXPECT_EQ(calls, 1);
}

// The first box takes the scripted IDNO. With the script used up, a yes/no box answers IDYES and
// an OK box IDOK.
TEST_F(ToolkitTest, MessageBoxesAreRecordedAndAnsweredFromTheScript) {
  headless->Answers.push_back(IDNO);
  EXPECT_EQ(app->MessageBox("q?", "Cap", MB_YESNO | MB_ICONWARNING), IDNO);
  EXPECT_EQ(app->MessageBox("q?", "Cap", MB_YESNO | MB_ICONWARNING), IDYES);
  // The free function ends up in the same record as the application's method, as entry 2 of Boxes.
  EXPECT_EQ(MessageBoxA(nullptr, "plain", "Ошибка!", MB_OK | MB_ICONERROR), IDOK);
  ASSERT_EQ(headless->Boxes.size(), 3u);
  EXPECT_EQ(headless->Boxes[2].Text, "plain");
  EXPECT_EQ(headless->Boxes[2].Caption, "Ошибка!");
  EXPECT_EQ(headless->Boxes[2].Icon(), MB_ICONERROR);
  EXPECT_EQ(headless->Boxes[0].Buttons(), MB_YESNO);
}

// A disabled timer does not fire, hence the 0 from FireTimers. Once enabled it runs from Run, and
// its handler disables it again, which holds the count at 1. Run also shows the form, as nothing
// here calls Show.
TEST_F(ToolkitTest, OneShotTimerRunsFromTheLoopOnce) {
  auto* timer = new TTimer(form);
  timer->SetEnabled(false);
  timer->SetInterval(100);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) {
    timer->SetEnabled(false);
    ++ticks;
  };
  EXPECT_EQ(headless->FireTimers(), 0);
  timer->SetEnabled(true);
  app->Run();
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(form->Showing());
}

TEST_F(ToolkitTest, ScreenSizeComesFromTheBackend) {
  // Changed after the application was built, so Screen has to ask the backend and not keep a size
  // from the start.
  headless->screen = {1280, 720};
  EXPECT_EQ(Screen->Width(), 1280);
  EXPECT_EQ(Screen->Height(), 720);
}

// Needs no application, hence the plain TEST. A system colour has to be turned into a plain one
// before its value can be used as red, green and blue.
TEST(Colors, SystemColoursResolveToPlainOnes) {
  EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
  EXPECT_FALSE(IsSystemColor(ColorToRGB(clBtnFace)));
  EXPECT_EQ(GetGValue(clGreen), 128);
  EXPECT_EQ(GetRValue(clMaroon), 128);
}

}  // namespace
