/*
 * Builds record file paths: the run and report functions supply prefix and extension, and one
 * shared function adds the cleaned serial, the local end time and the folder.
 */
#include "records/record_names.h"

#include "records/record_text.h"


namespace {

std::string sStamp(std::int64_t seconds) { return sLocal_Time_Format(seconds, "%Y%m%d-%H%M%S"); }

std::string sIn_Folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool bSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

}  // namespace

std::string sSerial_For_File_Name(const std::string& serial) {
  constexpr size_t kLimit = 64;
  std::string name;
  for (char c : serial) {
    if (name.size() >= kLimit) break;
    // This works on bytes, so a Cyrillic letter is two unsafe characters, yet a whole run of them
    // leaves one "_": "12/ 34" becomes "12_34".
    if (bSafe(c)) {
      // Dots are skipped until something else is kept: "../x" gives "x".
      if (c == '.' && name.empty()) continue;
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_' && name.size() > 1) name.pop_back();
  // The loop above stops at one character, so a serial of only "_" becomes empty here.
  return name == "_" ? std::string() : name;
}

std::string sRecord_File_Path(const std::string& folder, const std::string& prefix, const std::string& serial,
                              std::int64_t end_seconds, const std::string& extension) {
  const std::string safe = sSerial_For_File_Name(serial);
  // An empty cleaned serial drops its hyphen too, so no double hyphen appears.
  return sIn_Folder(folder, prefix + (safe.empty() ? "" : "-" + safe) + "-" + sStamp(end_seconds) + extension);
}

std::string sRun_File_Path(const std::string& folder, std::int64_t end_seconds) {
  return sRecord_File_Path(folder, "run", "", end_seconds, ".csv");
}

std::string sReport_File_Path(const std::string& folder, const std::string& serial, std::int64_t end_seconds) {
  return sRecord_File_Path(folder, "report", serial, end_seconds, ".pdf");
}
