// Profile (INI) functions with the Windows rules: names compared without regard to case,
// values read into a buffer of `size` characters, writes that reach the disk at once. A leading
// UTF-8 byte-order mark is no part of the text; a write replaces the file whole (profile_file.h).
#pragma once

#include <cstddef>
#include <string>

constexpr size_t PROFILE_VALUE_BUFFER = 2048;

// Copies the value (or the default) into buffer, cut to size - 1 characters and terminated.
// Returns the number of characters copied.
size_t GetPrivateProfileStringA(const char* section, const char* key, const char* def, char* buffer,
                                size_t size, const char* path);
// Replaces the key in place, appends a new key at the end of its section, appends a missing
// section at the end of the file, creates a missing file. False when the file cannot be written.
// With section, key and value all null: stores the writes held for the file (profile_file.h).
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* path);
