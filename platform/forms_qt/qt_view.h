// The real window of the toolkit. This header is free of Qt, so the program entry can pick the
// view without including it.
#pragma once

#include <memory>
#include <string>

#include "platform/forms/backend.h"

// Why no window can be shown here ("no display available (...)"), or empty when one can.
std::string QtDisplayProblem();

// The Qt backend; creates the QApplication unless one exists. Returns none when there is no
// display (see QtDisplayProblem), so the caller can say so instead of Qt aborting.
// argc and argv must outlive the backend.
std::unique_ptr<TFormsBackend> CreateQtBackend(int& argc, char** argv);

// Qt with no window (the batch mode, whose report pages Qt still draws): an application object
// on the offscreen platform, kept to the program's end. False when another kind of Qt
// application already runs.
bool bQt_Printing_Start(int& argc, char** argv);

// For tests and benchmarks, which run without a display: Qt's offscreen platform with one screen
// of 1600 x 900 at 96 dpi, large enough for the main window, unless QT_QPA_PLATFORM names another
// platform (a plain "offscreen" gets the same screen). Call before the QApplication is made.
void vUse_Offscreen_Screen(const std::string& screen_name);
