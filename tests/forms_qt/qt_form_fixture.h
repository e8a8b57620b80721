// A fresh application on the Qt backend with one empty form of client size 400 x 300.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/forms/forms.h"
#include "platform/forms_qt/qt_backend.h"

// Runs the application's loop; a stuck loop is ended after `ms` and reported as false.
inline bool bRun_With_Deadline(TApplication& app, int ms) {
  bool stuck = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    stuck = true;
    app.Terminate();
    QCoreApplication::exit(0);
  });
  deadline.start(ms);
  app.Run();
  return !stuck;
}

// An application object on a Qt backend over the tests' one QApplication.
inline void vQt_Test_Application_Create(std::unique_ptr<TApplication>& app, TQtBackend*& backend,
                                        const char* title) {
  static int argc = 1;
  static char arg0[] = "test_forms_qt";
  static char* argv[] = {arg0, nullptr};
  std::unique_ptr<TFormsBackend> made = CreateQtBackend(argc, argv);
  ASSERT_NE(made, nullptr);
  backend = static_cast<TQtBackend*>(made.get());
  app = std::make_unique<TApplication>(std::move(made));
  app->SetTitle(title);
}

class QtFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(vQt_Test_Application_Create(App, Backend, "Кивмар тест"));
    App->CreateForm(Form);
    Form->SetCaption("Окно теста");
    Form->SetClientSize(400, 300);
  }

  void TearDown() override { App.reset(); }

  template <class T>
  T* Add(TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new T(Form);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
  }

  // The widget of a control, after every pending change was pushed.
  template <class W = QWidget>
  W* WidgetOf(TComponent* component) {
    Backend->SyncNow();
    return qobject_cast<W*>(Backend->WidgetOf(component));
  }

  QWidget* ShowForm() {
    Form->Show();
    QWidget* window = WidgetOf(Form);
    if (window) {
      window->activateWindow();
      QApplication::processEvents();
    }
    return window;
  }

  bool RunWithDeadline(int ms = 5000) { return bRun_With_Deadline(*App, ms); }

  std::unique_ptr<TApplication> App;
  TQtBackend* Backend = nullptr;
  TForm* Form = nullptr;
};
