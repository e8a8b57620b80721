// This station's results archive: which one (the --archive option, KIVMAR_ARCHIVE,
// /etc/kivmar/archive.conf, else archive.sqlite3 in the station's records folder), and the spool
// beside the local one where entries wait while a line's shared server cannot take them. Both
// are the station user's, whatever settings file a batch run names, so the window, --journal and
// every batch run send what any of them left waiting.
#pragma once

#include <memory>
#include <string>

#include "platform/archive/archive.h"
#include "records/run_result.h"

// The window's notice of an entry that waits in the spool (the archive's own words).
extern const char* const ARCHIVE_SPOOLED_TEXT;

void vArchive_Set_Option(const std::string& url);
std::string sArchive_Url();
std::string sArchive_Spool_Path();
std::unique_ptr<Archive> pArchive_Open(std::string& error);

// One entry for the result.
ArchiveWrite eArchive_Station_Write(const RunResult& result, std::string& error);
