// The byte layout of a version block, shared by the builder, the lookup and the block
// the program file carries (built while compiling, so the writer is constexpr).
//
// All numbers are little-endian 32-bit words unless said otherwise; every item starts on a
// 4-byte boundary from the block's start, so the translation words can be read in place.
//
//   block size (whole block)        format tag "KVB1"
//   translation count N             N x (language u16, code page u16)
//   table count T                   T x table
//   table: language u16, code page u16, string count S, S x (key text, value text)
//   text:  byte count including the terminating zero, the bytes, zero, padding to 4
//
// Inside a program file the block follows a marker and its own size (see version_resource.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace version_block {

constexpr uint8_t FORMAT_TAG[4] = {'K', 'V', 'B', '1'};
// Larger blocks are taken as damage, not as a version block.
constexpr uint32_t LARGEST_BLOCK = 1u << 20;

struct StringEntry {
  std::string_view key;
  std::string_view value;
};

struct TableView {
  uint16_t language;
  uint16_t code_page;
  std::span<const StringEntry> strings;
};

class Writer {
 public:
  constexpr void U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  constexpr void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v & 0xFFFF));
    U16(static_cast<uint16_t>(v >> 16));
  }
  constexpr void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  constexpr void Bytes(std::span<const uint8_t> b) {
    for (uint8_t c : b) bytes_.push_back(c);
  }
  constexpr void Text(std::string_view t) {
    U32(static_cast<uint32_t>(t.size() + 1));
    for (char c : t) bytes_.push_back(static_cast<uint8_t>(c));
    bytes_.push_back(0);
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  constexpr size_t Size() const { return bytes_.size(); }
  constexpr std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

constexpr std::vector<uint8_t> Serialize(std::span<const std::pair<uint16_t, uint16_t>> translations,
                                         std::span<const TableView> tables) {
  Writer w;
  w.U32(0);  // the size, known at the end
  w.Bytes(FORMAT_TAG);
  w.U32(static_cast<uint32_t>(translations.size()));
  for (const auto& [language, code_page] : translations) {
    w.U16(language);
    w.U16(code_page);
  }
  w.U32(static_cast<uint32_t>(tables.size()));
  for (const TableView& table : tables) {
    w.U16(table.language);
    w.U16(table.code_page);
    w.U32(static_cast<uint32_t>(table.strings.size()));
    for (const StringEntry& s : table.strings) {
      w.Text(s.key);
      w.Text(s.value);
    }
  }
  w.PatchU32(0, static_cast<uint32_t>(w.Size()));
  return w.Take();
}

}  // namespace version_block
