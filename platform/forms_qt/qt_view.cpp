#include "platform/forms_qt/qt_view.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdlib>

#include "platform/forms_qt/qt_backend.h"
#include "platform/forms_qt/qt_start.h"

#ifdef KIVMAR_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

#ifdef KIVMAR_HAVE_XCB
// The connection that found the X server reachable, held until Qt has its own: an X server
// with no other client (a bare Xvfb) resets when its last client leaves, and would refuse Qt
// for that moment.
xcb_connection_t* held_connection = nullptr;

void vHeld_Connection_Release() {
  if (held_connection) xcb_disconnect(held_connection);
  held_connection = nullptr;
}
#endif

}  // namespace

std::string QtDisplayProblem() {
  if (QCoreApplication::instance()) return {};
  // A platform chosen by name (offscreen, vnc, ...) needs no display; the window itself is made
  // for X11 (its place, the display modes, the task bar's window class), so Wayland is refused
  // here rather than left to Qt, which would abort.
  const std::string platform = IsSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (platform.rfind("wayland", 0) == 0) {
    return "the window needs an X11 display (XWayland on a Wayland desktop); QT_QPA_PLATFORM=" + platform +
           " is not supported";
  }
  if (!platform.empty() && platform.rfind("xcb", 0) != 0) return {};
  if (!IsSet("DISPLAY")) {
    if (IsSet("WAYLAND_DISPLAY")) {
      return "the window needs an X11 display: only Wayland is available (DISPLAY is not set); "
             "start it where XWayland runs, or in an X11 session";
    }
    return "no display available (DISPLAY is not set)";
  }
#ifdef KIVMAR_HAVE_XCB
  // Qt aborts when it cannot reach the X server; find out first.
  vHeld_Connection_Release();
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return std::string("no display available (cannot open DISPLAY ") + std::getenv("DISPLAY") + ")";
  }
  held_connection = connection;
#endif
  return {};
}

std::unique_ptr<TFormsBackend> CreateQtBackend(int& argc, char** argv) {
  if (!QtDisplayProblem().empty()) return nullptr;
  std::unique_ptr<QApplication> owned;
  if (!QCoreApplication::instance()) {
    // X11 even on a Wayland desktop (through XWayland), where Qt would pick Wayland by itself.
    if (!IsSet("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
    owned = std::make_unique<QApplication>(argc, argv);
  }
#ifdef KIVMAR_HAVE_XCB
  vHeld_Connection_Release();
#endif
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  // The classic 3-D look the window was laid out for.
  if (QApplication::style()->name().compare("windows", Qt::CaseInsensitive) != 0) {
    if (QStyle* style = QStyleFactory::create("Windows")) QApplication::setStyle(style);
  }
  bQt_Russian_Texts_Load();
  vQt_Program_Identity_Set();
  return std::make_unique<TQtBackend>(std::move(owned));
}

bool bQt_Printing_Start(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    // Fonts without a screen: never a display, whatever DISPLAY or WAYLAND_DISPLAY say.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's start looks into the user's runtime folder (for a Wayland socket); a script or a
    // service that runs the batch mode bare has none, and Qt would then warn on standard error
    // and make /tmp/runtime-<user>. An empty folder of the run's own, removed at its end, is
    // what such a run has.
    if (!IsSet("XDG_RUNTIME_DIR")) {
      static QTemporaryDir runtime(QDir::tempPath() + "/kivmar-runtime-XXXXXX");
      if (runtime.isValid()) setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData(), 1);
    }
    static std::unique_ptr<QGuiApplication> printing = std::make_unique<QGuiApplication>(argc, argv);
  }
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return true;
}

void vUse_Offscreen_Screen(const std::string& screen_name) {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && std::string(chosen) != "offscreen") return;
  // Qt reads the file when the application starts: it stays until the program ends.
  static QTemporaryFile screens;
  std::string platform = "offscreen";
  if (screens.isOpen() || screens.open()) {
    screens.resize(0);
    screens.write((R"({"screens": [{"name": ")" + screen_name +
                   R"(", "x": 0, "y": 0, "width": 1600, "height": 900,)"
                   R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})")
                      .c_str());
    screens.flush();
    platform += ":configfile=" + screens.fileName().toStdString();
  }
  setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}
