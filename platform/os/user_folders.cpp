#include "platform/os/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

bool FolderIsWritable(const std::string& folder) {
  return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string UserHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return "";
  return found->pw_dir;
}

namespace {

// The places the XDG rules give, in their order: $XDG_CONFIG_HOME when it is an absolute path
// (a relative one is to be ignored), then <home>/.config.
std::vector<std::filesystem::path> ConfigBases() {
  std::vector<std::filesystem::path> bases;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string home = UserHomeFolder();
  if (xdg != nullptr && xdg[0] == '/') bases.emplace_back(xdg);
  if (!home.empty()) bases.push_back(std::filesystem::path(home) / ".config");
  return bases;
}

// The folder exists (made with its parents if need be) and this user may create files in it.
bool bFolder_Ready(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error) && FolderIsWritable(folder.string());
}

}  // namespace

std::string UserConfigFolder(const std::string& program) {
  const std::vector<std::filesystem::path> bases = ConfigBases();
  for (const std::filesystem::path& base : bases) {
    const std::filesystem::path folder = base / program;
    if (bFolder_Ready(folder)) return folder.string();
  }
  // Nowhere to write: the first place tried, so that a refused write says where it tried.
  return bases.empty() ? std::string() : (bases.front() / program).string();
}
