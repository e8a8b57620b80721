#include "platform/forms/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The file's lines without their line ends, and the line end it uses ("\r\n" files stay so).
struct ProfileFile {
  std::vector<std::string> lines;
  std::string newline = "\n";
};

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

// Reads the whole file. False when it exists but cannot be read as a file; a missing file
// reads as empty.
bool bLoad(const char* path, ProfileFile& file) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return errno == ENOENT;
  std::string content;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return false;

  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) {
      file.lines.push_back(content.substr(start));
      break;
    }
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      if (file.lines.empty()) file.newline = "\r\n";
    }
    file.lines.push_back(line);
    start = end + 1;
  }
  if (!file.lines.empty() && !file.lines.back().empty() && file.lines.back().back() == '\r') {
    file.lines.back().pop_back();
  }
  return true;
}

// Rewrites the file in place (no temporary and rename, so a file we may not write stays refused).
bool bStore(const char* path, const ProfileFile& file) {
  std::string content;
  for (const std::string& line : file.lines) {
    content += line;
    content += file.newline;
  }
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  const bool flushed = std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  return written && flushed && closed;
}

// Index of the first line of the named section, or lines.size().
size_t iFind_Section(const ProfileFile& file, const std::string& section) {
  std::string name;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    if (bSection_Line(file.lines[i], name) && bSame_Name(name, section)) return i;
  }
  return file.lines.size();
}

// One past the last line of the section whose header is at `header`.
size_t iSection_End(const ProfileFile& file, size_t header) {
  std::string name;
  size_t i = header + 1;
  while (i < file.lines.size() && !bSection_Line(file.lines[i], name)) ++i;
  return i;
}

// Index of the key's line in the section, or lines.size().
size_t iFind_Key(const ProfileFile& file, size_t header, const std::string& key) {
  std::string name, value;
  const size_t end = iSection_End(file, header);
  for (size_t i = header + 1; i < end; ++i) {
    if (bKey_Line(file.lines[i], name, value) && bSame_Name(name, key)) return i;
  }
  return file.lines.size();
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

  ProfileFile file;
  if (!bLoad(path, file)) return iCopy_Out(fallback, buffer, size);
  const size_t header = iFind_Section(file, sTrim(section));
  if (header == file.lines.size()) return iCopy_Out(fallback, buffer, size);
  const size_t line = iFind_Key(file, header, sTrim(key));
  if (line == file.lines.size()) return iCopy_Out(fallback, buffer, size);

  std::string name, value;
  bKey_Line(file.lines[line], name, value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return iCopy_Out(value, buffer, size);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* path) {
  if (section == nullptr || path == nullptr) return false;
  ProfileFile file;
  if (!bLoad(path, file)) return false;

  const std::string section_name = sTrim(section);
  const size_t header = iFind_Section(file, section_name);
  if (key == nullptr) {
    // No key: the whole section goes.
    if (header != file.lines.size()) {
      file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(header),
                       file.lines.begin() + static_cast<std::ptrdiff_t>(iSection_End(file, header)));
    }
    return bStore(path, file);
  }

  const std::string key_name = sTrim(key);
  if (header == file.lines.size()) {
    if (value == nullptr) return true;  // nothing to delete
    file.lines.push_back("[" + section_name + "]");
    file.lines.push_back(key_name + "=" + value);
    return bStore(path, file);
  }

  const size_t line = iFind_Key(file, header, key_name);
  if (value == nullptr) {
    // No value: the key goes.
    if (line != file.lines.size()) file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(line));
    return bStore(path, file);
  }
  const std::string entry = key_name + "=" + value;
  if (line != file.lines.size()) {
    file.lines[line] = entry;
    return bStore(path, file);
  }

  // A new key goes after the last key of its section, before any blank lines that end it.
  size_t insert_at = header + 1;
  std::string name, old_value;
  const size_t end = iSection_End(file, header);
  for (size_t i = header + 1; i < end; ++i) {
    if (bKey_Line(file.lines[i], name, old_value)) insert_at = i + 1;
  }
  file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
  return bStore(path, file);
}
