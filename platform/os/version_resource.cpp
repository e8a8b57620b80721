#include "platform/os/version_resource.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/os/version_block_format.h"
#include "platform/os/version_info.h"

namespace {

// The marker is put together while compiling from two halves that never stand side by
// side anywhere else, so a search of a binary meets it only inside the embedded block.
constexpr std::string_view MARKER_HEAD = "KIVMAR_V";
constexpr std::string_view MARKER_TAIL = "ERINFO_1";
constexpr size_t MARKER_SIZE = MARKER_HEAD.size() + MARKER_TAIL.size();

constexpr uint16_t LANGUAGE_RUSSIAN = 0x0419;
constexpr uint16_t CODE_PAGE_WINDOWS_1251 = 0x04E3;

constexpr std::vector<uint8_t> ProgramBlockBytes() {
  constexpr std::pair<uint16_t, uint16_t> translations[] = {{LANGUAGE_RUSSIAN, CODE_PAGE_WINDOWS_1251}};
  constexpr version_block::StringEntry strings[] = {
      {"FileVersion", "1.3.0.0"},
      {"ProductVersion", "1.3.0.0"},
      {"OriginalFilename", "Kivmar_ADC"},
  };
  const version_block::TableView tables[] = {{LANGUAGE_RUSSIAN, CODE_PAGE_WINDOWS_1251, strings}};
  return version_block::Serialize(translations, tables);
}

constexpr std::vector<uint8_t> ProgramResourceBytes() {
  const std::vector<uint8_t> block = ProgramBlockBytes();
  std::vector<uint8_t> bytes;
  for (char c : MARKER_HEAD) bytes.push_back(static_cast<uint8_t>(c));
  for (char c : MARKER_TAIL) bytes.push_back(static_cast<uint8_t>(c));
  const uint32_t size = static_cast<uint32_t>(block.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
  bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

constexpr size_t PROGRAM_RESOURCE_SIZE = ProgramResourceBytes().size();

constexpr std::array<uint8_t, PROGRAM_RESOURCE_SIZE> MakeProgramResource() {
  std::array<uint8_t, PROGRAM_RESOURCE_SIZE> a{};
  const std::vector<uint8_t> bytes = ProgramResourceBytes();
  std::copy(bytes.begin(), bytes.end(), a.begin());
  return a;
}

std::string executable_path_override;

}  // namespace

// The program file's block. External linkage and `used` keep it in every executable that
// looks a version up, even one that never reads it in memory.
extern const std::array<uint8_t, PROGRAM_RESOURCE_SIZE> kivmar_program_version_resource;
[[gnu::used]] const std::array<uint8_t, PROGRAM_RESOURCE_SIZE> kivmar_program_version_resource =
    MakeProgramResource();

namespace {

// Reads the embedded bytes through a volatile view, so the compiler cannot fold them into
// a constant of its own (which would be a second copy of the marker in the binary).
std::vector<uint8_t> EmbeddedBytes(size_t from, size_t count) {
  const volatile uint8_t* p = kivmar_program_version_resource.data();
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = p[from + i];
  return out;
}

}  // namespace

std::string VersionResourceMarker() {
  const std::vector<uint8_t> bytes = EmbeddedBytes(0, MARKER_SIZE);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> VersionResourceImage(const std::vector<uint8_t>& block) {
  std::vector<uint8_t> image = EmbeddedBytes(0, MARKER_SIZE);
  const uint32_t size = static_cast<uint32_t>(block.size());
  for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(size >> (8 * i)));
  image.insert(image.end(), block.begin(), block.end());
  return image;
}

std::vector<uint8_t> ProgramVersionBlock() {
  return EmbeddedBytes(MARKER_SIZE + 4, PROGRAM_RESOURCE_SIZE - MARKER_SIZE - 4);
}

void SetExecutablePath(const std::string& path) {
  executable_path_override = path;
}

std::string ExecutablePath() {
  if (!executable_path_override.empty()) return executable_path_override;
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}
