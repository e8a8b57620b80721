// --journal: the archive's entries on standard output, newest first, with no window.
#pragma once

#include <ostream>

#include "app/command_line.h"

// 0 when printed; 3 when the archive cannot be opened or read (the reason on `err`).
int iJournal_Print(const CommandLine& line, std::ostream& out, std::ostream& err);
