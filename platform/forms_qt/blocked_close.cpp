/*
 * Picks out of the native X events the close message sent to a form window that a modal widget
 * blocks, and runs that window's OnCloseRequest from the event loop. The filter compares client
 * messages with two atoms shared by the whole process, fetched at first need unless SetCloseAtoms
 * has set them before. Whatever does not match goes on to Qt, as everything does without
 * KIVMAR_HAVE_XCB.
 */
#include "platform/forms_qt/blocked_close.h"

#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWidget>

#include "platform/forms_qt/form_window.h"

#ifdef KIVMAR_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>

#include <cstdlib>
#endif

namespace {

uint32_t g_protocols = 0;
uint32_t g_delete_window = 0;
bool g_atoms_known = false;

#ifdef KIVMAR_HAVE_XCB
uint32_t uAtom(xcb_connection_t* connection, const char* name) {
  // The 1 asks for an existing atom only, so an unknown name gives 0, as a missing reply does.
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 1, static_cast<uint16_t>(qstrlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const uint32_t atom = reply ? reply->atom : 0;
  free(reply);
  return atom;
}

void vAtoms_From_Server() {
  if (g_atoms_known) return;
  // Set before the lookup, so it is tried once; if it fails the atoms stay 0 and the filter passes
  // everything on.
  g_atoms_known = true;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  g_protocols = uAtom(x11->connection(), "WM_PROTOCOLS");
  g_delete_window = uAtom(x11->connection(), "WM_DELETE_WINDOW");
}
#endif

// The form window shown in that native window, when a modal widget blocks it.
TFormWindow* pBlocked_Form_Window(quintptr native) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || native == 0) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // Unlike winId(), internalWinId() does not create a native window for a widget that has none.
    if (top->internalWinId() != native) continue;
    auto* window = dynamic_cast<TFormWindow*>(top);
    // A window the modal widget belongs to is not blocked by it.
    if (!window || window == modal || window->isAncestorOf(modal)) return nullptr;
    return window;
  }
  return nullptr;
}

}  // namespace

TBlockedClose::TBlockedClose() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

TBlockedClose::~TBlockedClose() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void TBlockedClose::SetCloseAtoms(uint32_t protocols, uint32_t delete_window) {
  g_protocols = protocols;
  g_delete_window = delete_window;
  g_atoms_known = true;
}

bool TBlockedClose::nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) {
#ifdef KIVMAR_HAVE_XCB
  if (type != "xcb_generic_event_t" || !message) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event sent by another client: 161 & 0x7f gives 33, XCB_CLIENT_MESSAGE.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  vAtoms_From_Server();
  if (client->format != 32 || g_protocols == 0 || client->type != g_protocols ||
      client->data.data32[0] != g_delete_window)
    return false;
  TFormWindow* window = pBlocked_Form_Window(client->window);
  if (!window) return false;  // not blocked: Qt delivers it as usual
  // Asked from the loop, never from inside the event dispatcher.
  QTimer::singleShot(0, window, [window] {
    // Runs a copy, so the handler may replace OnCloseRequest meanwhile; a window destroyed before
    // the timer fires cancels the call.
    if (auto request = window->OnCloseRequest) request();
  });
  return true;
#else
  (void)type;
  (void)message;
  return false;
#endif
}
