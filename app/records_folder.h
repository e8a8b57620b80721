// Where the run's records go by default.
#pragma once

#include <string>

// A portable copy keeps them beside Settings.ini; an installed copy (under /usr) in the
// operator's documents folder, "Kivmar" below it, and beside Settings.ini only when that
// cannot be had. A folder set below wins over both.
std::string sRecords_Folder();
// The records folder of the station's own Settings.ini, whichever file a batch run was given: the
// station's archive and spool live there, one for every process of the station user.
std::string sStation_Records_Folder();
void vRecords_Set_Folder(const std::string& folder);

// Makes the folder with its parents when it is missing (one removed while a run went on, say);
// true when it is a folder afterwards. An empty name is no folder.
bool bRecords_Folder_Make(const std::string& folder);
