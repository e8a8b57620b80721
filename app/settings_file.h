// Settings.ini beside the executable: the state of every check box, edit and combo box of the
// window, keyed by control name, one section per kind.
#pragma once

#include <string>

#include "platform/forms/forms.h"

// The file's path: the executable's folder (or the folder set below) and "/Settings.ini".
std::string sSettings_Path();
// Puts the file in another folder (tests); an empty folder goes back to the executable's.
void vSettings_Set_Folder(const std::string& folder);

// Sets every check box, edit and combo box from the file, its current value being the default.
// Values go through the controls' ordinary setters, so their change and click handlers run.
void vSettings_Load(TForm* form, TIniFile& ini);
// Writes every check box, edit and combo box to the file at once. A refused write raises
// EIniFileException; the values written before it stay in the file.
void vSettings_Save(TForm* form, TIniFile& ini);
