// The indexed and the kept lookups of controls by name against a walk through the window's
// component list, while components come, go and are renamed, and the main window changes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/forms/headless_backend.h"
#include "util/main_window_controls.h"

namespace {

// What the lookup must answer: the first component in list order with exactly that name.
TComponent* FirstInList(TForm* form, const std::string& name) {
  for (int i = 0; i < form->ComponentCount(); ++i) {
    if (form->Components(i)->Name() == name) return form->Components(i);
  }
  return nullptr;
}

// Every component that some owner still holds, grandchildren included.
void Collect(TComponent* owner, std::vector<TComponent*>& all) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    all.push_back(owner->Components(i));
    Collect(owner->Components(i), all);
  }
}

class ComponentIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>();
    headless = backend.get();
    app = std::make_unique<TApplication>(std::move(backend));
    app->CreateForm(forms[0]);
    app->CreateForm(forms[1]);
    Form_Main = forms[0];
  }
  void TearDown() override {
    Form_Main = nullptr;
    app.reset();
  }

  THeadlessBackend* headless = nullptr;
  std::unique_ptr<TApplication> app;
  TForm* forms[2] = {nullptr, nullptr};
};

TEST_F(ComponentIndexTest, AnswersAsTheListWalkDoesWhileTheListChanges) {
  std::mt19937 random(1713);
  // Few names, so many components share one; the empty name is a name too.
  const std::vector<std::string> names = {"",
                                          "Label_Inputs_Channel1",
                                          "Label_Inputs_Channel10",
                                          "Label_Inputs_Channel11",
                                          "Edit_Accounts_Channel1",
                                          "CheckBox_Stop_Channel3",
                                          "Label_Settings_ReadCounter",
                                          "Кнопка"};
  const std::vector<std::string> missing = {"label_inputs_channel1", "Label_Inputs_Channel", "Nothing"};
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  auto any_of = [&](std::vector<TComponent*>& all) {
    return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)];
  };
  std::uniform_int_distribution<int> action(0, 99);
  int lookups = 0, found = 0, reported = 0;
  // Kept lookups of every name, typed as labels: they must answer as the typed lookup would.
  std::vector<TKept_Control<TLabel>> kept;
  for (const std::vector<std::string>* list : {&names, &missing})
    for (const std::string& name : *list) kept.emplace_back(name.c_str());
  auto kept_of = [&](const std::string& name) -> TKept_Control<TLabel>& {
    size_t i = 0;
    for (const std::vector<std::string>* list : {&names, &missing})
      for (const std::string& n : *list) {
        if (n == name) return kept[i];
        ++i;
      }
    return kept.front();
  };

  for (int step = 0; step < 20000; ++step) {
    TForm* form = Form_Main;
    std::vector<TComponent*> all;
    Collect(form, all);
    const int a = action(random);
    if (a < 12 || all.empty()) {  // a new control on the window
      (new TLabel(form))->SetName(pick(names));
    } else if (a < 15) {  // one owned by another control: not in the window's own list
      (new TLabel(any_of(all)))->SetName(pick(names));
    } else if (a < 25) {
      any_of(all)->SetName(pick(names));
    } else if (a < 32) {  // released, with whatever it owns
      delete any_of(all);
    } else if (a < 33) {
      Form_Main = forms[Form_Main == forms[0] ? 1 : 0];
    } else if (a < 34) {  // every control released: lookups go silent
      while (form->ComponentCount() > 0) delete form->Components(form->ComponentCount() - 1);
    } else {
      const std::string name = action(random) < 80 ? pick(names) : pick(missing);
      const TComponent* expected = FirstInList(form, name);
      const bool report = expected == nullptr && form->ComponentCount() > 0;
      const size_t boxes = headless->Boxes.size();
      if (action(random) < 50) {
        ASSERT_EQ(tcGet_Component_By_Name(name), expected) << "step " << step << " name " << name;
      } else {
        ASSERT_EQ(kept_of(name).Get(), dynamic_cast<const TLabel*>(expected))
            << "step " << step << " name " << name;
      }
      ASSERT_EQ(headless->Boxes.size(), boxes + (report ? 1 : 0)) << "step " << step << " name " << name;
      if (report) {
        EXPECT_EQ(headless->Boxes.back().Text, "Элемент интерфейса " + name + " не найден в Components[].");
      }
      ++lookups;
      found += expected != nullptr;
      reported += report;
    }
  }
  // The walk went through both answers many times.
  EXPECT_GT(found, lookups / 4);
  EXPECT_GT(reported, lookups / 20);
}

TEST_F(ComponentIndexTest, RenamingTheFirstHolderHandsTheNameToTheNext) {
  auto* first = new TLabel(forms[0]);
  auto* second = new TEdit(forms[0]);
  first->SetName("Label_Inputs_Channel1");
  second->SetName("Label_Inputs_Channel1");
  EXPECT_EQ(tcGet_Component_By_Name("Label_Inputs_Channel1"), first);
  first->SetName("Label_Inputs_Channel2");
  EXPECT_EQ(tcGet_Component_By_Name("Label_Inputs_Channel1"), second);
  EXPECT_EQ(tcGet_Component_By_Name("Label_Inputs_Channel2"), first);
  delete second;
  EXPECT_EQ(tcGet_Component_By_Name("Label_Inputs_Channel1"), nullptr);
  EXPECT_EQ(headless->Boxes.size(), 1u);
}

}  // namespace
