// --journal: the archive's entries on standard output, newest first, with no window; or, with
// --entry, one entry's whole archived result.
#pragma once

#include <ostream>

#include "app/command_line.h"
#include "app/exit_status.h"

// One of the JOURNAL_* statuses, the reason on `err`.
int iJournal_Print(const CommandLine& line, std::ostream& out, std::ostream& err);
