// The window: frame, places, colours, z-order, the close request and the loop.
#include <csignal>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "qt_form_fixture.h"

class QtWindow : public QtFormFixture {};

namespace {

// Clicks the first button of a box still waiting after 3 s and says so: it stands in for an
// operator only if the signal left the box waiting, so a test fails rather than hangs.
void vStand_In_For_The_Operator(QTimer& fallback, bool& box_waited) {
  QObject::connect(&fallback, &QTimer::timeout, [&box_waited] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box_waited = true;
      box->buttons().front()->click();
    }
  });
  fallback.start(3000);
}

}  // namespace

TEST_F(QtWindow, FormIsAFixedCentredWindowWithoutMaximise) {
  Form->SetPosition(TPosition::poScreenCenter);
  QWidget* window = ShowForm();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Окно теста"));
  EXPECT_EQ(window->size(), QSize(400, 300));  // the client area; the outer size is the form's Width
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window->pos(),
            QPoint((screen.width() - Form->Width()) / 2, (screen.height() - Form->Height()) / 2));
}

TEST_F(QtWindow, GrabHasTheClientSizeAndShowsPlacesColoursAndZOrder) {
  // A separator made before the column but brought in front of it, as the grid does.
  auto* split = Add<TPanel>(Form, 16, 60, 300, 3);
  split->SetColor(clGreen);
  auto* column = Add<TGroupBox>(Form, 8, 8, 200, 120);
  column->SetCaption("Каналы");
  TFont caption_font;
  caption_font.Underline = true;
  column->SetFont(caption_font);
  auto* cell = Add<TLabel>(column, 8, 16, 69, 16);
  cell->SetAutoSize(false);
  cell->SetCaption("0.0001");
  cell->SetColor(clMoneyGreen);
  TFont font;
  font.Size = 10;
  font.Bold = true;
  font.Color = clMaroon;
  cell->SetFont(font);
  auto* hidden = Add<TPanel>(Form, 250, 200, 40, 40);
  hidden->SetColor(clRed);
  hidden->SetVisible(false);
  split->BringToFront();
  QWidget* window = ShowForm();

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("window.png");
  ASSERT_TRUE(window->grab().save(path, "PNG"));
  const QImage image(path);
  ASSERT_EQ(image.size(), QSize(400, 300));

  EXPECT_EQ(image.pixelColor(150, 61), QColor(0, 128, 0)) << "separator in front of the column";
  EXPECT_EQ(image.pixelColor(250, 61), QColor(0, 128, 0)) << "separator beyond the column";
  // Children of a group box are placed from its top-left corner.
  auto* qcell = qobject_cast<QLabel*>(Backend->WidgetOf(cell));
  EXPECT_EQ(qcell->mapTo(window, QPoint(0, 0)), QPoint(16, 24));
  EXPECT_EQ(image.pixelColor(16 + 67, 24 + 14), QColor(192, 220, 192)) << "label fills its own colour";
  EXPECT_EQ(image.pixelColor(270, 220), QColor(240, 240, 240)) << "an invisible control shows nothing";
  EXPECT_EQ(qcell->font().pixelSize(), 13);
  EXPECT_TRUE(qcell->font().bold());
  EXPECT_EQ(qcell->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  auto* qcolumn = qobject_cast<QGroupBox*>(Backend->WidgetOf(column));
  EXPECT_EQ(qcolumn->title(), QString::fromUtf8("Каналы"));
  EXPECT_TRUE(qcolumn->font().underline());
  EXPECT_FALSE(qcell->font().underline()) << "a cell keeps its own font";

  // Moving the column to the front hides the separator where they overlap.
  column->BringToFront();
  Backend->SyncNow();
  const QImage after = window->grab().toImage();
  EXPECT_NE(after.pixelColor(150, 61), QColor(0, 128, 0));
  EXPECT_EQ(after.pixelColor(250, 61), QColor(0, 128, 0));
}

TEST_F(QtWindow, EditsTakeTheAutomaticHeightOfTheirFont) {
  auto* small = Add<TEdit>(Form, 10, 10, 81, 16);
  auto* grid = Add<TEdit>(Form, 100, 14, 69, 16);
  TFont font;
  font.Size = 10;
  font.Bold = true;
  grid->SetFont(font);
  auto* fixed = Add<TEdit>(Form, 200, 10, 81, 16);
  fixed->SetAutoSize(false);
  ShowForm();
  EXPECT_EQ(WidgetOf(small)->geometry(), QRect(10, 10, 81, 21));
  EXPECT_EQ(WidgetOf(grid)->geometry(), QRect(100, 14, 69, 24));
  EXPECT_EQ(WidgetOf(fixed)->geometry(), QRect(200, 10, 81, 16));
}

TEST_F(QtWindow, CloseRequestRunsCloseQueryThenCloseAndEndsTheApplication) {
  int queries = 0, closes = 0;
  Form->OnCloseQuery = [&](TObject*, bool&) { ++queries; };
  Form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  QWidget* window = ShowForm();
  window->close();
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(App->Terminated());
  Backend->SyncNow();
  EXPECT_FALSE(window->isVisible());
}

// Ctrl+C in the terminal, a logout or a plain kill: the window closes as the operator closes it.
TEST_F(QtWindow, TerminationSignalsCloseTheWindowThroughItsClosePath) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    int queries = 0, closes = 0;
    bool allow = false;
    Form->OnCloseQuery = [&](TObject*, bool& can_close) {
      ++queries;
      can_close = allow;
    };
    Form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    ShowForm();
    ASSERT_EQ(raise(signal_number), 0);
    for (int i = 0; i < 20 && queries == 0; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(queries, 1) << "signal " << signal_number;
    EXPECT_EQ(closes, 0) << "a refused close keeps the program";
    EXPECT_FALSE(App->Terminated());

    allow = true;
    ASSERT_EQ(raise(signal_number), 0);
    for (int i = 0; i < 20 && closes == 0; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(App->Terminated());
    TearDown();
    SetUp();
  }
}

// A signal while a handler's box is open: nobody may be there, so the box takes its Esc answer
// at once; the close waits until the handler has returned, since the handler still uses the
// window's controls after its box.
TEST_F(QtWindow, TerminationSignalDuringAHandlersBoxAnswersItAndClosesAfterTheHandler) {
  auto* button = Add<TButton>(Form, 10, 10, 120, 25);
  auto* edit = Add<TEdit>(Form, 10, 50, 80, 21);
  int answer = 0;
  std::string text_at_close;
  int closes = 0;
  button->OnClick = [&](TObject*) {
    QTimer::singleShot(50, [] { raise(SIGTERM); });
    answer = App->MessageBox("Частота снижена", "Уведомление", MB_OK | MB_ICONWARNING);
    edit->SetText("после окна");
  };
  Form->OnClose = [&](TObject*, TCloseAction&) {
    ++closes;
    text_at_close = edit->Text();
  };
  ShowForm();
  bool box_waited = false;
  QTimer fallback;
  vStand_In_For_The_Operator(fallback, box_waited);
  QTimer::singleShot(
      30, [&] { QTest::mouseClick(qobject_cast<QPushButton*>(WidgetOf(button)), Qt::LeftButton); });
  EXPECT_TRUE(RunWithDeadline(10000));
  EXPECT_FALSE(box_waited);
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(text_at_close, "после окна");
  EXPECT_TRUE(App->Terminated());
  EXPECT_EQ(App->ExitCode(), 0);
}

// A question asked before the window is shown (the resolution guard): a signal answers it No and
// ends the program.
TEST_F(QtWindow, TerminationSignalDuringAQuestionBeforeTheWindowAnswersNoAndEnds) {
  QTimer::singleShot(50, [] { raise(SIGINT); });
  bool box_waited = false;
  QTimer fallback;
  vStand_In_For_The_Operator(fallback, box_waited);
  const int answer =
      App->MessageBox("Изменить разрешение на 1280x720?", "Ошибка!", MB_YESNO | MB_ICONWARNING);
  EXPECT_FALSE(box_waited);
  EXPECT_EQ(answer, IDNO);
  EXPECT_TRUE(App->Terminated());
  Backend->RunLoop(*App);  // returns at once
  EXPECT_FALSE(Form->Showing());
}

TEST_F(QtWindow, RefusedCloseKeepsTheWindow) {
  int closes = 0;
  Form->OnCloseQuery = [&](TObject*, bool& can_close) { can_close = false; };
  Form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  QWidget* window = ShowForm();
  window->close();
  Backend->SyncNow();
  QApplication::processEvents();
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(App->Terminated());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(QtWindow, LoopShowsTheFormRunsTheOneShotTimerOnceAndEndsWhenTerminated) {
  auto* timer = new TTimer(Form);
  timer->SetEnabled(false);
  timer->SetInterval(30);
  timer->SetEnabled(true);
  int ticks = 0;
  bool shown_at_tick = false;
  timer->OnTimer = [&](TObject*) {
    timer->SetEnabled(false);
    ++ticks;
    shown_at_tick = Backend->WidgetOf(Form)->isVisible();
    // Ending is a request; the loop stops at its next turn.
    QTimer::singleShot(60, [&] { App->Terminate(); });
  };
  EXPECT_TRUE(RunWithDeadline());
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(shown_at_tick);
}

TEST_F(QtWindow, CloseButtonDuringTheLoopEndsIt) {
  int closes = 0;
  Form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  QTimer::singleShot(50, [&] { Backend->WidgetOf(Form)->close(); });
  EXPECT_TRUE(RunWithDeadline());
  EXPECT_EQ(closes, 1);
}

TEST_F(QtWindow, ATerminatedApplicationNeverShowsItsWindow) {
  App->Terminate();
  Backend->RunLoop(*App);  // returns at once
  QWidget* window = Backend->WidgetOf(Form);
  EXPECT_TRUE(window == nullptr || !window->isVisible());
  EXPECT_FALSE(Form->Showing());
}

// The close during a run: the click handler is still on the stack when every component goes.
TEST_F(QtWindow, ComponentsReleasedInsideTheirOwnHandlerLeaveSafely) {
  auto* button = Add<TButton>(Form, 10, 10, 120, 25);
  auto* edit = Add<TEdit>(Form, 10, 50, 80, 21);
  auto* box = Add<TCheckBox>(Form, 10, 80, 120, 17);
  edit->SetText("1");
  QPointer<QWidget> button_widget, edit_widget, box_widget;
  int cycles = 0;
  button->OnClick = [&](TObject*) {
    for (int i = 0; i < 5; ++i) {
      edit->SetText(std::to_string(i));
      App->ProcessMessages();
      ++cycles;
    }
    Form->Close();
    while (Form->ComponentCount() > 0) delete Form->Components(0);
    App->ProcessMessages();  // the loop turns once more with the widgets on their way out
  };
  QTimer::singleShot(30, [&] {
    button_widget = Backend->WidgetOf(button);
    edit_widget = Backend->WidgetOf(edit);
    box_widget = Backend->WidgetOf(box);
    QTest::mouseClick(qobject_cast<QPushButton*>(button_widget.data()), Qt::LeftButton);
  });
  EXPECT_TRUE(RunWithDeadline());
  EXPECT_EQ(cycles, 5);
  EXPECT_EQ(Form->ComponentCount(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(button_widget.isNull());
  EXPECT_TRUE(edit_widget.isNull());
  EXPECT_TRUE(box_widget.isNull());
}

TEST_F(QtWindow, AFastRunPushesAtMostEvery16MsAndTheLastValueArrives) {
  auto* label = Add<TLabel>(Form, 10, 10, 100, 16);
  ShowForm();
  Backend->SyncNow();
  const int before = Backend->SyncCount();
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 3000; ++i) {
    label->SetCaption(std::to_string(i));
    App->ProcessMessages();
  }
  const qint64 elapsed = clock.elapsed();
  EXPECT_LE(Backend->SyncCount() - before, elapsed / TQtBackend::kSyncIntervalMs + 2) << elapsed << " ms";
  auto* qlabel = qobject_cast<QLabel*>(Backend->WidgetOf(label));
  while (qlabel->text() != "2999" && clock.elapsed() < elapsed + 1000) App->ProcessMessages();
  EXPECT_EQ(qlabel->text(), "2999");
}

TEST_F(QtWindow, ATimerReleasedInItsOwnHandlerNeverFiresAgain) {
  auto* timer = new TTimer(Form);
  timer->SetInterval(10);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) {
    ++ticks;
    delete timer;
  };
  QTimer::singleShot(150, [&] { App->Terminate(); });
  EXPECT_TRUE(RunWithDeadline());
  EXPECT_EQ(ticks, 1);
}
