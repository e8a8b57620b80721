// The real main window on the Qt backend: its look, and a close in the middle of a run.
#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "board/driver_calls.h"
#include "measure/store/measurement_store.h"
#include "platform/driver/scenario.h"
#include "platform/driver/simulated_board.h"
#include "platform/forms/forms.h"
#include "platform/forms_qt/qt_backend.h"
#include "platform/os/beep.h"
#include "qt_form_fixture.h"
#include "support/app_fixture.h"
#include "util/form_main.h"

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
    static int argc = 1;
    static char arg0[] = "test_forms_qt";
    static char* argv[] = {arg0, nullptr};
    std::unique_ptr<TFormsBackend> backend = CreateQtBackend(argc, argv);
    ASSERT_NE(backend, nullptr);
    Backend = static_cast<TQtBackend*>(backend.get());
    App = std::make_unique<TApplication>(std::move(backend));
    App->SetTitle("Кивмар PCI-1713x");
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

TEST_F(QtMainWindow, LooksAsLaidOut) {
  CreateMainForm();
  ASSERT_EQ(Form->Width(), 1288);
  ASSERT_EQ(Form->Height(), 593);
  QImage image;
  QTimer::singleShot(400, [&] {
    image = Backend->WidgetOf(Form)->grab().toImage();
    App->Terminate();
  });
  ASSERT_TRUE(RunWithDeadline(10000));
  ASSERT_EQ(image.size(), QSize(1280, 562));

  // A separator crosses the first columns between rows 0 and 1, in front of them.
  EXPECT_EQ(image.pixelColor(60, 39), QColor(0, 128, 0));
  EXPECT_EQ(image.pixelColor(600, 39), QColor(0, 128, 0));
  // The progress box is light green: settings panel at 1031, box at 8, 312 inside it.
  EXPECT_EQ(image.pixelColor(1031 + 8 + 220, 312 + 54), QColor(192, 220, 192));
  EXPECT_EQ(image.pixelColor(4, 300), QColor(240, 240, 240));  // the window's button face
  auto* column = qobject_cast<QGroupBox*>(Backend->WidgetOf(tcGet_Component_By_Name("GroupBox_Channels")));
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->title(), QString::fromUtf8("Каналы"));
  EXPECT_TRUE(column->font().underline());
  EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? std::string() : Boxes.front());
}

TEST_F(QtMainWindow, CloseDuringARunStopsItSavesAndReleasesEveryWidget) {
  CreateMainForm();
  bool active_at_close = false;
  QTimer operator_hand;
  operator_hand.setInterval(5);
  int step = 0;
  QObject::connect(&operator_hand, &QTimer::timeout, [&] {
    if (step == 0 && Form->Button_Settings_Start_Stop && Form->Button_Settings_Start_Stop->Enabled() &&
        !Boxes.size() && Form->ActiveControl() == Form->Button_Settings_Start_Stop) {
      step = 1;
      // The run goes on inside the click; click from elsewhere so this timer keeps ticking.
      QTimer::singleShot(0, [&] {
        QTest::mouseClick(qobject_cast<QPushButton*>(Backend->WidgetOf(Form->Button_Settings_Start_Stop)),
                          Qt::LeftButton);
      });
    } else if (step == 1 && MeasurementStore.RunActive && MeasurementStore.ReadIndex > 20) {
      step = 2;
      active_at_close = true;
      Backend->WidgetOf(Form)->close();
    }
  });
  operator_hand.start();
  ASSERT_TRUE(RunWithDeadline(60000));
  EXPECT_EQ(step, 2);
  EXPECT_TRUE(active_at_close);
  EXPECT_FALSE(MeasurementStore.RunActive);
  EXPECT_LT(MeasurementStore.ReadIndex, 31999);
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(sSettings_Path()));
}

// СТОП at a rate the board cannot keep, then SIGTERM while the notice about the lowered rate is
// open: the box is answered, the stop puts the requested rate back, and only then does the close
// save and release the controls (ASan sees any use of a released one).
TEST_F(QtMainWindow, TerminationDuringTheRateNoticeSavesTheRequestedRateAndEnds) {
  SimScenario slow = DefaultSimScenario();
  slow.Devices[0].ScanMicroseconds = 100;
  InstallSimulatedBoard(slow);
  CreateMainForm();
  AnswerBoxes = false;
  QTimer operator_hand;
  operator_hand.setInterval(5);
  int step = 0;
  std::string notice;
  QObject::connect(&operator_hand, &QTimer::timeout, [&] {
    if (step == 0 && Form->Button_Settings_Start_Stop && Form->ActiveControl() == Form->Button_Settings_Start_Stop) {
      step = 1;
      QTimer::singleShot(0, [&] {
        QTest::mouseClick(qobject_cast<QPushButton*>(Backend->WidgetOf(Form->Button_Settings_Start_Stop)),
                          Qt::LeftButton);
      });
    } else if (step == 1 && MeasurementStore.RunActive && MeasurementStore.ReadIndex > 20) {
      step = 2;
      QTimer::singleShot(0, [&] {
        QTest::mouseClick(qobject_cast<QPushButton*>(Backend->WidgetOf(Form->Button_Settings_Start_Stop)),
                          Qt::LeftButton);
      });
    } else if (step == 2) {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      notice = box->windowTitle().toStdString();
      step = 3;
      raise(SIGTERM);
    } else if (step == 3) {
      // The operator presses OK, should the box still be there.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->buttons().front()->click();
    }
  });
  operator_hand.start();
  ASSERT_TRUE(RunWithDeadline(60000));
  EXPECT_EQ(step, 3);
  EXPECT_EQ(notice, "Уведомление");
  EXPECT_TRUE(App->Terminated());
  EXPECT_EQ(App->ExitCode(), 0);
  EXPECT_EQ(Form->ComponentCount(), 0);
  std::ifstream in(sSettings_Path());
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_NE(saved.str().find("Edit_Settings_Board_Frequency=100000\n"), std::string::npos) << saved.str();
}
