// The operator's documents folder, as the desktop names it (XDG user directories).
#pragma once

#include <string>

// XDG_DOCUMENTS_DIR of user-dirs.dirs (in $XDG_CONFIG_HOME or ~/.config), else ~/Documents, with
// `program` below it, created when missing; ~ is the home UserHomeFolder gives. Empty when there
// is no home or it cannot be created.
std::string UserDocumentsFolder(const std::string& program);

// The value user-dirs.dirs gives XDG_DOCUMENTS_DIR, "$HOME" replaced; empty when it names none
// (a value that is not absolute after the replacement counts as none).
std::string sDocuments_Dir_From_User_Dirs(const std::string& text, const std::string& home);
