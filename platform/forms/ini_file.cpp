/*
 * Reads and writes text through the profile functions, with integers and booleans converted on top
 * of ReadString and WriteString. held_ records that writes to this path are being held back; the
 * profile call with three null arguments stores them, from UpdateFile, a refused write or the
 * destructor, whichever comes first.
 */
#include "platform/forms/ini_file.h"

#include "platform/forms/exceptions.h"
#include "platform/forms/number_text.h"
#include "platform/forms/profile.h"
#include "platform/forms/profile_file.h"

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  char buffer[PROFILE_VALUE_BUFFER];
  const size_t n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, sizeof buffer,
                                            path_.c_str());
  return std::string(buffer, n);
}

// An absent key reads as empty text, which StrToInt rejects, so missing and malformed values both
// give def.
int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  return StrToIntDef(ReadString(section, key, ""), def);
}

// Any nonzero number is true: "2" gives true, while "yes" is no number and gives def.
bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path_.c_str())) {
    if (held_) {
      // Cleared first so the destructor does not store again; the result below is ignored because
      // the exception already reports a failure.
      held_ = false;
      WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
    }
    throw EIniFileException("Unable to write to " + path_);
  }
}

TIniFile::~TIniFile() {
  if (held_) WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
}

void TIniFile::BeginUpdate() {
  held_ = true;
  HoldProfileWrites(path_);
}

void TIniFile::UpdateFile() {
  held_ = false;
  if (!WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str())) {
    throw EIniFileException("Unable to write to " + path_);
  }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}
