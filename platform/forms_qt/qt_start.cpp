#include "platform/forms_qt/qt_start.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

QString QtRussianTextsFile() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm");
}

bool bQt_Russian_Texts_Load() {
  // Owned by the application object, so it lives exactly as long as the texts are shown.
  static QPointer<QTranslator> installed;
  if (installed) return true;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  auto* translator = new QTranslator(app);
  if (!translator->load(QtRussianTextsFile()) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  installed = translator;
  return true;
}

void vQt_Program_Identity_Set() {
  // The X11 window class is taken from the application name when the first window is made.
  QCoreApplication::setApplicationName(QString::fromLatin1(kProgramWindowClass));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgramDesktopEntry));
  // The icon is built into the program file, so a copy run from its build folder has it too;
  // naming its resource keeps the linker from leaving it out of the static library's users.
  Q_INIT_RESOURCE(kivmar_icon);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/kivmar/kivmar-adc.svg")));
}
