// Names of the record files, stamped with the run's end and, where a serial is known, the board's
// serial reduced to characters safe in any file name.
#pragma once

#include <cstdint>
#include <string>

// The serial as part of a file name: ASCII letters and digits, "-", "_", "." and the letters of
// the Latin, Greek and Cyrillic alphabets kept ("ПЛ-0007" stays as it is), every other run of
// characters (a "/", a control character, a sign, bytes that are not UTF-8) one "_", at most
// 64 bytes and never half a character, no leading "."; empty for an empty serial.
std::string sSerial_For_File_Name(const std::string& serial);

// "<prefix>[-<serial>]-YYYYMMDD-HHMMSS[-<copy>]<extension>" in the folder; the copy number, from
// 2 on, tells apart the files of runs whose names would be the same.
std::string sRecord_File_Path(const std::string& folder, const std::string& prefix, const std::string& serial,
                              std::int64_t end_seconds, const std::string& extension, int copy = 1);
// The run's data: "run-YYYYMMDD-HHMMSS.csv".
std::string sRun_File_Path(const std::string& folder, std::int64_t end_seconds);
// The report: "report-<serial>-YYYYMMDD-HHMMSS.pdf".
std::string sReport_File_Path(const std::string& folder, const std::string& serial, std::int64_t end_seconds);
