// The journal's figures and counts kept beside the entries, updated in the transaction that adds
// an entry, so that a span of days reads a few rows a day rather than every entry. A board is
// kept under its home (the day, station and operator of its first stored entry) by the order of
// its verdicts; the rare board whose entries a filter takes only in part (retested on another
// day, at another station or by another operator) is worked out from its own entries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/archive/archive.h"
#include "platform/archive/sql_connection.h"

// Inside the transaction that stored the entry under id (refers_to as stored).
bool ArchiveKeepFigures(ArchiveConnection& connection, const ArchiveEntry& entry, int64_t id,
                        int64_t refers_to, std::string& error);

// Figures(filter, counted) and Count(filter) of the archive; a part of a serial, which the kept
// figures know nothing of, is answered from the entries through the serial's index.
ArchiveFigures ArchiveFiguresRead(ArchiveConnection& connection, const ArchiveFilter& filter,
                                  const ArchiveCounted& counted, std::string& error);
// GroupFigures(filter, counted, groups) of the archive.
bool ArchiveGroupFiguresRead(ArchiveConnection& connection, const ArchiveFilter& filter,
                             const ArchiveCounted& counted, ArchiveGroups& groups, std::string& error);
int ArchiveCountRead(ArchiveConnection& connection, const ArchiveFilter& filter, std::string& error);
