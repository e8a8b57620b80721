#include "platform/forms_qt/form_window.h"

#include <QCloseEvent>
#include <QMenuBar>

TFormWindow::TFormWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      client_(new QWidget(this)) {
  client_->setAutoFillBackground(false);
}

void TFormWindow::closeEvent(QCloseEvent* event) {
  // The form's close query and close decide; the view only follows what the form shows.
  event->ignore();
  if (OnCloseRequest) {
    auto request = OnCloseRequest;
    request();
  }
}

void TFormWindow::SetMenuBar(QMenuBar* bar) {
  if (bar == menu_bar_) return;
  if (menu_bar_) {
    menu_bar_->hide();
    menu_bar_->deleteLater();  // this may run inside one of its actions
  }
  menu_bar_ = bar;
  if (menu_bar_) {
    menu_bar_->setParent(this);
    menu_bar_->show();
  }
  Arrange();
}

int TFormWindow::MenuHeight() const { return menu_bar_ ? menu_bar_->sizeHint().height() : 0; }

void TFormWindow::SetClientSize(int width, int height) {
  client_size_ = QSize(std::max(1, width), std::max(1, height));
  Arrange();
}

void TFormWindow::Arrange() {
  const int menu_height = MenuHeight();
  if (menu_bar_) menu_bar_->setGeometry(0, 0, client_size_.width(), menu_height);
  client_->setGeometry(0, menu_height, client_size_.width(), client_size_.height());
  setFixedSize(client_size_.width(), client_size_.height() + menu_height);
}
