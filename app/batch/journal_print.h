// --journal: the archive's entries on standard output, newest first, with no window; or, with
// --entry, one entry's whole archived result.
#pragma once

#include <ostream>

#include "app/command_line.h"

// The journal's exit statuses, its own: a script tells an archive that cannot be read from an
// entry that is not there, and neither from a refused option.
constexpr int JOURNAL_PRINTED = 0;   // printed, also when no entry matches
constexpr int JOURNAL_USAGE = 2;     // as every refused option: here an archive URL that never names one
constexpr int JOURNAL_OUTPUT = 4;    // standard output took not all of it (closed, a full disk)
constexpr int JOURNAL_ARCHIVE = 5;   // the archive could not be opened (a file not there included) or read
constexpr int JOURNAL_NO_ENTRY = 6;  // --entry: the archive holds no entry of that number

// One of the statuses above, the reason on `err`.
int iJournal_Print(const CommandLine& line, std::ostream& out, std::ostream& err);
