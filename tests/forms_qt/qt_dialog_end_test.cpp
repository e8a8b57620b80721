// A save dialog that is open when the program is asked to end from outside (a signal), or when
// its window's close button is pressed: the dialog never writes, and the window closes after it.
#include <xcb/xcb.h>
#include <QAbstractEventDispatcher>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/forms_qt/blocked_close.h"
#include "qt_form_fixture.h"

namespace {

std::string sText_Of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return in ? text.str() : "<missing>";
}

class QtDialogEnd : public QtFormFixture {
 protected:
  void SetUp() override {
    QtFormFixture::SetUp();
    ASSERT_TRUE(folder_.isValid());
    existing_ = folder_.filePath("run.csv").toStdString();
    std::ofstream(existing_) << "old run\n";
    settings_ = folder_.filePath("Settings.ini").toStdString();
    save_ = Add<TButton>(Form, 10, 10, 120, 25);
    save_->SetCaption("Сохранить");
    // The menu's save as the window has it: ask where, then write there.
    save_->OnClick = [this](TObject*) {
      std::string path = existing_;
      chosen_ = App->SaveFileDialog("Сохранить данные прогона", "CSV (*.csv)", path);
      if (chosen_) std::ofstream(path) << "new run\n";
      dialog_returned_ = true;
    };
    // The close saves the settings, as the main window's does.
    Form->OnClose = [this](TObject*, TCloseAction&) {
      closed_after_dialog_ = dialog_returned_;
      std::ofstream(settings_) << "[Settings_Edit]\n";
    };
  }

  void PressSaveOnceShown() {
    QTimer::singleShot(0, [this] {
      if (auto* button = WidgetOf<QPushButton>(save_)) button->click();
    });
  }

  static QFileDialog* OpenFileDialog() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  }

  QTemporaryDir folder_;
  std::string existing_, settings_;
  TButton* save_ = nullptr;
  bool chosen_ = false;
  bool dialog_returned_ = false;
  bool closed_after_dialog_ = false;
};

TEST_F(QtDialogEnd, SignalDuringTheReplaceQuestionRejectsTheDialogWritesNothingAndEnds) {
  int step = 0;
  QTimer hand;
  hand.setInterval(10);
  QObject::connect(&hand, &QTimer::timeout, [&] {
    if (step == 0) {
      if (QFileDialog* dialog = OpenFileDialog()) {
        step = 1;
        // The operator picks the file that is there and presses Save: the dialog asks whether
        // to replace it, in a box of its own above it.
        dialog->selectFile(QString::fromStdString(existing_));
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
      }
    } else if (step == 1) {
      auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (question && qobject_cast<QFileDialog*>(question->parentWidget())) {
        step = 2;
        raise(SIGTERM);
      }
    }
  });
  hand.start();
  PressSaveOnceShown();
  ASSERT_TRUE(RunWithDeadline(30000)) << "the signal was not heard; step " << step;
  EXPECT_EQ(step, 2);
  EXPECT_TRUE(dialog_returned_);
  EXPECT_FALSE(chosen_) << "the dialog is rejected, not answered Yes";
  EXPECT_EQ(sText_Of(existing_), "old run\n");
  EXPECT_TRUE(closed_after_dialog_);
  EXPECT_EQ(sText_Of(settings_), "[Settings_Edit]\n");
  EXPECT_TRUE(App->Terminated());
  EXPECT_EQ(App->ExitCode(), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The window manager asks the window to close (WM_DELETE_WINDOW) while the dialog blocks it.
TEST_F(QtDialogEnd, CloseAskedWhileTheSaveDialogIsOpenClosesTheWindowAfterIt) {
  TBlockedClose::SetCloseAtoms(401, 402);
  auto close_button = [this] {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(Backend->WidgetOf(Form)->internalWinId());
    event.type = 401;
    event.data.data32[0] = 402;
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
  };
  int step = 0;
  bool taken_while_free = true, taken_while_blocked = false, open_while_dialog = false;
  QTimer hand;
  hand.setInterval(10);
  QObject::connect(&hand, &QTimer::timeout, [&] {
    if (step == 0 && Form->Showing() && !OpenFileDialog()) {
      // Not blocked: the request is Qt's to deliver as usual.
      taken_while_free = close_button();
      step = 1;
      PressSaveOnceShown();
    } else if (step == 1) {
      if (QFileDialog* dialog = OpenFileDialog()) {
        step = 2;
        taken_while_blocked = close_button();
        // The operator thinks it over, then cancels the dialog.
        QTimer::singleShot(200, dialog, [&, dialog] {
          open_while_dialog = Form->Showing() && !closed_after_dialog_;
          dialog->reject();
        });
      }
    }
  });
  hand.start();
  ASSERT_TRUE(RunWithDeadline(30000)) << "the close was lost; step " << step;
  EXPECT_FALSE(taken_while_free);
  EXPECT_TRUE(taken_while_blocked);
  EXPECT_TRUE(open_while_dialog) << "the close waits for the dialog";
  EXPECT_TRUE(closed_after_dialog_);
  EXPECT_FALSE(chosen_);
  EXPECT_EQ(sText_Of(existing_), "old run\n");
  EXPECT_TRUE(App->Terminated());
  EXPECT_EQ(App->ExitCode(), 0);
}

}  // namespace
