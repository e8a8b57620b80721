/*
 * Chooses the default folder for records and creates one on demand. Both folder queries share one
 * helper and differ only in the settings path they pass, so a folder set beforehand makes them
 * agree.
 */
#include "app/records_folder.h"

#include <filesystem>
#include <system_error>

#include "app/settings_file.h"
#include "platform/os/user_documents.h"
#include "platform/os/version_info.h"

namespace {

std::string RecordsFolder;

std::string RecordsFolderBeside(const std::string& settings_path) {
  if (!RecordsFolder.empty()) return RecordsFolder;
  const std::string executable = ExecutablePath();
  // Matches at the start only: "/usr/bin/x" counts as installed, "/opt/usr/x" does not.
  if (executable.rfind("/usr/", 0) == 0) {
    const std::string documents = UserDocumentsFolder("Kivmar");
    if (!documents.empty()) return documents;
  }
  return std::filesystem::path(settings_path).parent_path().string();
}

}  // namespace

std::string sRecords_Folder() {
  return RecordsFolderBeside(sSettings_Path());
}

std::string sStation_Records_Folder() {
  return RecordsFolderBeside(sSettings_Station_Path());
}

void vRecords_Set_Folder(const std::string& folder) {
  RecordsFolder = folder;
}

bool bRecords_Folder_Make(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The folder's state decides, not the error from creating it.
  return std::filesystem::is_directory(folder, error);
}
