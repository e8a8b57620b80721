#include "platform/forms/profile.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/profile_file.h"

namespace {

std::string sTrim(const std::string& s) {
  const char* blanks = " \t\r";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

char cLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool bSame_Name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (cLower(a[i]) != cLower(b[i])) return false;
  }
  return true;
}

// The section a line opens, if it is a section line.
bool bSection_Line(const std::string& line, std::string& name) {
  const std::string trimmed = sTrim(line);
  if (trimmed.empty() || trimmed[0] != '[') return false;
  const size_t close = trimmed.find(']');
  name = sTrim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// The key and value of a line, if it holds an equals sign.
bool bKey_Line(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = sTrim(line.substr(0, eq));
  value = sTrim(line.substr(eq + 1));
  return true;
}

// Index of the first line of the named section, or lines.size().
size_t iFind_Section(const ProfileFile& file, const std::string& section) {
  std::string name;
  for (size_t i = 0; i < file.Lines.size(); ++i) {
    if (bSection_Line(file.Lines[i], name) && bSame_Name(name, section)) return i;
  }
  return file.Lines.size();
}

// One past the last line of the section whose header is at `header`.
size_t iSection_End(const ProfileFile& file, size_t header) {
  std::string name;
  size_t i = header + 1;
  while (i < file.Lines.size() && !bSection_Line(file.Lines[i], name)) ++i;
  return i;
}

// Index of the key's line in the section, or lines.size().
size_t iFind_Key(const ProfileFile& file, size_t header, const std::string& key) {
  std::string name, value;
  const size_t end = iSection_End(file, header);
  for (size_t i = header + 1; i < end; ++i) {
    if (bKey_Line(file.Lines[i], name, value) && bSame_Name(name, key)) return i;
  }
  return file.Lines.size();
}

size_t iCopy_Out(const std::string& text, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

}  // namespace

size_t GetPrivateProfileStringA(const char* section, const char* key, const char* def, char* buffer,
                                size_t size, const char* path) {
  // Trailing blanks of the default are not part of it.
  std::string fallback = def != nullptr ? def : "";
  while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t')) fallback.pop_back();
  if (section == nullptr || key == nullptr || path == nullptr) return iCopy_Out(fallback, buffer, size);

  const ProfileFile* loaded = FindProfileFile(path);
  if (loaded == nullptr) return iCopy_Out(fallback, buffer, size);
  const ProfileFile& file = *loaded;
  const size_t header = iFind_Section(file, sTrim(section));
  if (header == file.Lines.size()) return iCopy_Out(fallback, buffer, size);
  const size_t line = iFind_Key(file, header, sTrim(key));
  if (line == file.Lines.size()) return iCopy_Out(fallback, buffer, size);

  std::string name, value;
  bKey_Line(file.Lines[line], name, value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return iCopy_Out(value, buffer, size);
}

namespace {

// Applies one write to the lines. False when it changes nothing that needs writing.
bool bApply_Write(ProfileFile& file, const char* section, const char* key, const char* value) {
  const std::string section_name = sTrim(section);
  const size_t header = iFind_Section(file, section_name);
  if (key == nullptr) {
    // No key: the whole section goes.
    if (header != file.Lines.size()) {
      file.Lines.erase(file.Lines.begin() + static_cast<std::ptrdiff_t>(header),
                       file.Lines.begin() + static_cast<std::ptrdiff_t>(iSection_End(file, header)));
    }
    return true;
  }

  const std::string key_name = sTrim(key);
  if (header == file.Lines.size()) {
    if (value == nullptr) return false;  // nothing to delete
    file.Lines.push_back("[" + section_name + "]");
    file.Lines.push_back(key_name + "=" + value);
    return true;
  }

  const size_t line = iFind_Key(file, header, key_name);
  if (value == nullptr) {
    // No value: the key goes.
    if (line != file.Lines.size()) file.Lines.erase(file.Lines.begin() + static_cast<std::ptrdiff_t>(line));
    return true;
  }
  std::string entry = key_name + "=" + value;
  if (line != file.Lines.size()) {
    file.Lines[line] = std::move(entry);
    return true;
  }

  // A new key goes after the last key of its section, before any blank lines that end it.
  size_t insert_at = header + 1;
  std::string name, old_value;
  const size_t end = iSection_End(file, header);
  for (size_t i = header + 1; i < end; ++i) {
    if (bKey_Line(file.Lines[i], name, old_value)) insert_at = i + 1;
  }
  file.Lines.insert(file.Lines.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(entry));
  return true;
}

}  // namespace

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* path) {
  if (path == nullptr) return false;
  // All three left out: store the writes held for the file.
  if (section == nullptr && key == nullptr && value == nullptr) return bFlush_Profile_Writes(path);
  if (section == nullptr) return false;
  return bChange_Profile_File(path,
                              [&](ProfileFile& file) { return bApply_Write(file, section, key, value); });
}
