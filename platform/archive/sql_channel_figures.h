// The kept channel sums of the archive's SQL tables, read for a span of days (StoreLineFigures,
// declared beside the archive, adds an entry's, and keeps each station's latest entry).
#pragma once

#include <cstdint>
#include <string>

#include "platform/archive/archive.h"
#include "platform/archive/sql_connection.h"

// The sums of the days filter.Since..filter.Until (open ends when empty) of filter.Station (every
// station when empty).
bool ChannelSumsOf(ArchiveConnection& c, const ArchiveFilter& filter, ArchiveChannelSums& sums,
                   std::string& error);
