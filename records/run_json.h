// The run's result as one JSON object ("kivmar-run/1"), for scripts and the archive.
#pragma once

#include <string>

#include "records/run_result.h"

extern const char* const RUN_JSON_FORMAT;

// Pretty-printed with two-space indents, ending with a line feed. Text that is not UTF-8 is
// replaced character by character (U+FFFD); everything else comes back exactly when parsed.
std::string sRun_Json(const RunResult& result);

// The document's "identity" object alone, compact (no whitespace), its values as sRun_Json writes
// them: what the archive keeps beside the entry for listings.
std::string sRun_Identity_Json(const RunResult& result);

// The result a JSON document holds, as the report needs it (no stored series). False with the
// reason for a document that is not a "kivmar-run/1" result.
bool bRun_Result_From_Json(const std::string& text, RunResult& result, std::string& error);
