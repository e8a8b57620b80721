#include "platform/forms_qt/form_window.h"

#include <QCloseEvent>

TFormWindow::TFormWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {}

void TFormWindow::closeEvent(QCloseEvent* event) {
  // The form's close query and close decide; the view only follows what the form shows.
  event->ignore();
  if (OnCloseRequest) {
    auto request = OnCloseRequest;
    request();
  }
}
