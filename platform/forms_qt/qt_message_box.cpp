#include "platform/forms_qt/qt_message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "platform/forms/message_box.h"
#include "platform/forms_qt/qt_look.h"

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & MB_ICON_MASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    default:
      return QMessageBox::NoIcon;
  }
}

// The boxes open now, innermost last.
std::vector<QMessageBox*> g_open_boxes;

// The button Esc presses in a box: the one it was given, else No, Cancel, a button that
// rejects or says no, or its only button. None when every button would say yes.
QAbstractButton* pEscape_Button(QMessageBox* box) {
  if (QAbstractButton* given = box->escapeButton()) return given;
  for (QMessageBox::StandardButton standard : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Abort}) {
    if (QAbstractButton* button = box->button(standard)) return button;
  }
  const QList<QAbstractButton*> buttons = box->buttons();
  for (QAbstractButton* button : buttons) {
    const QMessageBox::ButtonRole role = box->buttonRole(button);
    if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole) return button;
  }
  return buttons.size() == 1 ? buttons.front() : nullptr;
}

}  // namespace

void DismissQtMessageBoxes() {
  const std::vector<QMessageBox*> boxes = g_open_boxes;
  for (QMessageBox* box : boxes) {
    if (QAbstractButton* escape = box->escapeButton()) escape->click();
  }
}

void DismissQtModals() {
  DismissQtMessageBoxes();
  // Pop-up menus first: they sit above every modal widget.
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (!popup->close()) break;
  }
  // Then every modal widget, innermost first: a box that a dialog asks itself (the file
  // dialog's "already exists. Do you want to replace it?") before the dialog that asked it,
  // whose own loop cannot return while the box's loop runs above it. A hidden widget leaves
  // the modal stack at once; each loop returns once it gets control.
  QWidget* refused = nullptr;
  for (QWidget* modal = QApplication::activeModalWidget(); modal && modal != refused;
       modal = QApplication::activeModalWidget()) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // Never an answer without a button: a caller may read that as neither Yes nor No.
      if (QAbstractButton* escape = pEscape_Button(box)) escape->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (modal->isVisible()) refused = modal;
  }
  // A dialog not (or no longer) modal that is still shown is cancelled too.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(top);
    if (dialog && dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog)) dialog->reject();
  }
}

int ShowQtMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned flags) {
  QMessageBox box(parent);
  box.setWindowTitle(ToQString(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(text));
  box.setIcon(IconOf(flags));

  struct TAnswer {
    QAbstractButton* button;
    int id;
  };
  std::vector<TAnswer> answers;
  int escape_id = IDOK;
  // Button texts in the operator's language, as the system's own boxes show them.
  auto add = [&](const char* label, QMessageBox::ButtonRole role, int id) {
    QPushButton* button = box.addButton(QString::fromUtf8(label), role);
    answers.push_back({button, id});
    return button;
  };
  switch (flags & MB_BUTTONS_MASK) {
    case MB_YESNO: {
      box.setDefaultButton(add("Да", QMessageBox::YesRole, IDYES));
      box.setEscapeButton(add("Нет", QMessageBox::NoRole, IDNO));
      escape_id = IDNO;
      break;
    }
    case MB_OKCANCEL: {
      box.setDefaultButton(add("OK", QMessageBox::AcceptRole, IDOK));
      box.setEscapeButton(add("Отмена", QMessageBox::RejectRole, IDCANCEL));
      escape_id = IDCANCEL;
      break;
    }
    default: {
      QPushButton* ok = add("OK", QMessageBox::AcceptRole, IDOK);
      box.setDefaultButton(ok);
      box.setEscapeButton(ok);
      break;
    }
  }
  g_open_boxes.push_back(&box);
  box.exec();
  g_open_boxes.erase(std::find(g_open_boxes.begin(), g_open_boxes.end(), &box));
  QAbstractButton* clicked = box.clickedButton();
  for (const TAnswer& answer : answers)
    if (answer.button == clicked) return answer.id;
  return escape_id;
}
