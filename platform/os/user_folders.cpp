#include "platform/os/user_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

bool FolderIsWritable(const std::string& folder) {
  return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

namespace {

// The places the XDG rules give, in their order: $XDG_CONFIG_HOME when it is an absolute path
// (a relative one is to be ignored), then $HOME/.config.
std::vector<std::filesystem::path> ConfigBases() {
  std::vector<std::filesystem::path> bases;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') bases.emplace_back(xdg);
  if (home != nullptr && home[0] == '/') bases.push_back(std::filesystem::path(home) / ".config");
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
