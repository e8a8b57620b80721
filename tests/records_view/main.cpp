// The record windows run as real widgets on the offscreen platform, never on a display.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/forms_qt/qt_view.h"

int main(int argc, char** argv) {
  // CTest runs the program without the test's environment, so choose the platform here.
  vUse_Offscreen_Screen("test");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
