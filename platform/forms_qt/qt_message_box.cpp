#include "platform/forms_qt/qt_message_box.h"

#include <QAbstractButton>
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

}  // namespace

void DismissQtMessageBoxes() {
  const std::vector<QMessageBox*> boxes = g_open_boxes;
  for (QMessageBox* box : boxes) {
    if (QAbstractButton* escape = box->escapeButton()) escape->click();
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
