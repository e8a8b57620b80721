#include "platform/os/version_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/os/version_block_format.h"
#include "platform/os/version_resource.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool LooksLikeBlock(const std::vector<uint8_t>& block) {
  return block.size() >= 16 && ReadU32(block.data()) == block.size() &&
         std::memcmp(block.data() + 4, version_block::FORMAT_TAG, 4) == 0;
}

// The block behind the marker at `offset` of the file, when a sound one is there.
std::optional<std::vector<uint8_t>> BlockAt(const std::string& path, uint64_t offset, size_t marker_size) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset + marker_size));
  uint8_t size_bytes[4];
  if (!file.read(reinterpret_cast<char*>(size_bytes), 4)) return std::nullopt;
  const uint32_t size = ReadU32(size_bytes);
  if (size > version_block::LARGEST_BLOCK) return std::nullopt;
  std::vector<uint8_t> block(size);
  if (!file.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(size)))
    return std::nullopt;
  if (!LooksLikeBlock(block)) return std::nullopt;
  return block;
}

// Searches the file piece by piece for the first marker followed by a sound block.
std::optional<std::vector<uint8_t>> FindBlock(const char* path) {
  if (!path || !*path) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string marker = VersionResourceMarker();
  constexpr size_t CHUNK = 1 << 20;
  std::string window;  // the tail of the previous piece, then the new piece
  uint64_t window_offset = 0;
  std::string piece(CHUNK, '\0');
  while (file) {
    file.read(piece.data(), CHUNK);
    const size_t got = static_cast<size_t>(file.gcount());
    if (got == 0) break;
    window.append(piece, 0, got);
    for (size_t at = window.find(marker); at != std::string::npos; at = window.find(marker, at + 1)) {
      if (auto block = BlockAt(path, window_offset + at, marker.size())) return block;
    }
    // A marker cut in two by the piece boundary is found with the next piece.
    const size_t keep = std::min(window.size(), marker.size() - 1);
    window_offset += window.size() - keep;
    window.erase(0, window.size() - keep);
  }
  return std::nullopt;
}

// The running program file cannot be written while it runs, so its block is read once;
// every window start-up asks for it twice.
std::optional<std::vector<uint8_t>> FindBlockCached(const char* path) {
  struct stat self {};
  struct stat file {};
  const bool is_self = path && stat("/proc/self/exe", &self) == 0 && stat(path, &file) == 0 &&
                       self.st_dev == file.st_dev && self.st_ino == file.st_ino;
  if (!is_self) return FindBlock(path);
  static std::optional<std::optional<std::vector<uint8_t>>> own_block;
  if (!own_block) own_block = FindBlock(path);
  return *own_block;
}

bool SameTextAnyCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string_view> PathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t cut = path.find('\\');
    std::string_view part = path.substr(0, cut);
    if (!part.empty()) parts.push_back(part);
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return parts;
}

std::optional<uint32_t> ParseHex8(std::string_view digits) {
  if (digits.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isxdigit(u)) return std::nullopt;
    const int d = std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return value;
}

// Walks a block with every read checked against its stated size, so a damaged block
// gives "not found" rather than a read past its end.
class BlockReader {
 public:
  BlockReader(const uint8_t* block, uint32_t size) : block_(block), size_(size) {}
  bool Has(uint32_t count) const { return count <= size_ && pos_ <= size_ - count; }
  bool U32(uint32_t& v) {
    if (!Has(4)) return false;
    v = ReadU32(block_ + pos_);
    pos_ += 4;
    return true;
  }
  bool U16(uint16_t& v) {
    if (!Has(2)) return false;
    v = ReadU16(block_ + pos_);
    pos_ += 2;
    return true;
  }
  bool Skip(uint32_t count) {
    if (!Has(count)) return false;
    pos_ += count;
    return true;
  }
  // A text item: where its bytes start and how many, terminating zero included.
  bool Text(const uint8_t*& text, uint32_t& count) {
    if (!U32(count) || count == 0 || !Has(count)) return false;
    text = block_ + pos_;
    if (text[count - 1] != 0) return false;
    const uint32_t padded = (count + 3) / 4 * 4;
    return Skip(std::min(padded, size_ - pos_));
  }
  const uint8_t* Here() const { return block_ + pos_; }

 private:
  const uint8_t* block_;
  uint32_t size_;
  uint32_t pos_ = 0;
};

}  // namespace

std::vector<uint8_t> BuildVersionBlock(const std::vector<std::pair<uint16_t, uint16_t>>& translations,
                                       const std::vector<VersionStringTable>& tables) {
  std::vector<std::vector<version_block::StringEntry>> entries;
  std::vector<version_block::TableView> views;
  entries.reserve(tables.size());
  for (const VersionStringTable& table : tables) {
    std::vector<version_block::StringEntry>& e = entries.emplace_back();
    for (const auto& [key, value] : table.strings) e.push_back({key, value});
    views.push_back({table.language, table.code_page, e});
  }
  return version_block::Serialize(translations, views);
}

uint32_t GetFileVersionInfoSizeA(const char* path, uint32_t* handle) {
  if (handle) *handle = 0;
  const auto block = FindBlockCached(path);
  return block ? static_cast<uint32_t>(block->size()) : 0;
}

// A buffer too small for the whole block is refused rather than filled with a cut block.
bool GetFileVersionInfoA(const char* path, uint32_t /*handle*/, uint32_t size, void* data) {
  if (!data) return false;
  const auto block = FindBlockCached(path);
  if (!block || block->size() > size) return false;
  std::memcpy(data, block->data(), block->size());
  return true;
}

// Keys and the language/code-page digits are matched without regard to letter case. A
// text's length counts its terminating zero; the translation's length is in bytes. A block
// without translation entries has no "\VarFileInfo\Translation" at all.
bool VerQueryValueA(const void* block, const char* sub_block, void** buffer, uint32_t* length) {
  if (!block || !sub_block || !buffer || !length) return false;
  const auto* bytes = static_cast<const uint8_t*>(block);
  const uint32_t size = ReadU32(bytes);
  if (size < 12 || std::memcmp(bytes + 4, version_block::FORMAT_TAG, 4) != 0) return false;
  BlockReader r(bytes, size);
  uint32_t translation_count = 0;
  if (!r.Skip(8) || !r.U32(translation_count) || translation_count > size / 4) return false;
  const uint8_t* translations = r.Here();
  if (!r.Skip(translation_count * 4)) return false;

  const std::vector<std::string_view> parts = PathParts(sub_block);
  if (parts.size() == 2 && SameTextAnyCase(parts[0], "VarFileInfo") &&
      SameTextAnyCase(parts[1], "Translation")) {
    if (translation_count == 0) return false;
    *buffer = const_cast<uint8_t*>(translations);
    *length = translation_count * 4;
    return true;
  }
  if (parts.size() != 3 || !SameTextAnyCase(parts[0], "StringFileInfo")) return false;
  const auto wanted = ParseHex8(parts[1]);
  if (!wanted) return false;

  uint32_t table_count = 0;
  if (!r.U32(table_count)) return false;
  for (uint32_t t = 0; t < table_count; ++t) {
    uint16_t language = 0;
    uint16_t code_page = 0;
    uint32_t string_count = 0;
    if (!r.U16(language) || !r.U16(code_page) || !r.U32(string_count)) return false;
    const bool this_table = (static_cast<uint32_t>(language) << 16 | code_page) == *wanted;
    for (uint32_t s = 0; s < string_count; ++s) {
      const uint8_t* key = nullptr;
      const uint8_t* value = nullptr;
      uint32_t key_count = 0;
      uint32_t value_count = 0;
      if (!r.Text(key, key_count) || !r.Text(value, value_count)) return false;
      const std::string_view key_text(reinterpret_cast<const char*>(key), key_count - 1);
      if (this_table && SameTextAnyCase(key_text, parts[2])) {
        *buffer = const_cast<uint8_t*>(value);
        *length = value_count;
        return true;
      }
    }
  }
  return false;
}
