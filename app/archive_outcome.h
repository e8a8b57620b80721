// What became of a result's archive entry, told in one table of words: by the window (the report
// and the journal's reprint, a box) and by the batch mode (a line on standard error).
#pragma once

#include <ostream>
#include <string>

#include "platform/archive/archive.h"

// The window's box: the notice of a spooled entry once a session, a failure each time.
void vArchive_Outcome_Show(ArchiveWrite write, const std::string& error);
// The batch mode's line. False when the entry is in no archive and no spool: an output not written.
bool bArchive_Outcome_Print(ArchiveWrite write, const std::string& error, std::ostream& err);
