/*
 * Checks the version lookup from end to end: finding a version block inside a file, copying it
 * out, and looking up texts and language pairs in it. BuildVersionBlock makes a block,
 * VersionResourceImage puts it in the form a file carries, with a marker in front, and the
 * GetFileVersionInfo calls find it again in the file. VerQueryValueA works on the bytes in memory
 * alone, so the lookup tests need no file. The path given by ExecutablePath is process-wide state,
 * which the VersionFile fixture resets after each test.
 */
#include "platform/os/version_info.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/version_resource.h"

namespace {

namespace fs = std::filesystem;

// The size is asked for first and the buffer made to fit. Both a size of 0 and a failed copy come
// back as an empty vector, so callers cannot tell them apart.
std::vector<uint8_t> ReadWhole(const char* path) {
  const uint32_t size = GetFileVersionInfoSizeA(path, nullptr);
  if (size == 0) return {};
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoA(path, 0, size, block.data())) return {};
  return block;
}

// The text under the key, or "<none>" when the lookup fails.
std::string Text(const std::vector<uint8_t>& block, const std::string& sub_block) {
  void* value = nullptr;
  uint32_t length = 0;
  if (!VerQueryValueA(block.data(), sub_block.c_str(), &value, &length)) return "<none>";
  const char* text = static_cast<const char*>(value);
  EXPECT_EQ(length, std::strlen(text) + 1) << sub_block;
  return text;
}

std::vector<std::pair<uint16_t, uint16_t>> Translations(const std::vector<uint8_t>& block) {
  void* value = nullptr;
  uint32_t length = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length)) return {};
  EXPECT_EQ(length % 4, 0u);
  const auto* words = static_cast<const uint16_t*>(value);
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  // Each pair takes four bytes, the language word and then the code page word, so a length of 8
  // gives two pairs.
  for (uint32_t i = 0; i < length / 4; ++i) pairs.emplace_back(words[2 * i], words[2 * i + 1]);
  return pairs;
}

TEST(ProgramVersionTest, TheRunningExecutableCarriesFileVersion130) {
  const std::string self = ExecutablePath();
  ASSERT_EQ(fs::path(self).filename(), "test_os");
  // Starting at 99 shows that the call itself writes the 0 expected below.
  uint32_t handle = 99;
  EXPECT_GT(GetFileVersionInfoSizeA(self.c_str(), &handle), 0u);
  EXPECT_EQ(handle, 0u);
  const std::vector<uint8_t> block = ReadWhole(self.c_str());
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block, ProgramVersionBlock());
  // 0x0419 is Russian and 0x04E3 is code page 1251. The table name 041904E3 in the next lookup is
  // these two numbers written as four hex digits each.
  EXPECT_EQ(Translations(block), (std::vector<std::pair<uint16_t, uint16_t>>{{0x0419, 0x04E3}}));
  EXPECT_EQ(Text(block, "\\StringFileInfo\\041904E3\\FileVersion"), "1.3.0.0");
}

// A second copy of the marker anywhere in the binary (a folded constant, debug data) could
// be taken for the block; there must be exactly one.
TEST(ProgramVersionTest, TheMarkerOccursOnceInTheExecutable) {
  std::ifstream in(ExecutablePath(), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string marker = VersionResourceMarker();
  ASSERT_EQ(marker.size(), 16u);
  size_t count = 0;
  // The search goes on one byte after each hit, so even overlapping copies would be counted.
  for (size_t at = image.find(marker); at != std::string::npos; at = image.find(marker, at + 1)) ++count;
  EXPECT_EQ(count, 1u);
}

// Each table holds a language, a code page and its texts. ProductName stands in the first table
// only, and Comments is present but has no text, so the cases can tell a missing key from an empty
// value.
const std::vector<VersionStringTable> TWO_TABLES = {
    {0x0419, 0x04E3, {{"FileVersion", "1.3.0.0"}, {"ProductName", "Кивмар"}, {"Comments", ""}}},
    {0x0409, 0x04B0, {{"FileVersion", "2.0.0.1"}}},
};

struct LookupCase {
  const char* name;
  const char* sub_block;
  const char* text;  // "<none>": not found
};

class BuiltBlockLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BuiltBlockLookup, FindsTextsByLanguageAndKey) {
  const auto block = BuildVersionBlock({{0x0419, 0x04E3}, {0x0409, 0x04B0}}, TWO_TABLES);
  EXPECT_EQ(Text(block, GetParam().sub_block), GetParam().text);
}

// The table name must be eight hex digits, in either case of letter: 041904e3 is found, but seven
// digits or the letter O in place of a zero are not. A key is looked up only in the table named,
// with no fallback to the other one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltBlockLookup,
    ::testing::Values(LookupCase{"Russian", "\\StringFileInfo\\041904E3\\FileVersion", "1.3.0.0"},
                      LookupCase{"English", "\\StringFileInfo\\040904B0\\FileVersion", "2.0.0.1"},
                      LookupCase{"LowerCaseDigits", "\\StringFileInfo\\041904e3\\FileVersion", "1.3.0.0"},
                      LookupCase{"Utf8Value", "\\StringFileInfo\\041904E3\\ProductName", "Кивмар"},
                      LookupCase{"EmptyValue", "\\StringFileInfo\\041904E3\\Comments", ""},
                      LookupCase{"KeyOnlyInOtherTable", "\\StringFileInfo\\040904B0\\ProductName", "<none>"},
                      LookupCase{"UnknownKey", "\\StringFileInfo\\041904E3\\CompanyName", "<none>"},
                      LookupCase{"UnknownLanguage", "\\StringFileInfo\\042204E3\\FileVersion", "<none>"},
                      LookupCase{"SevenDigits", "\\StringFileInfo\\41904E3\\FileVersion", "<none>"},
                      LookupCase{"NotHex", "\\StringFileInfo\\0419O4E3\\FileVersion", "<none>"},
                      LookupCase{"NoKey", "\\StringFileInfo\\041904E3", "<none>"},
                      LookupCase{"Root", "\\", "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltBlockTest, TranslationListsThePairsInOrder) {
  const auto block = BuildVersionBlock({{0x0419, 0x04E3}, {0x0409, 0x04B0}}, TWO_TABLES);
  EXPECT_EQ(Translations(block),
            (std::vector<std::pair<uint16_t, uint16_t>>{{0x0419, 0x04E3}, {0x0409, 0x04B0}}));
}

// An empty list makes the lookup of the pairs fail instead of succeeding with length 0, and the
// texts do not depend on that list.
TEST(BuiltBlockTest, WithoutTranslationsTheEntryIsMissingButTextsRemain) {
  const auto block = BuildVersionBlock({}, TWO_TABLES);
  void* value = nullptr;
  uint32_t length = 0;
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  EXPECT_EQ(Text(block, "\\StringFileInfo\\041904E3\\FileVersion"), "1.3.0.0");
}

TEST(BuiltBlockTest, DamagedBlockIsNotReadPastItsEnd) {
  auto block = BuildVersionBlock({{0x0419, 0x04E3}}, {{0x0419, 0x04E3, {{"FileVersion", "1.3.0.0"}}}});
  // Claim far more strings than the block holds: the walk must stop at the block's end.
  const size_t string_count_at = 4 + 4 + 4 + 4 + 4 + 4;
  // With the low byte first, the count of one string becomes 65535. Asking for a key that is not
  // there forces the walk past the only real string.
  block[string_count_at] = 0xFF;
  block[string_count_at + 1] = 0xFF;
  EXPECT_EQ(Text(block, "\\StringFileInfo\\041904E3\\Missing"), "<none>");
  // Claim a text longer than the block.
  auto block2 = BuildVersionBlock({}, {{0x0419, 0x04E3, {{"FileVersion", "1.3.0.0"}}}});
  block2[4 + 4 + 4 + 4 + 4 + 4] = 0x7F;
  block2[4 + 4 + 4 + 4 + 4 + 4 + 1] = 0x7F;
  EXPECT_EQ(Text(block2, "\\StringFileInfo\\041904E3\\FileVersion"), "<none>");
  // Not a block at all.
  std::vector<uint8_t> junk(64, 0x41);
  EXPECT_EQ(Text(junk, "\\StringFileInfo\\041904E3\\FileVersion"), "<none>");
}

// Files a test writes to stand in for a program file.
class VersionFile : public ::testing::Test {
 protected:
  void TearDown() override {
    // Done here so that the path is reset even when a test stops early at a failed ASSERT.
    SetExecutablePath("");
    for (const auto& p : paths_) fs::remove(p);
  }
  std::string Write(const std::vector<uint8_t>& bytes) {
    // The process id keeps parallel runs apart and the count of files so far keeps one test's
    // files apart, which is why every written path must be added to paths_.
    const fs::path p = fs::temp_directory_path() / ("kivmar_version_" + std::to_string(getpid()) + "_" +
                                                    std::to_string(paths_.size()) + ".bin");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is handed out.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    paths_.push_back(p.string());
    return p.string();
  }
  static std::vector<uint8_t> Filler(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // The bytes wrap at 256: seed 1 gives 1, 32, 63 and so on. The same seed gives the same bytes
    // in every run.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 31);
    return v;
  }
  static std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  std::vector<std::string> paths_;
};

TEST_F(VersionFile, BlockInsideAFileIsFound) {
  const auto block = BuildVersionBlock({{0x0419, 0x04E3}}, {{0x0419, 0x04E3, {{"FileVersion", "9.8.7.6"}}}});
  const std::string path = Write(Join({Filler(5000, 1), VersionResourceImage(block), Filler(300, 2)}));
  // The size is that of the block alone, without the marker and size word before it or the filler
  // around it.
  EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), block.size());
  EXPECT_EQ(ReadWhole(path.c_str()), block);
}

TEST_F(VersionFile, MarkerAcrossTheReadingBoundaryIsFound) {
  const auto block = BuildVersionBlock({{0x0419, 0x04E3}}, {{0x0419, 0x04E3, {{"FileVersion", "1.0"}}}});
  const size_t piece = 1 << 20;  // the lookup reads the file in pieces of this size
  // The marker is 16 bytes long. At piece - 7 it has 7 bytes in the first piece and 9 in the next,
  // piece - 15 and piece - 1 leave a single byte on one side, piece - 16 ends exactly at the
  // boundary, and piece starts right on it.
  for (size_t before : {piece - 7, piece - 16, piece - 15, piece - 1, piece}) {
    const std::string path = Write(Join({Filler(before, 3), VersionResourceImage(block)}));
    EXPECT_EQ(ReadWhole(path.c_str()), block) << "marker at " << before;
  }
}

TEST_F(VersionFile, DamagedCopyIsSkippedForTheSoundOneAfterIt) {
  const auto block = BuildVersionBlock({{0x0419, 0x04E3}}, {{0x0419, 0x04E3, {{"FileVersion", "1.3.0.0"}}}});
  std::vector<uint8_t> damaged = VersionResourceImage(block);
  // The size word follows the 16 marker bytes, at 16 to 19. Setting its lowest and highest bytes
  // claims about 2 GB.
  damaged[16] = 0xFF;  // its size word no longer fits the block
  damaged[19] = 0x7F;
  const std::string marker = VersionResourceMarker();
  const std::vector<uint8_t> marker_only(marker.begin(), marker.end());
  // The bare marker is a second false hit, because filler bytes stand where its size word would
  // be. The search has to go on after both of them to reach the last image.
  const std::string path =
      Write(Join({damaged, Filler(100, 4), marker_only, Filler(40, 5), VersionResourceImage(block)}));
  EXPECT_EQ(ReadWhole(path.c_str()), block);
}

TEST_F(VersionFile, FileWithoutBlockOrMissingFileHasNone) {
  const std::string plain = Write(Filler(70000, 6));
  const std::string missing = (fs::temp_directory_path() / "kivmar_version_no_such_file.bin").string();
  for (const std::string& path : {plain, missing, std::string()}) {
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), 0u) << path;
    std::vector<uint8_t> buffer(256);
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, 256, buffer.data())) << path;
  }
  EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

TEST_F(VersionFile, BufferTooSmallIsRefused) {
  const auto block = BuildVersionBlock({{0x0419, 0x04E3}}, {{0x0419, 0x04E3, {{"FileVersion", "1.3.0.0"}}}});
  const std::string path = Write(VersionResourceImage(block));
  // One byte short is enough to be refused. The call after it claims ample room but gives no
  // buffer, and fails too.
  std::vector<uint8_t> buffer(block.size() - 1, 0xEE);
  EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, static_cast<uint32_t>(buffer.size()), buffer.data()));
  EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, 4096, nullptr));
}

TEST_F(VersionFile, ExecutablePathCanBePointedAtAnotherFile) {
  // Ten bytes of filler will do, since the path is only stored and given back here, not searched
  // for a block.
  const std::string path = Write(Filler(10, 7));
  SetExecutablePath(path);
  EXPECT_EQ(ExecutablePath(), path);
  SetExecutablePath("");
  EXPECT_EQ(fs::path(ExecutablePath()), fs::canonical("/proc/self/exe"));
}

}  // namespace
