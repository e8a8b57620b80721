// The line's archive at the size of its years, as the benches fill it: a line of 20 stations
// filing 12 000 entries a day from 1 January 2026, 3 % НЕ ГОДЕН with failing channels skewed to
// the first ones, each failed board retested the next day at another station and by another
// operator, 5 % reprints. The entries go in by bulk SQL at the schema before the kept figures, so
// that the upgrade's own SQL builds those when the archive is next opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/archive/sql_connection.h"
#include "records/run_result.h"

constexpr int64_t kArchiveBenchPerDay = 12000;

// A run's whole result as the program files it: 32 channels with every figure.
RunResult ArchiveBenchResult(const std::string& serial, const std::string& end, bool failed);

std::unique_ptr<ArchiveConnection> ArchiveBenchConnect(const std::string& url, std::string& error);

// Entries 1..n at the schema before the kept figures; every share-th with the real document, the
// rest with a short one.
bool ArchiveBenchFill(const std::string& url, int64_t n, int64_t share, std::string& error);

// Whether the archive at url holds entries already (an archive of one's own, filled before).
bool ArchiveBenchFilled(const std::string& url);

// The local day "YYYY-MM-DD" of the fill's day d (0 is the first).
std::string ArchiveBenchDay(int64_t d);
