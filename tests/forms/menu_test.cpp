// Menus of the toolkit: which clicks run, what the view is told, and the pop-up menu of a form
// answered from a test's script.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"

namespace {

// Both counters ignore which menu is meant, so they add up the calls for all menus of a test.
class CountingBackend : public THeadlessBackend {
 public:
  void MenuChanged(TMenu*) override { ++Changes; }
  void MenuDestroying(TMenu*) override { ++Destroyed; }
  int Changes = 0;
  int Destroyed = 0;
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The raw pointer is taken before the application gets ownership of the backend, so Backend
    // may be used only while App lives.
    auto backend = std::make_unique<CountingBackend>();
    Backend = backend.get();
    App = std::make_unique<TApplication>(std::move(backend));
  }
  // The locals of a test body are gone by now, so a menu declared there is destroyed while the
  // backend still exists.
  void TearDown() override { App.reset(); }

  CountingBackend* Backend = nullptr;
  std::unique_ptr<TApplication> App;
};

TEST_F(MenuTest, ClickRunsOnlyWhenTheItemAndItsParentsAreEnabledAndVisible) {
  TMainMenu menu;
  TMenuItem* file = menu.Items().Add(std::make_unique<TMenuItem>("Файл"));
  TMenuItem* save = file->Add(std::make_unique<TMenuItem>("Сохранить", "Ctrl+S"));
  int clicks = 0;
  save->OnClick = [&](TObject*) { ++clicks; };
  struct Case {
    bool FileEnabled, FileVisible, SaveEnabled, SaveVisible, Runs;
  };
  // The first row has all four flags set and runs; each other row clears exactly one of them, so
  // each flag alone is shown to block the click.
  const Case cases[] = {
      {true, true, true, true, true},   {true, true, false, true, false}, {false, true, true, true, false},
      {true, false, true, true, false}, {true, true, true, false, false},
  };
  for (const Case& c : cases) {
    file->SetEnabled(c.FileEnabled);
    file->SetVisible(c.FileVisible);
    save->SetEnabled(c.SaveEnabled);
    save->SetVisible(c.SaveVisible);
    // The count runs on through the rows, so each row is judged by its difference.
    const int before = clicks;
    EXPECT_EQ(save->Click(), c.Runs);
    EXPECT_EQ(clicks - before, c.Runs ? 1 : 0);
  }
  EXPECT_EQ(menu.Find(""), nullptr);
}

TEST_F(MenuTest, EveryShownChangeIsToldOnceAndAnAddChangesTheShape) {
  auto menu = std::make_unique<TMainMenu>();
  TMenuItem* item = menu->Items().Add(std::make_unique<TMenuItem>("Вид"));
  EXPECT_EQ(Backend->Changes, 1);
  EXPECT_EQ(menu->ShapeCount(), 1u);
  item->SetEnabled(false);
  item->SetEnabled(false);  // no change
  item->SetCaption("Вид");  // no change
  item->SetCaption("Справка");
  item->SetShortCut("Ctrl+H");
  // Four in all: the add, the first SetEnabled(false), the new caption and the shortcut; the two
  // repeated values add nothing.
  EXPECT_EQ(Backend->Changes, 4);
  EXPECT_EQ(menu->ShapeCount(), 1u);
  item->Add(std::make_unique<TMenuItem>("О программе"));
  EXPECT_EQ(menu->ShapeCount(), 2u);
  // An item added under an item added earlier belongs to the same menu.
  item->Items(0)->SetEnabled(false);
  // Two more than before: the add of the child and the change to that child.
  EXPECT_EQ(Backend->Changes, 6);
  menu.reset();
  EXPECT_EQ(Backend->Destroyed, 1);
}

TEST_F(MenuTest, PopupOverAControlShowsItsVisibleItemsAndClicksTheOneChosen) {
  TForm* form = nullptr;
  App->CreateForm(form);
  auto* label = new TLabel(form);
  label->SetName("Label_Inputs_Channel5");
  TPopupMenu popup;
  TMenuItem* plot = popup.Items().Add(std::make_unique<TMenuItem>("График"));
  TMenuItem* hidden = popup.Items().Add(std::make_unique<TMenuItem>("Скрытый"));
  hidden->SetVisible(false);
  TControl* asked_over = nullptr;
  // This runs before the shown captions are recorded, so the new caption is the one that the
  // backend lists and that the scripted answer must match.
  popup.OnPopup = [&](TObject*) {
    asked_over = popup.PopupComponent;
    plot->SetCaption("График " + popup.PopupComponent->Name());
  };
  std::string chosen;
  plot->OnClick = [&](TObject*) { chosen = plot->Caption(); };

  EXPECT_FALSE(form->ContextPopup(label));  // no pop-up menu on the form yet
  EXPECT_TRUE(Backend->Popups.empty());
  form->SetPopupMenu(&popup);
  Backend->PopupAnswers = {"График Label_Inputs_Channel5"};
  EXPECT_TRUE(form->ContextPopup(label));
  EXPECT_EQ(asked_over, label);
  ASSERT_EQ(Backend->Popups.size(), 1u);
  EXPECT_EQ(Backend->Popups[0], std::vector<std::string>{"График Label_Inputs_Channel5"});
  EXPECT_EQ(chosen, "График Label_Inputs_Channel5");
  // The control is known only while the pop-up is open, so a handler that needs it later must keep
  // its own copy of the pointer, as asked_over does.
  EXPECT_EQ(popup.PopupComponent, nullptr);
  // Dismissed: nothing runs. A menu with nothing visible is not shown.
  chosen.clear();
  form->ContextPopup(label);
  EXPECT_TRUE(chosen.empty());
  plot->SetVisible(false);
  EXPECT_FALSE(form->ContextPopup(label));
  // The dismissed pop-up was the second one shown; the call with no visible item added none.
  EXPECT_EQ(Backend->Popups.size(), 2u);
  // The form belongs to the application and outlives the local popup, so the link is cut before
  // popup goes out of scope.
  form->SetPopupMenu(nullptr);
}

TEST_F(MenuTest, DialogsAreRecordedAndAnsweredInOrder) {
  // A string accepts the dialog with that text; nullopt cancels it, which returns false and leaves
  // the caller's value as it was.
  Backend->DialogAnswers = {std::string("/tmp/a.csv"), std::nullopt};
  std::string path = "/home/run.csv";
  EXPECT_TRUE(App->SaveFileDialog("Сохранить", "CSV (*.csv)", path));
  EXPECT_EQ(path, "/tmp/a.csv");
  std::string value = "0";
  EXPECT_FALSE(App->InputQuery("Канал", "Номер:", value));
  EXPECT_EQ(value, "0");
  // With no answers left the proposed text is taken.
  EXPECT_TRUE(App->InputQuery("Канал", "Номер:", value));
  EXPECT_EQ(value, "0");
  ASSERT_EQ(Backend->Dialogs.size(), 3u);
  EXPECT_EQ(Backend->Dialogs[0].Caption, "Сохранить");
  EXPECT_EQ(Backend->Dialogs[0].Prompt, "CSV (*.csv)");
  // The record keeps the text as proposed, although path itself now holds the answer.
  EXPECT_EQ(Backend->Dialogs[0].Proposed, "/home/run.csv");
  EXPECT_EQ(Backend->Dialogs[1].Prompt, "Номер:");
}

}  // namespace
