// What the Qt view sets up once, when the program starts: Qt's own texts in Russian, and the
// program's identity on the desktop.
#pragma once

#include <QString>

// The folder and file of Qt's Russian texts (file dialogs, input dialogs, standard buttons).
QString QtRussianTextsFile();

// Puts Qt's Russian texts in use, whatever the operator's locale: every other text of the
// window is Russian. False when the translation file cannot be read (the dialogs then speak
// English). Loads once; later calls only answer.
bool bQt_Russian_Texts_Load();

// The window's icon, the desktop entry it belongs to, and its window class "Kivmar_ADC" (the
// desktop entries' StartupWMClass), whatever name the program file runs under.
void vQt_Program_Identity_Set();

// The name the window class carries; the desktop entries match it.
inline constexpr const char* kProgramWindowClass = "Kivmar_ADC";
inline constexpr const char* kProgramDesktopEntry = "kivmar-adc";
