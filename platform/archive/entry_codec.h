// An entry's parts as the archive's columns hold them: lists as JSON arrays, the whole entry as
// one JSON object for the spool, and the entry's time as a point on the clock for ordering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive/archive.h"

std::string ArchiveTextsEncoded(const std::vector<std::string>& texts);
std::vector<std::string> ArchiveTextsDecoded(const std::string& encoded);
std::string ArchiveNumbersEncoded(const std::vector<int>& numbers);
std::vector<int> ArchiveNumbersDecoded(const std::string& encoded);

// Every field of the entry but Id and RefersTo, which the archive that stores it gives.
std::string ArchiveEntryEncoded(const ArchiveEntry& entry);
bool ArchiveEntryDecoded(const std::string& encoded, ArchiveEntry& entry);

// "YYYY-MM-DDTHH:MM:SS" with "+HH:MM", "-HH:MM" or "Z" (none: UTC), fractions of a second
// allowed and ignored, to seconds since 1970 UTC. False for anything else.
bool ArchiveTimeSeconds(const std::string& time, int64_t& seconds);

// Why an entry cannot be stored at all (empty when it can): a missing Uid, a time not in the
// form above. Such an entry would never be accepted later either, so it is never spooled.
std::string ArchiveEntryFault(const ArchiveEntry& entry);
