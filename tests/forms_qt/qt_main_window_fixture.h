// The program's main window on the Qt backend with the simulated board, its settings in a folder
// of the test's; any box that comes up is noted and answered with its first button unless the
// test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "board/driver_calls.h"
#include "platform/driver/simulated/scenario.h"
#include "platform/forms/forms.h"
#include "platform/forms_qt/qt_backend.h"
#include "platform/os/beep.h"
#include "qt_form_fixture.h"
#include "store/measurement_store.h"
#include "support/app_fixture.h"
#include "support/simulated_board_install.h"
#include "util/main_window_controls.h"

class QtMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    SetDecimalSeparator('.');
    SetBeepHandler([this](unsigned, unsigned) { ++Beeps; });
    SetProcessServices(&processes_);
    SetDisplayModes(&displays_);
    InstallSimulatedBoard(DefaultSimScenario());
    vSettings_Set_Folder(folder_.path().toStdString());
    std::memset(&MeasurementStore, 0, sizeof MeasurementStore);
    vBoard_Globals_Reset();
    ASSERT_NO_FATAL_FAILURE(vQt_Test_Application_Create(App, Backend, "Кивмар PCI-1713x"));
    // Any box that comes up is noted and answered with its first button.
    boxes_.setInterval(5);
    QObject::connect(&boxes_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!AnswerBoxes || !box || !box->isVisible()) return;
      Boxes.push_back(box->text().toStdString());
      box->buttons().front()->click();
    });
    boxes_.start();
  }

  void TearDown() override {
    boxes_.stop();
    App.reset();
    Form_Main = nullptr;
    SetBeepHandler({});
    SetProcessServices(nullptr);
    SetDisplayModes(nullptr);
    vSettings_Set_Folder("");
  }

  void CreateMainForm() {
    App->CreateForm(Form);
    Form_Main = Form;
  }

  bool RunWithDeadline(int ms) { return bRun_With_Deadline(*App, ms); }

  std::unique_ptr<TApplication> App;
  TQtBackend* Backend = nullptr;
  TForm_Main* Form = nullptr;
  std::vector<std::string> Boxes;
  int Beeps = 0;
  bool AnswerBoxes = true;  // the fixture answers every box with its first button

 private:
  QTemporaryDir folder_;
  FakeProcessServices processes_;
  FakeDisplayModes displays_;
  QTimer boxes_;
};
