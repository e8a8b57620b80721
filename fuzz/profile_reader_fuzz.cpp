// The profile functions on arbitrary file bytes: a read is always cut and terminated within its
// buffer, a shorter buffer gives a prefix of a longer one, parsing the written-out lines gives
// the same lines, and a value written is the value read back.
// Input: one byte choosing the section and key, then the file's bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/forms/profile.h"
#include "platform/forms/profile_file.h"

namespace {

// A folder in memory where there is one, so that each replaced file costs no disk flush.
const std::string& Path() {
  static const std::string path = [] {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder = std::string(base) + "/kivmar_fuzz_" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    return folder + "/Settings.ini";
  }();
  return path;
}

struct Name {
  const char* Section;
  const char* Key;
};
const Name kNames[4] = {
    {"S", "k"}, {"Settings_CheckBox", "CheckBox_Settings_Sound"}, {" s ", "K"}, {"Settings_Edit", "a b"}};

std::string Get(const char* section, const char* key, size_t size) {
  std::string buffer(size, '#');
  const size_t n = GetPrivateProfileStringA(section, key, "def", buffer.data(), size, Path().c_str());
  if (n >= size || buffer[n] != '\0') std::abort();
  return buffer.substr(0, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Name name = kNames[data[0] & 3];
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

  const ProfileFile parsed = ParseProfileText(content);
  const ProfileFile again = ParseProfileText(ProfileFileText(parsed));
  if (again.Lines != parsed.Lines || again.Newline != parsed.Newline ||
      again.ByteOrderMark != parsed.ByteOrderMark) {
    std::abort();
  }

  std::ofstream(Path(), std::ios::binary | std::ios::trunc) << content;
  const std::string whole = Get(name.Section, name.Key, PROFILE_VALUE_BUFFER);
  const std::string cut = Get(name.Section, name.Key, 4);
  if (whole.compare(0, cut.size(), cut) != 0 || Get(name.Section, name.Key, 1) != "") std::abort();

  if (!WritePrivateProfileStringA(name.Section, name.Key, "v1", Path().c_str())) std::abort();
  if (Get(name.Section, name.Key, PROFILE_VALUE_BUFFER) != "v1") std::abort();
  if (!WritePrivateProfileStringA(name.Section, name.Key, nullptr, Path().c_str())) std::abort();
  return 0;
}
