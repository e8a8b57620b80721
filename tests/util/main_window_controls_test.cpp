/*
 * Checks lookup of main-window components by name, including when a failed lookup shows a message.
 * Each test gets its own application on a headless backend and publishes its form through the
 * global Form_Main, which the lookups read. Tests add named controls, then compare the returned
 * pointers and the message boxes the backend recorded.
 */
#include "util/main_window_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/headless_backend.h"

namespace {

class ComponentLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>();
    // Taken before the move, which leaves backend empty.
    headless = backend.get();
    app = std::make_unique<TApplication>(std::move(backend));
    app->CreateForm(form);
    Form_Main = form;
  }
  void TearDown() override {
    // Cleared before the application goes, so the global never outlasts it.
    Form_Main = nullptr;
    app.reset();
  }

  template <class T>
  T* Add(const std::string& name) {
    T* control = new T(form);
    control->SetName(name);
    return control;
  }

  THeadlessBackend* headless = nullptr;
  std::unique_ptr<TApplication> app;
  TForm* form = nullptr;
};

TEST_F(ComponentLookupTest, FindsTheFirstComponentOfExactlyThatName) {
  auto* label = Add<TLabel>("Label_Inputs_Channel1");
  auto* edit = Add<TEdit>("Edit_Accounts_Channel1");
  Add<TLabel>("Label_Inputs_Channel10");
  EXPECT_EQ(tcGet_Component_By_Name("Label_Inputs_Channel1"), label);
  EXPECT_EQ(tcGet_Component_By_Name("Edit_Accounts_Channel1"), edit);
  EXPECT_EQ(tcGet_Control<TEdit>("Edit_Accounts_Channel1"), edit);
  EXPECT_TRUE(headless->Boxes.empty());
}

TEST_F(ComponentLookupTest, MissingNameIsReportedOncePerCall) {
  Add<TLabel>("Label_Inputs_Channel1");
  // Near misses of the label: other case, an extra zero, a missing last digit, and no name.
  const char* missing[] = {"label_inputs_channel1", "Label_Inputs_Channel01", "Label_Inputs_Channel", ""};
  for (const char* name : missing) {
    // Without this the second pass would count 2 boxes.
    headless->Boxes.clear();
    EXPECT_EQ(tcGet_Component_By_Name(name), nullptr) << name;
    ASSERT_EQ(headless->Boxes.size(), 1u) << name;
    EXPECT_EQ(headless->Boxes[0].Text,
              std::string("Элемент интерфейса ") + name + " не найден в Components[].");
    EXPECT_EQ(headless->Boxes[0].Caption, "Ошибка!");
    EXPECT_EQ(headless->Boxes[0].Icon(), MB_ICONERROR);
    EXPECT_EQ(headless->Boxes[0].Buttons(), MB_OK);
  }
}

TEST_F(ComponentLookupTest, TypedLookupOfAnotherKindGivesNoneWithoutMessage) {
  Add<TLabel>("Label_Inputs_Channel1");
  // The name is found, so no box appears; the dynamic_cast then yields null.
  EXPECT_EQ(tcGet_Control<TEdit>("Label_Inputs_Channel1"), nullptr);
  EXPECT_TRUE(headless->Boxes.empty());
}

TEST_F(ComponentLookupTest, SilentWithoutComponentsOrWithoutWindow) {
  EXPECT_EQ(tcGet_Component_By_Name("Label_Inputs_Channel1"), nullptr);
  Add<TLabel>("Label_Inputs_Channel1");
  // A component now exists, so only the null window keeps the lookup silent.
  Form_Main = nullptr;
  EXPECT_EQ(tcGet_Component_By_Name("Label_Inputs_Channel1"), nullptr);
  EXPECT_TRUE(headless->Boxes.empty());
}

}  // namespace
