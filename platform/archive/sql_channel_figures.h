// The kept channel sums of the archive's SQL tables: added in an entry's own transaction, read
// for a span of days.
#pragma once

#include <cstdint>
#include <string>

#include "platform/archive/archive.h"
#include "platform/archive/sql_connection.h"

// Adds the entry's channel figures to its day's and station's sums, inside the transaction that
// stores the entry; nothing for an entry that refers to an earlier one (a reprint).
bool StoreChannelFigures(ArchiveConnection& c, const ArchiveEntry& entry, int64_t refers_to, std::string& error);

// The sums of the days filter.Since..filter.Until (open ends when empty) of filter.Station (every
// station when empty).
bool ChannelSumsOf(ArchiveConnection& c, const ArchiveFilter& filter, ArchiveChannelSums& sums, std::string& error);
