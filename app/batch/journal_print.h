// --journal: the archive's entries on standard output, newest first, with no window; or, with
// --entry, one entry's whole archived result.
#pragma once

#include <ostream>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "platform/archive/archive.h"

// One of the JOURNAL_* statuses, the reason on `err`.
int iJournal_Print(const CommandLine& line, std::ostream& out, std::ostream& err);

// The entries a page is read by: enough that the archive is asked rarely, few enough that
// a page's documents never weigh on memory.
constexpr int kJournalPage = 500;

// The filtered entries of an open archive as --journal lists them (CSV, or with --json one
// array), at most --limit of them: read by key, `page_size` entries at a time, and each page
// written out before the next is asked, so the memory needed is the same whatever the archive
// holds. JOURNAL_ARCHIVE or JOURNAL_OUTPUT when the listing was cut, after its last whole entry.
int iJournal_Entries_Print(Archive& archive, const CommandLine& line, std::ostream& out, std::ostream& err,
                           int page_size = kJournalPage);
