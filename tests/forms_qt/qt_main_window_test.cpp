// The real main window on the Qt backend: its look, and a close in the middle of a run.
#include <QAbstractButton>
#include <QGroupBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "board/driver_calls.h"
#include "measure/store/measurement_store.h"
#include "platform/driver/scenario.h"
#include "platform/driver/simulated_board.h"
#include "platform/forms/forms.h"
#include "platform/forms_qt/form_window.h"
#include "platform/forms_qt/qt_backend.h"
#include "platform/os/beep.h"
#include "qt_form_fixture.h"
#include "support/app_fixture.h"
#include "records/run_record.h"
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
    // The form's area, below the menu bar.
    auto* window = static_cast<TFormWindow*>(Backend->WidgetOf(Form));
    image = window->grab(window->ClientArea()->geometry()).toImage();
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

TEST_F(QtMainWindow, MenuBarSitsAboveTheFormWhoseControlsKeepTheirPlaces) {
  CreateMainForm();
  QTimer::singleShot(300, [&] { App->Terminate(); });
  ASSERT_TRUE(RunWithDeadline(10000));
  auto* window = static_cast<TFormWindow*>(Backend->WidgetOf(Form));
  ASSERT_NE(window, nullptr);
  QMenuBar* bar = window->MenuBar();
  ASSERT_NE(bar, nullptr);
  const int menu_height = window->MenuHeight();
  EXPECT_GT(menu_height, 10);
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 1280, menu_height));
  EXPECT_EQ(window->ClientArea()->geometry(), QRect(0, menu_height, 1280, 562));
  EXPECT_EQ(window->size(), QSize(1280, 562 + menu_height));
  // With the frame the window still fits a 1280 x 720 screen's height.
  EXPECT_LE(Form->Height() + menu_height, 720);
  QWidget* panel = Backend->WidgetOf(Form->GroupBox_Settings);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), window->ClientArea());
  EXPECT_EQ(panel->geometry(), QRect(1031, 0, 241, 553));

  const QList<QAction*> menus = bar->actions();
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(menus[0]->text(), QString::fromUtf8("Файл"));
  EXPECT_EQ(menus[1]->text(), QString::fromUtf8("Вид"));
  EXPECT_EQ(menus[2]->text(), QString::fromUtf8("Справка"));
  const QList<QAction*> file = menus[0]->menu()->actions();
  ASSERT_EQ(file.size(), 4);
  EXPECT_EQ(file[0]->text(), QString::fromUtf8("Сохранить данные прогона…"));
  EXPECT_EQ(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(file[1]->text(), QString::fromUtf8("Отчет о проверке…"));
  EXPECT_EQ(file[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  EXPECT_TRUE(file[2]->isSeparator());
  EXPECT_EQ(file[3]->text(), QString::fromUtf8("Выход"));
  // Before any run the record items are greyed; "Выход" is not.
  EXPECT_FALSE(file[0]->isEnabled());
  EXPECT_FALSE(file[1]->isEnabled());
  EXPECT_TRUE(file[3]->isEnabled());
  EXPECT_FALSE(menus[1]->menu()->actions()[0]->isEnabled());
  EXPECT_TRUE(menus[2]->menu()->actions()[0]->isEnabled());

  // A run's end enables them in place: the bar and its actions stay, so an open menu stays open.
  RunRecord.RunStored = true;
  Form->vRecords_Menu_Enable();
  Backend->SyncNow();
  EXPECT_EQ(window->MenuBar(), bar);
  EXPECT_TRUE(file[0]->isEnabled());
  EXPECT_TRUE(file[1]->isEnabled());

  // A right click on a channel's cell offers that channel's plot.
  QStringList offered;
  QTimer::singleShot(50, [&] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : popup->actions()) offered << action->text() + (action->isEnabled() ? "" : " (greyed)");
      popup->close();
    }
  });
  QWidget* cell = Backend->WidgetOf(tcGet_Component_By_Name("Label_Deltas_Channel7"));
  ASSERT_NE(cell, nullptr);
  QContextMenuEvent right_click(QContextMenuEvent::Mouse, QPoint(5, 5), cell->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(cell, &right_click);
  EXPECT_EQ(offered, QStringList{QString::fromUtf8("График канала 7")});
  // Outside the channel rows an edit still offers its own menu.
  offered.clear();
  QWidget* edit = Backend->WidgetOf(Form->Edit_Settings_Tolerance_Deltas);
  QContextMenuEvent edit_click(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(edit, &edit_click);
  // The edit's own menu opens without waiting.
  if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    for (QAction* action : popup->actions()) offered << action->text();
    popup->close();
  }
  EXPECT_GT(offered.size(), 1);
  EXPECT_FALSE(offered.join("|").contains(QString::fromUtf8("График")));
  RunRecord = RunRecordData{};

  // "Выход" closes the window by its close path: the settings are saved.
  file[3]->trigger();
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(sSettings_Path()));
}
