// Folders of the user the program runs for: may a folder be written, and where the user's own
// settings of a program live.
#pragma once

#include <string>

// True when this user may create files in the folder (false when it does not exist).
bool FolderIsWritable(const std::string& folder);

// $XDG_CONFIG_HOME/<program> (an absolute XDG_CONFIG_HOME only), else $HOME/.config/<program>;
// created with its parents when missing. Empty when there is no home or it cannot be created.
std::string UserConfigFolder(const std::string& program);
