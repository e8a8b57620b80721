// Names of the record files, stamped with the run's end and, where a serial is known, the board's
// serial reduced to characters safe in any file name.
#pragma once

#include <cstdint>
#include <string>

// The serial as part of a file name: ASCII letters, digits, "-", "_" and "." kept, every other
// run of characters one "_", at most 64 characters, no leading "."; empty for an empty serial.
std::string sSerial_For_File_Name(const std::string& serial);

// "<prefix>[-<serial>]-YYYYMMDD-HHMMSS<extension>" in the folder.
std::string sRecord_File_Path(const std::string& folder, const std::string& prefix, const std::string& serial,
                              std::int64_t end_seconds, const std::string& extension);
// The run's data: "run-YYYYMMDD-HHMMSS.csv".
std::string sRun_File_Path(const std::string& folder, std::int64_t end_seconds);
// The report: "report-<serial>-YYYYMMDD-HHMMSS.pdf".
std::string sReport_File_Path(const std::string& folder, const std::string& serial, std::int64_t end_seconds);
