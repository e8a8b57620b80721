// Modal boxes: caption, text, icon and buttons as given; the button pressed comes back.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "qt_form_fixture.h"

namespace {

// Checks modal boxes with no operator present. MessageBox and ShowException do not return until
// the box is answered, so each test first arms a polling timer; it fires inside the box's own
// event loop, copies what the box shows into a SeenBox and then answers it with a button or
// Escape. Only then does the blocked call return and the test compare the copy. Arm the timer
// before the call that opens the box, and keep the SeenBox alive until that call returns.
struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
};

// Waits for the modal box, notes what it shows and answers it with `answer`.
void AnswerNextBox(SeenBox& seen, std::function<void(QMessageBox&)> answer) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  // The function returns before the first tick, so `answer` is copied into the lambda, while
  // `seen` stays a reference to the caller's variable.
  QObject::connect(poll, &QTimer::timeout, [poll, &seen, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    // Stopped before answering, so no later tick can record the box twice; deleteLater because the
    // timer is still emitting this very signal.
    poll->stop();
    poll->deleteLater();
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    answer(*box);
  });
  poll->start();
}

std::function<void(QMessageBox&)> Press(const char* label) {
  // Only the pointer is captured, so the label must outlive the returned function, as a string
  // literal does.
  return [label](QMessageBox& box) {
    for (QAbstractButton* b : box.buttons())
      if (b->text() == QString::fromUtf8(label)) b->click();
  };
}

void PressEscape(QMessageBox& box) {
  QTest::keyClick(&box, Qt::Key_Escape);
}

}  // namespace

class QtMessageBox : public QtFormFixture {};

TEST_F(QtMessageBox, AnswersFollowTheButtonPressed) {
  struct Row {
    const char* name;
    unsigned flags;
    std::function<void(QMessageBox&)> answer;
    int expected;
    QMessageBox::Icon icon;
    QStringList buttons;
  };
  const QStringList yes_no = {"Да", "Нет"};
  const QStringList ok_cancel = {"OK", "Отмена"};
  const QStringList ok = {"OK"};
  // Escape is expected to give No for yes/no, Cancel for OK/Cancel, and OK where it is the only
  // button.
  const Row rows[] = {
      {"yes", MB_YESNO | MB_ICONQUESTION, Press("Да"), IDYES, QMessageBox::Question, yes_no},
      {"no", MB_YESNO | MB_ICONQUESTION, Press("Нет"), IDNO, QMessageBox::Question, yes_no},
      {"yes/no escaped", MB_YESNO | MB_ICONWARNING, PressEscape, IDNO, QMessageBox::Warning, yes_no},
      {"ok", MB_OK | MB_ICONERROR, Press("OK"), IDOK, QMessageBox::Critical, ok},
      {"ok escaped", MB_OK | MB_ICONINFORMATION, PressEscape, IDOK, QMessageBox::Information, ok},
      {"cancel", MB_OKCANCEL, Press("Отмена"), IDCANCEL, QMessageBox::NoIcon, ok_cancel},
      {"ok/cancel escaped", MB_OKCANCEL, PressEscape, IDCANCEL, QMessageBox::NoIcon, ok_cancel},
  };
  ShowForm();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SeenBox seen;
    AnswerNextBox(seen, row.answer);
    const int result = App->MessageBox("Программа завершает работу.", "Ошибка!", row.flags);
    EXPECT_EQ(result, row.expected);
    EXPECT_EQ(seen.caption, QString::fromUtf8("Ошибка!"));
    EXPECT_EQ(seen.text, QString::fromUtf8("Программа завершает работу."));
    EXPECT_EQ(seen.icon, row.icon);
    // The size check catches extra buttons, which the loop below would miss; their order is not
    // compared.
    EXPECT_EQ(seen.buttons.size(), row.buttons.size());
    for (const QString& b : row.buttons) EXPECT_TRUE(seen.buttons.contains(b)) << b.toStdString();
  }
}

TEST_F(QtMessageBox, TheWindowShowsEveryChangeBeforeTheBoxAppears) {
  auto* label = Add<TLabel>(Form, 10, 10, 100, 16);
  label->SetCaption("старое");
  ShowForm();
  Backend->SyncNow();
  label->SetCaption("новое");  // no time for the throttled push to come due
  QString shown;
  SeenBox seen;
  AnswerNextBox(seen, [&](QMessageBox& box) {
    // Read while the box is still open, so a push that came only after it closed would fail the
    // test.
    shown = qobject_cast<QLabel*>(Backend->WidgetOf(label))->text();
    Press("OK")(box);
  });
  App->MessageBox("текст", "заголовок", MB_OK);
  EXPECT_EQ(shown, QString::fromUtf8("новое"));
}

TEST_F(QtMessageBox, ExceptionsAreShownAsErrorsUnderTheErrorCaption) {
  // A refused settings write at close, say: captioned as the window's other errors are.
  SeenBox seen;
  AnswerNextBox(seen, Press("OK"));
  App->ShowException(EConvertError("'x' is not a valid integer value"));
  EXPECT_EQ(seen.caption, QString::fromUtf8("Ошибка!"));
  EXPECT_EQ(seen.text, "'x' is not a valid integer value");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST_F(QtMessageBox, AnExceptionFromAHandlerIsShownAndTheWindowGoesOn) {
  auto* button = Add<TButton>(Form, 10, 10, 120, 25);
  int clicks = 0;
  button->OnClick = [&](TObject*) {
    // Counted before the throw, so the second click makes it 2 and passes without a box; no answer
    // is armed for it.
    if (++clicks == 1) throw EConvertError("'abc' is not a valid integer value");
  };
  ShowForm();
  SeenBox seen;
  AnswerNextBox(seen, Press("OK"));
  QTest::mouseClick(WidgetOf<QPushButton>(button), Qt::LeftButton);
  EXPECT_EQ(seen.text, "'abc' is not a valid integer value");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  QTest::mouseClick(WidgetOf<QPushButton>(button), Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
}
