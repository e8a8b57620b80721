// The real main window on the Qt backend: its look, and a close in the middle of a run.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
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
      if (!box || !box->isVisible()) return;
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

// A screen reader works the settings panel: each action does what the operator's own does.
TEST_F(QtMainWindow, ScreenReaderActionsReachTheProgram) {
  CreateMainForm();
  auto widget_of = [&](const char* name) { return Backend->WidgetOf(tcGet_Component_By_Name(name)); };
  auto action = [](QWidget* widget, const QString& name) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && iface->actionInterface()) iface->actionInterface()->doAction(name);
  };
  bool checked_shown = false;
  int stop_boxes_enabled = -1;
  int stop_widgets_enabled = -1;
  std::string frequency;
  QString frequency_shown;
  int frequency_caret = -1;
  std::string gain_caption;
  QTimer::singleShot(400, [&] {
    auto* background = qobject_cast<QCheckBox*>(widget_of("CheckBox_Settings_BackGround"));
    auto* rate = qobject_cast<QLineEdit*>(widget_of("Edit_Settings_Board_Frequency"));
    auto* gain = qobject_cast<QComboBox*>(widget_of("ComboBox_Settings_Board_Gain"));
    if (background && rate && gain) {
      action(background, QAccessibleActionInterface::toggleAction());
      Backend->SyncNow();
      checked_shown = background->isChecked();
      stop_boxes_enabled = stop_widgets_enabled = 0;
      for (int n = 0; n < 32; ++n) {
        const std::string name = "CheckBox_Stop_Channel" + std::to_string(n);
        stop_boxes_enabled += static_cast<TControl*>(tcGet_Component_By_Name(name))->Enabled();
        stop_widgets_enabled += Backend->WidgetOf(tcGet_Component_By_Name(name))->isEnabled();
      }

      QAccessible::queryAccessibleInterface(rate)->setText(QAccessible::Value, "12x");
      frequency = Form->Edit_Settings_Board_Frequency->Text();
      frequency_shown = rate->text();
      frequency_caret = rate->cursorPosition();

      action(gain, QAccessibleActionInterface::pressAction());
      QTest::keyClick(gain->view(), Qt::Key_Down);
      QTest::keyClick(gain->view(), Qt::Key_Return);
      gain_caption = static_cast<TLabel*>(tcGet_Component_By_Name("Label_Gains_Channel0"))->Caption();
    }
    Backend->WidgetOf(Form)->close();
  });
  ASSERT_TRUE(RunWithDeadline(20000));
  EXPECT_TRUE(MeasurementStore.BackgroundMode);
  EXPECT_TRUE(checked_shown);
  EXPECT_EQ(stop_boxes_enabled, 0);
  EXPECT_EQ(stop_widgets_enabled, 0);
  // The refused text is undone: the last accepted rate, the caret one place back from the end.
  EXPECT_EQ(frequency, "100000");
  EXPECT_EQ(frequency_shown, "100000");
  EXPECT_EQ(frequency_caret, 2);
  EXPECT_EQ(gain_caption, "0-5В");
  EXPECT_EQ(MeasurementStore.GainCodes[0], 17);
  std::ifstream saved(sSettings_Path());
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("CheckBox_Settings_BackGround=1"), std::string::npos) << text.str();
  EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? std::string() : Boxes.front());
}
