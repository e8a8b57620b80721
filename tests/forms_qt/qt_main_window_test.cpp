// The real main window on the Qt backend: its look, the room of every caption, and a close in
// the middle of a run.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "board/driver_calls.h"
#include "platform/driver/simulated/scenario.h"
#include "platform/driver/simulated/simulated_board.h"
#include "platform/forms/forms.h"
#include "platform/forms_qt/form_window.h"
#include "platform/forms_qt/qt_backend.h"
#include "platform/os/beep.h"
#include "qt_form_fixture.h"
#include "qt_main_window_fixture.h"
#include "records/run_record.h"
#include "store/measurement_store.h"
#include "support/app_fixture.h"
#include "support/simulated_board_install.h"
#include "util/main_window_controls.h"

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

namespace {

// The room a control gives its caption and the size its caption takes there, in the font and
// style the widget draws it with; an empty caption or a widget without one gives nothing.
struct TCaptionRoom {
  QString Text;
  QSize Used, Room;
};

std::optional<TCaptionRoom> CaptionRoomOf(QWidget* widget) {
  const QFontMetrics metrics(widget->font());
  QStyle* style = widget->style();
  TCaptionRoom r;
  if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    // Drawn 8 pixels in from the left; on the right the sunken frame's two lines and as much air.
    r.Text = box->title();
    r.Used = QSize(8 + metrics.horizontalAdvance(r.Text) + 2 + 2, metrics.height());
    r.Room = box->size();
  } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    // Beside the indicator and the spacing after it.
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = r.Text = check->text();
    r.Used = QSize(metrics.horizontalAdvance(r.Text), metrics.height());
    r.Room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, check).size();
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    // The text with the button's margins and frame, as the style sizes a button; only the width
    // counts, as the window's 17-pixel buttons are lower than any the style would size.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = r.Text = button->text();
    const QSize text = metrics.size(Qt::TextShowMnemonic, r.Text);
    r.Used = QSize(style->sizeFromContents(QStyle::CT_PushButton, &option, text, button).width(), 0);
    r.Room = button->size();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    r.Text = label->text();
    const QRect room = label->contentsRect();
    const int flags =
        static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
    // Each line as laid out there takes the font's height, from the top of its ascent to the
    // bottom of its descent.
    const QRect laid = metrics.boundingRect(QRect(QPoint(0, 0), room.size()), flags, r.Text);
    const int line =
        metrics.boundingRect(QRect(QPoint(0, 0), room.size()), Qt::TextSingleLine, r.Text).height();
    r.Used = QSize(label->wordWrap() ? laid.width() : metrics.horizontalAdvance(r.Text),
                   laid.height() / std::max(1, line) * metrics.height());
    r.Room = room.size();
  } else {
    return std::nullopt;
  }
  if (r.Text.isEmpty()) return std::nullopt;
  return r;
}

}  // namespace

TEST_F(QtMainWindow, EveryCaptionFitsItsControl) {
  CreateMainForm();
  std::vector<std::string> measured, misfits;
  QTimer::singleShot(400, [&] {
    Backend->SyncNow();
    for (int i = 0; i < Form->ComponentCount(); ++i) {
      TComponent* component = Form->Components(i);
      QWidget* widget = Backend->WidgetOf(component);
      if (!widget || !widget->isVisibleTo(widget->window())) continue;
      const std::optional<TCaptionRoom> r = CaptionRoomOf(widget);
      if (!r) continue;
      // The offset placeholder is wider than its cell by the grid's own definition.
      if (component->Name().rfind("Label_Offset_Accounts_Channel", 0) == 0 && r->Text == "-2147483647")
        continue;
      measured.push_back(component->Name());
      if (r->Used.width() > r->Room.width() || r->Used.height() > r->Room.height())
        misfits.push_back(component->Name() + " \"" + r->Text.toStdString() + "\" takes " +
                          std::to_string(r->Used.width()) + "x" + std::to_string(r->Used.height()) + " of " +
                          std::to_string(r->Room.width()) + "x" + std::to_string(r->Room.height()));
    }
    App->Terminate();
  });
  ASSERT_TRUE(RunWithDeadline(10000));
  for (const char* name :
       {"GroupBox_Stops", "GroupBox_Multiplier_Averages", "GroupBox_Settings",
        "Label_Settings_Board_Frequency", "Label_Settings_Board_Gain", "Label_Settings_ReadCounter",
        "CheckBox_Settings_BackGround", "CheckBox_Progress_Gains_Accuracy", "Button_Settings_SelfTest",
        "Button_Settings_Start_Stop", "Label_Deltas_Channel31"}) {
    EXPECT_NE(std::find(measured.begin(), measured.end(), name), measured.end())
        << name << " was not measured";
  }
  for (const std::string& misfit : misfits) ADD_FAILURE() << misfit;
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
    if (step == 0 && Form->Button_Settings_Start_Stop &&
        Form->ActiveControl() == Form->Button_Settings_Start_Stop) {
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
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->buttons().front()->click();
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

TEST_F(QtMainWindow, MenuBarSitsAboveTheFormWhoseControlsKeepTheirPlaces) {
  RunRecord = RunRecordData{};  // no run of an earlier window is stored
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
  ASSERT_EQ(file.size(), 5);
  EXPECT_EQ(file[0]->text(), QString::fromUtf8("Сохранить данные прогона…"));
  EXPECT_EQ(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(file[1]->text(), QString::fromUtf8("Отчет о проверке…"));
  EXPECT_EQ(file[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  EXPECT_EQ(file[2]->text(), QString::fromUtf8("Журнал проверок…"));
  EXPECT_TRUE(file[2]->isEnabled()) << "the archive is there before any run";
  EXPECT_TRUE(file[3]->isSeparator());
  EXPECT_EQ(file[4]->text(), QString::fromUtf8("Выход"));
  // Before any run the record items are greyed; "Выход" is not.
  EXPECT_FALSE(file[0]->isEnabled());
  EXPECT_FALSE(file[1]->isEnabled());
  EXPECT_TRUE(file[4]->isEnabled());
  EXPECT_FALSE(menus[1]->menu()->actions()[0]->isEnabled());
  EXPECT_TRUE(menus[2]->menu()->actions()[0]->isEnabled());

  // A run's end enables them in place: the bar and its actions stay, so an open menu stays open.
  RunRecord.RunStored = true;
  RunRecord.Result = Run_Result_Take(RunFacts{});
  Form->vRecords_Menu_Enable();
  Backend->SyncNow();
  EXPECT_EQ(window->MenuBar(), bar);
  EXPECT_TRUE(file[0]->isEnabled());
  EXPECT_TRUE(file[1]->isEnabled());

  // A right click on a channel's cell offers that channel's plot.
  QStringList offered;
  QTimer::singleShot(50, [&] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : popup->actions())
        offered << action->text() + (action->isEnabled() ? "" : " (greyed)");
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
  file[4]->trigger();
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(sSettings_Path()));
}
