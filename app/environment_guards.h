// Adapting the program to the computer it runs on: screen size, version caption, priority.
#pragma once

#include <string>

// Asks to switch a screen smaller than 1280 x 720; on No requests the end of the application.
void vScreen_Resolution_Check();
// Switches the primary display to the given size when it offers such a mode.
void vScreen_Resolution_Set(int width, int height);
// The FileVersion text of the running executable, or empty.
std::string sFile_Version();
// Applies the mode to every running process whose executable file name equals `exe_name`
// (whole name, any letter case). Returns false.
bool bProcess_By_Name(const std::string& exe_name, const std::string& mode);
// The priority step of start-up: the known executable names, in order, with "REALTIME".
void vProcess_Priority_Raise();
