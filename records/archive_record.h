// A run's result as an entry of the results archive, and back: the entry keeps the whole result
// as its JSON document, so a report can be printed again from the archive alone.
#pragma once

#include <string>

#include "platform/archive/archive.h"
#include "records/run_json.h"
#include "records/run_result.h"

// The entry of one report or batch run: searchable columns, the judgement and the failing
// channels and tolerances (of a simulated run too), the files written, and the result as JSON.
// The stored series are not copied. Its RunKey is the result's, so a reprint refers to its run.
ArchiveEntry Archive_Entry_Of(const RunResult& result);

// The verdicts the archive's figures count: a simulated run's is only listed.
ArchiveCounted Archive_Counted();

// Stores the result in the archive the URL names (spooled on this station when a shared server
// cannot be reached). Failed comes with the reason.
ArchiveWrite eArchive_Result_Write(const RunResult& result, const std::string& url,
                                   const std::string& spool_path, std::string& error);
