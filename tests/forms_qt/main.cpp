// Qt view tests run real widgets on the offscreen platform, never on a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryFile>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  // CTest runs the program without the test's environment, so choose the platform here: an
  // offscreen screen of 1600 x 900 at 96 dpi, large enough for the main window. A plain
  // "offscreen" from the environment gets the same screen.
  QTemporaryFile screens;
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (!chosen || std::string(chosen) == "offscreen") {
    std::string platform = "offscreen";
    if (screens.open()) {
      screens.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1600, "height": 900,)"
                    R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
      screens.flush();
      platform += ":configfile=" + screens.fileName().toStdString();
    }
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
