// The journal's filter as conditions over the archive's tables: over the entries (an indexed
// range of time for the dates, an index for the serial) and over the figures kept by day,
// station and operator. Every value is a bound parameter.
#pragma once

#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/archive/sql_connection.h"

// The offsets from UTC the stored entries' times carry (seconds east), which turn a day of the
// journal into one range of time_utc; none in an empty archive.
struct ArchiveOffsets {
  bool Known = false;
  int64_t Least = 0, Most = 0;
};
bool ArchiveOffsetsRead(ArchiveConnection& connection, ArchiveOffsets& offsets, std::string& error);

// The filter over the entries, named through `table` (e.g. "e."), its values appended to params
// in the order of their marks.
std::string ArchiveEntryCondition(const ArchiveFilter& filter, ArchiveDialect dialect,
                                  const ArchiveOffsets& offsets, const std::string& table,
                                  std::vector<ArchiveValue>& params);

// rows copies of one row's marks, e.g. "(?, ?), (?, ?)": a multi-row insert.
std::string ArchiveMarks(size_t rows, const char* one_row);

// The filter's days, station and operator over columns named `prefix` + day, station, operator.
std::string ArchiveDayCondition(const ArchiveFilter& filter, const std::string& prefix,
                                std::vector<ArchiveValue>& params);
