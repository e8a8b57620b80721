/*
 * Works out the documents folder from the desktop's user-dirs.dirs text, falling back to a folder
 * under the home, then creates the program's subfolder there. The parser touches no files, so it
 * can be run on plain text.
 */
#include "platform/os/user_documents.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/os/user_folders.h"

std::string sDocuments_Dir_From_User_Dirs(const std::string& text, const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // Matching starts at the first character that is not blank, so a line commented out with #
    // does not count.
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    // Trailing blanks and a carriage return go first, since the quotes are removed only when the
    // closing one is the last character.
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
      value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home /home/u, "$HOME/Docs" becomes /home/u/Docs; 5 is the length of $HOME.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // A later assignment replaces an earlier one, as in a shell script.
    found = value;
  }
  return !found.empty() && found.front() == '/' ? found : std::string();
}

std::string UserDocumentsFolder(const std::string& program) {
  const std::string home = UserHomeFolder();
  if (home.empty()) return "";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path config =
      xdg != nullptr && xdg[0] == '/' ? std::filesystem::path(xdg) : std::filesystem::path(home) / ".config";
  std::string documents;
  std::ifstream dirs(config / "user-dirs.dirs");
  if (dirs) {
    std::stringstream text;
    text << dirs.rdbuf();
    documents = sDocuments_Dir_From_User_Dirs(text.str(), home);
  }
  // Reached alike when the file cannot be opened and when it gives no absolute path.
  if (documents.empty()) documents = (std::filesystem::path(home) / "Documents").string();
  const std::filesystem::path folder = std::filesystem::path(documents) / program;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) return "";
  return folder.string();
}
