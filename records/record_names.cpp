/*
 * Builds the paths of record files in two ways. sRecord_File_Path joins the prefix, the reduced
 * serial, the local-time stamp, the copy number and the extension itself, while sRun_File_Path and
 * sReport_File_Path fill a bare RunResult with the few fields they are given and let a sink found
 * by its id name the file. The serial is reduced in one pass over whole UTF-8 characters.
 */
#include "records/record_names.h"

#include "records/record_text.h"
#include "records/sinks/record_sinks.h"
#include "records/utf8_text.h"

namespace {

std::string sStamp(std::int64_t seconds) {
  return sLocal_Time_Format(seconds, "%Y%m%d-%H%M%S");
}

std::string sIn_Folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool bSafe_Ascii(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// The letters of the alphabets a serial is typed in: Latin with its accents, Greek, Cyrillic.
// Signs, spaces, invisible and direction marks are not among them.
bool bLetter(char32_t code) {
  struct Range {
    char32_t First, Last;
  };
  // The gaps leave out signs lying among the letters, such as 0x00D7 (×) and 0x00F7 (÷); 0x03F6, a
  // sign inside the Greek range, is refused below.
  static const Range LETTERS[] = {
      {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x024F}, {0x0386, 0x0386},
      {0x0388, 0x03FF}, {0x0400, 0x0481}, {0x048A, 0x052F},
  };
  for (const Range& r : LETTERS)
    if (code >= r.First && code <= r.Last) return code != 0x03F6;
  return false;
}

}  // namespace

std::string sSerial_For_File_Name(const std::string& serial) {
  constexpr size_t kLimit = 64;
  std::string name;
  for (size_t i = 0; i < serial.size();) {
    const unsigned char c = static_cast<unsigned char>(serial[i]);
    char32_t code = 0;
    size_t n = Utf8_Character(serial, i, code);
    const bool kept = n == 1 ? bSafe_Ascii(c) : n > 1 && bLetter(code);
    if (n == 0) n = 1;  // a byte that is no character goes alone
    // Leading dots and leading refused characters add nothing, and a later run of refused ones
    // adds one "_": "/7//8/" gives "7_8_", trimmed to "7_8" after the loop.
    if (kept) {
      if (c == '.' && name.empty()) {
        i += n;
        continue;
      }
      // Stops before a character that would pass the limit: at 63 bytes a two-byte letter is left
      // out whole.
      if (name.size() + n > kLimit) break;
      name.append(serial, i, n);
    } else if (!name.empty() && name.back() != '_') {
      if (name.size() + 1 > kLimit) break;
      name += '_';
    }
    i += n;
  }
  while (!name.empty() && name.back() == '_' && name.size() > 1) name.pop_back();
  // A serial of underscores alone counts as empty, so the path gets no serial part.
  return name == "_" ? std::string() : name;
}

std::string sRecord_File_Path(const std::string& folder, const std::string& prefix, const std::string& serial,
                              std::int64_t end_seconds, const std::string& extension, int copy) {
  const std::string safe = sSerial_For_File_Name(serial);
  return sIn_Folder(folder, prefix + (safe.empty() ? "" : "-" + safe) + "-" + sStamp(end_seconds) +
                                (copy > 1 ? "-" + std::to_string(copy) : std::string()) + extension);
}

std::string sRun_File_Path(const std::string& folder, std::int64_t end_seconds) {
  RunResult result;
  result.Identity.EndSeconds = end_seconds;
  return RecordSinkPath(*Find_Record_Sink("data-csv"), result, folder);
}

std::string sReport_File_Path(const std::string& folder, const std::string& serial,
                              std::int64_t end_seconds) {
  RunResult result;
  result.Serial = serial;
  result.Identity.EndSeconds = end_seconds;
  return RecordSinkPath(*Find_Record_Sink("report-pdf"), result, folder);
}
