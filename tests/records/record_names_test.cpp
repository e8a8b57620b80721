// File names of the records: the run's end and a serial reduced to characters any file system
// and any script takes.
#include "records/record_names.h"

#include <gtest/gtest.h>

namespace {

struct SerialCase {
  const char* Serial;
  const char* InName;
};

const SerialCase SERIAL_CASES[] = {
    {"SN-0042", "SN-0042"},
    {"SN 1/2", "SN_1_2"},
    {"../../etc/passwd", "etc_passwd"},
    {"'); DROP TABLE runs; --", "DROP_TABLE_runs_--"},
    {"Плата №5", "5"},
    {"a\nb", "a_b"},
    {"...", ""},
    {"", ""},
};

TEST(RecordNames, SerialsAreReducedToSafeCharacters) {
  for (const SerialCase& c : SERIAL_CASES) EXPECT_EQ(sSerial_For_File_Name(c.Serial), c.InName) << c.Serial;
  EXPECT_EQ(sSerial_For_File_Name(std::string(10000, '7')).size(), 64u);
}

TEST(RecordNames, NamesCarryTheSerialAndTheRunsEnd) {
  const std::int64_t end = 1797416430;  // the same moment in every test, named in local time
  const std::string report = sReport_File_Path("/r", "SN 1/2", end);
  EXPECT_EQ(report.rfind("/r/report-SN_1_2-", 0), 0u) << report;
  EXPECT_EQ(report.size(), std::string("/r/report-SN_1_2-YYYYMMDD-HHMMSS.pdf").size());
  EXPECT_EQ(sRun_File_Path("/r/", end).rfind("/r/run-", 0), 0u);
  EXPECT_EQ(sRecord_File_Path("", "result", "", end, ".json").rfind("result-2026", 0), 0u);
}

}  // namespace
