// The version block as a program file carries it, and where the lookup finds the program file.
//
// In the file the block sits behind a marker and its size (a 32-bit little-endian word);
// the lookup searches the file for the marker. The marker exists only once in any binary:
// inside the program's own embedded block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The marker that opens an embedded block.
std::string VersionResourceMarker();
// The bytes a file holds to carry `block`: marker, size, block.
std::vector<uint8_t> VersionResourceImage(const std::vector<uint8_t>& block);
// The block the program file carries (FileVersion "1.3.0.0", Russian, Windows-1251).
std::vector<uint8_t> ProgramVersionBlock();

// Makes ExecutablePath() name another file, so a lookup can be pointed at a file a test
// wrote; an empty path names the running executable again.
void SetExecutablePath(const std::string& path);
