// An INI file object over the profile functions: every read and write goes to the file at once.
#pragma once

#include <string>

class TIniFile {
 public:
  explicit TIniFile(const std::string& path) : path_(path) {}  // touches no file
  // Stores writes still held by BeginUpdate.
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;
  const std::string& FileName() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // A whole number in decimal or hexadecimal ("$", "0x", "0X"); anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  // Raise EIniFileException "Unable to write to <path>" when the write is refused.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // From BeginUpdate to UpdateFile the writes are held and the file is replaced once, at
  // UpdateFile: each write is still refused at once, and every read sees it. A refused write
  // stores the writes before it, so they stay in the file as if each had gone at once.
  void BeginUpdate();
  // Raises EIniFileException "Unable to write to <path>" when the held writes cannot be stored.
  void UpdateFile();

 private:
  std::string path_;
  bool held_ = false;
};
