// Settings.ini beside the executable (for an installed copy, in the user's settings folder): the
// state of every check box, edit and combo box of the window, keyed by control name, one section
// per kind.
#pragma once

#include <string>

#include "platform/forms/forms.h"

// The file's path: the folder set below, else the executable's folder when it is a portable copy
// (not under /usr, and writable), else $XDG_CONFIG_HOME/kivmar or, when that cannot be written,
// ~/.config/kivmar (when neither can, the first of them, which the refused save then names); and
// "/Settings.ini".
std::string sSettings_Path();
// The same rules without a file named by vSettings_Set_File: the station's own Settings.ini.
std::string sSettings_Station_Path();
// Puts the file in another folder (tests); an empty folder goes back to the executable's.
void vSettings_Set_Folder(const std::string& folder);
// Names the file itself (the batch mode's --settings); empty goes back to the rules above.
// Both are taken absolute (sAbsolute_Path), so the folder beside the file is always a folder.
void vSettings_Set_File(const std::string& path);

// The window started on a file of its own (--settings FILE, e.g. the simulated fixture's example
// installed under /usr): its settings are read from that file and written nowhere, so the file
// stays as shipped and the station's own Settings.ini as it was; the records and the archive stay
// the station's. Empty (the normal start) keeps Settings.ini, read at the start and written at
// the close. Taken absolute.
void vSettings_Set_Read_Only_File(const std::string& path);
const std::string& sSettings_Read_Only_File();

// A path as given, made absolute against the current folder when it is taken: the records, the
// archive and the spool are found beside the settings file, and a bare name has no folder of its
// own to give. Empty stays empty; when the current folder is gone the path stays as given.
std::string sAbsolute_Path(const std::string& path);

// Sets every check box, edit and combo box from the file, its current value being the default.
// Values go through the controls' ordinary setters, so their change and click handlers run.
void vSettings_Load(TForm* form, TIniFile& ini);
// Writes every check box, edit and combo box to the file at once. A refused write raises
// EIniFileException; the values written before it stay in the file.
void vSettings_Save(TForm* form, TIniFile& ini);
