// Folders of the user the program runs for: may a folder be written, and where the user's own
// settings of a program live.
#pragma once

#include <string>

// True when this user may create files in the folder (false when it does not exist).
bool FolderIsWritable(const std::string& folder);

// The user's home: $HOME when it is an absolute path, else (a script or service that runs with
// HOME unset or relative) the home the password database gives this user; empty when neither
// names one.
std::string UserHomeFolder();

// $XDG_CONFIG_HOME/<program> (an absolute XDG_CONFIG_HOME only), else, also when that folder
// cannot be made or written (XDG_CONFIG_HOME names a file, say), <home>/.config/<program>; created
// with its parents when missing. When neither can be written, the first of them all the same, so
// a refused write names where it was tried. Empty when there is neither an absolute
// XDG_CONFIG_HOME nor a home (UserHomeFolder).
std::string UserConfigFolder(const std::string& program);
