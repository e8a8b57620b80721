// The window as a station's desktop sees it: Qt's own dialog texts in Russian, the program's
// icon and window class, and a window taken away from outside, which ends the program as a
// close does, settings saved.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/form_main.h"
#include "app/settings_file.h"
#include "board/driver_calls.h"
#include "platform/driver/simulated/scenario.h"
#include "platform/driver/simulated/simulated_board.h"
#include "platform/forms_qt/qt_backend.h"
#include "platform/forms_qt/qt_start.h"
#include "platform/os/beep.h"
#include "qt_form_fixture.h"
#include "qt_main_window_fixture.h"
#include "store/measurement_store.h"
#include "support/app_fixture.h"
#include "util/main_window_controls.h"

namespace {

bool bHas_Cyrillic(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
  return false;
}

// The visible texts of a dialog: its labels and its buttons, mnemonics removed.
QStringList TextsOf(QWidget* dialog) {
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (label->isVisible() && !label->text().isEmpty()) texts << label->text().remove('&');
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    if (button->isVisible() && !button->text().isEmpty()) texts << button->text().remove('&');
  return texts;
}

// Qt's dialogs as the window opens them, with the program's start-up done.
class QtRussianTexts : public QtFormFixture {};

TEST_F(QtRussianTexts, TheTranslationFileIsThereAndInUse) {
  ASSERT_TRUE(QFileInfo::exists(QtRussianTextsFile())) << QtRussianTextsFile().toStdString();
  EXPECT_TRUE(bQt_Russian_Texts_Load());
  // The same texts Qt's own buttons and dialogs ask for.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QString::fromUtf8("Сохранить"));
}

TEST_F(QtRussianTexts, SaveDialogSpeaksRussian) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFileDialog dialog(nullptr, QString::fromUtf8("Сохранить данные прогона"), folder.path());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // what Qt shows where no desktop dialog is
  dialog.show();
  QApplication::processEvents();
  const QStringList texts = TextsOf(&dialog);
  // "Look in:", "File name:", "Files of type:", "Save", "Cancel": every one of them in Russian.
  for (const char* english : {"Look in:", "File name:", "Files of type:", "Save", "Cancel"})
    EXPECT_FALSE(texts.contains(QString::fromLatin1(english)))
        << english << ": " << texts.join(" | ").toStdString();
  for (const char* russian : {"Сохранить", "Отмена"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(russian)))
        << russian << ": " << texts.join(" | ").toStdString();
  int labels_in_russian = 0;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->isVisible() && bHas_Cyrillic(label->text())) ++labels_in_russian;
  EXPECT_GE(labels_in_russian, 3) << texts.join(" | ").toStdString();
}

TEST_F(QtRussianTexts, ReplaceQuestionOfTheSaveDialogSpeaksRussian) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString existing = folder.filePath("run.csv");
  std::ofstream(existing.toStdString()) << "x\n";
  QFileDialog dialog(nullptr, QString(), folder.path());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  dialog.selectFile(existing);
  QApplication::processEvents();
  QString question;
  QStringList buttons;
  QTimer::singleShot(50, &dialog, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == &dialog) return;
    for (QLabel* label : box->findChildren<QLabel*>())
      if (label->text().contains("run.csv")) question = label->text();
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
      buttons << button->text().remove('&');
    box->close();
  });
  // The operator presses "Сохранить" on a file that exists: the dialog asks first.
  QDialogButtonBox* buttons_of_dialog = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons_of_dialog, nullptr);
  ASSERT_NE(buttons_of_dialog->button(QDialogButtonBox::Save), nullptr);
  buttons_of_dialog->button(QDialogButtonBox::Save)->click();
  EXPECT_TRUE(bHas_Cyrillic(question)) << question.toStdString();
  EXPECT_TRUE(buttons.contains(QString::fromUtf8("Да"))) << buttons.join(" | ").toStdString();
  EXPECT_TRUE(buttons.contains(QString::fromUtf8("Нет"))) << buttons.join(" | ").toStdString();
}

TEST_F(QtRussianTexts, InputDialogButtonsSpeakRussian) {
  QInputDialog dialog;
  dialog.setLabelText(QString::fromUtf8("Серийный номер платы:"));
  dialog.show();
  QApplication::processEvents();
  const QStringList texts = TextsOf(&dialog);
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Отмена"))) << texts.join(" | ").toStdString();
  EXPECT_FALSE(texts.contains("Cancel")) << texts.join(" | ").toStdString();
}

TEST_F(QtFormFixture, TheWindowCarriesTheProgramsIconAndClass) {
  // The icon is built into the program and drawn by Qt's SVG plug-in.
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage drawn = icon.pixmap(48, 48).toImage();
  ASSERT_FALSE(drawn.isNull());
  EXPECT_NE(drawn.pixelColor(32, 30).alpha(), 0);  // the board's green, not an empty picture
  // The desktop entries' StartupWMClass and file names.
  EXPECT_EQ(QCoreApplication::applicationName(), QString::fromLatin1(kProgramWindowClass));
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(kProgramDesktopEntry));
  QWidget* window = ShowForm();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->windowIcon().isNull());
}

// The program's main window, taken away from under the program.
class QtWindowLost : public QtMainWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(QtMainWindow::SetUp());
    AnswerBoxes = false;
    CreateMainForm();
  }

  // Takes the window's platform window away, as another client destroying it does.
  void TakeTheWindowAway() {
    QWidget* window = Backend->WidgetOf(Form);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->windowHandle(), nullptr);
    window->windowHandle()->destroy();
  }

  // Presses ПУСК once the window is ready, and takes the window away `cycles` into the run
  // (before any run when negative).
  bool RunAndLoseTheWindow(int cycles) {
    QTimer hand;
    hand.setInterval(5);
    QObject::connect(&hand, &QTimer::timeout, [&] {
      if (step_ == 0 && Form->Button_Settings_Start_Stop &&
          Form->ActiveControl() == Form->Button_Settings_Start_Stop) {
        step_ = 1;
        if (cycles < 0) {
          step_ = 2;
          TakeTheWindowAway();
          return;
        }
        QTimer::singleShot(0, [&] {
          QTest::mouseClick(qobject_cast<QPushButton*>(Backend->WidgetOf(Form->Button_Settings_Start_Stop)),
                            Qt::LeftButton);
        });
      } else if (step_ == 1 && MeasurementStore.RunActive && MeasurementStore.ReadIndex > cycles) {
        step_ = 2;
        TakeTheWindowAway();
      }
    });
    hand.start();
    return bRun_With_Deadline(*App, 20000);
  }

  std::string SavedSettings() const {
    std::ifstream in(sSettings_Path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  int step_ = 0;
};

TEST_F(QtWindowLost, ReadyWindowTakenAwaySavesTheSettingsAndEnds) {
  ASSERT_TRUE(RunAndLoseTheWindow(-1)) << "the program ran on without its window";
  EXPECT_EQ(step_, 2);
  EXPECT_TRUE(App->Terminated());
  EXPECT_EQ(App->ExitCode(), 0);
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_NE(SavedSettings().find("[Settings_CheckBox]"), std::string::npos) << SavedSettings();
}

TEST_F(QtWindowLost, WindowTakenAwayDuringARunStopsItSavesAndEnds) {
  ASSERT_TRUE(RunAndLoseTheWindow(20)) << "the program ran on without its window";
  EXPECT_EQ(step_, 2);
  EXPECT_FALSE(MeasurementStore.RunActive);
  EXPECT_LT(MeasurementStore.ReadIndex, 31999);
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_EQ(App->ExitCode(), 0);
  EXPECT_NE(SavedSettings().find("Edit_Settings_Board_Frequency=100000"), std::string::npos)
      << SavedSettings();
}

TEST_F(QtWindowLost, RefusedSaveStillEndsWithStatusOne) {
  // A folder where the file should be: no write can succeed, whoever runs the test.
  std::filesystem::create_directory(sSettings_Path());
  ASSERT_TRUE(RunAndLoseTheWindow(-1)) << "the program ran on without its window";
  EXPECT_TRUE(App->Terminated());
  EXPECT_EQ(App->ExitCode(), 1);
}

}  // namespace
