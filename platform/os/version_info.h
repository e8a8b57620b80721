// The version block an executable carries, and its lookup by the usual steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Size of the version block of the file, 0 when it has none.
uint32_t GetFileVersionInfoSizeA(const char* path, uint32_t* handle);
bool GetFileVersionInfoA(const char* path, uint32_t handle, uint32_t size, void* data);
// "\\VarFileInfo\\Translation" gives pairs of 16-bit words (language, code page);
// "\\StringFileInfo\\041904E3\\FileVersion" gives a zero-terminated text.
bool VerQueryValueA(const void* block, const char* sub_block, void** buffer, uint32_t* length);

// The full path of the running executable.
std::string ExecutablePath();

// Builds a version block (for the program file and for tests). No translation entries when
// `translations` is empty.
struct VersionStringTable {
  uint16_t language;
  uint16_t code_page;
  std::vector<std::pair<std::string, std::string>> strings;
};
std::vector<uint8_t> BuildVersionBlock(const std::vector<std::pair<uint16_t, uint16_t>>& translations,
                                       const std::vector<VersionStringTable>& tables);
