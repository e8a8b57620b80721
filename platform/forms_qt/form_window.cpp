#include "platform/forms_qt/form_window.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#ifdef KIVMAR_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef KIVMAR_HAVE_XCB
// Qt leaves a top-level window whose X window another client destroyed as it was, with no close
// event; the window manager and the X server only tell of it by DestroyNotify.
class TXcbWindowDestroyed : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (auto* window = dynamic_cast<TFormWindow*>(QWidget::find(destroyed->window))) window->WindowLost();
    return false;  // Qt may still want to hear of it
  }
};
#endif

void vWatch_X_Windows() {
#ifdef KIVMAR_HAVE_XCB
  static bool watching = false;
  if (watching || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  static TXcbWindowDestroyed filter;
  QCoreApplication::instance()->installNativeEventFilter(&filter);
  watching = true;
#endif
}

}  // namespace

TFormWindow::TFormWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      client_(new QWidget(this)) {
  client_->setAutoFillBackground(false);
  vWatch_X_Windows();
}

TFormWindow::~TFormWindow() {
  // Our own release of the window is no loss: the platform window goes while this is destroyed.
  lost_ = true;
  if (QWindow* handle = windowHandle()) handle->removeEventFilter(this);
}

void TFormWindow::showEvent(QShowEvent* event) {
  // The platform window exists once the window is shown; watch it from then on.
  if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
  QWidget::showEvent(event);
}

bool TFormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::PlatformSurface &&
      static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
          QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
    WindowLost();
  }
  return QWidget::eventFilter(watched, event);
}

void TFormWindow::WindowLost() {
  if (lost_) return;
  lost_ = true;
  // From the loop, never from inside Qt's handling of the window's end; not at all if the
  // widget goes first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (OnWindowLost) {
          auto lost = OnWindowLost;
          lost();
        }
      },
      Qt::QueuedConnection);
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

int TFormWindow::MenuHeight() const {
  return menu_bar_ ? menu_bar_->sizeHint().height() : 0;
}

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
