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
    {"Плата №5", "Плата_5"},
    {"ПЛ-0007", "ПЛ-0007"},
    {".ПЛ-0007", "ПЛ-0007"},
    {"Zürich-Ωmega", "Zürich-Ωmega"},
    {"ПЛ\xE2\x80\xAE"
     "7",
     "ПЛ_7"},                   // a direction mark is no letter
    {"ПЛ\xFF\xD0-7", "ПЛ_-7"},  // bytes that are no UTF-8 character
    {"\xD0\x9F\xD0", "П"},      // a character cut short at the end
    {"a\x7F\x1B[2Jb", "a_2Jb"},
    {"a\nb", "a_b"},
    {"...", ""},
    {"", ""},
};

TEST(RecordNames, SerialsAreReducedToSafeCharacters) {
  for (const SerialCase& c : SERIAL_CASES) EXPECT_EQ(sSerial_For_File_Name(c.Serial), c.InName) << c.Serial;
  EXPECT_EQ(sSerial_For_File_Name(std::string(10000, '7')).size(), 64u);
  // The bound is in bytes, and never cuts a letter in two.
  std::string cyrillic;
  for (int i = 0; i < 40; ++i) cyrillic += "Я";
  EXPECT_EQ(sSerial_For_File_Name(cyrillic), cyrillic.substr(0, 64));
  EXPECT_EQ(sSerial_For_File_Name(std::string(63, 'a') + "ЯЯ"), std::string(63, 'a'));
}

TEST(RecordNames, NamesCarryTheSerialAndTheRunsEnd) {
  const std::int64_t end = 1797416430;  // the same moment in every test, named in local time
  const std::string report = sReport_File_Path("/r", "SN 1/2", end);
  EXPECT_EQ(report.rfind("/r/report-SN_1_2-", 0), 0u) << report;
  EXPECT_EQ(report.size(), std::string("/r/report-SN_1_2-YYYYMMDD-HHMMSS.pdf").size());
  EXPECT_EQ(sRun_File_Path("/r/", end).rfind("/r/run-", 0), 0u);
  EXPECT_EQ(sRecord_File_Path("", "result", "", end, ".json").rfind("result-2026", 0), 0u);
  // A second run of the same names: the copy number before the extension.
  const std::string first = sRecord_File_Path("/r", "run", "ПЛ-0007", end, ".csv");
  const std::string second = sRecord_File_Path("/r", "run", "ПЛ-0007", end, ".csv", 2);
  EXPECT_EQ(first.rfind("/r/run-ПЛ-0007-", 0), 0u) << first;
  EXPECT_EQ(second, first.substr(0, first.size() - 4) + "-2.csv");
}

}  // namespace
