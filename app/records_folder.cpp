#include "app/records_folder.h"

#include <filesystem>
#include <system_error>

#include "app/settings_file.h"
#include "platform/os/user_documents.h"
#include "platform/os/version_info.h"

namespace {
std::string RecordsFolder;
}

std::string sRecords_Folder() {
  if (!RecordsFolder.empty()) return RecordsFolder;
  const std::string executable = ExecutablePath();
  if (executable.rfind("/usr/", 0) == 0) {
    const std::string documents = UserDocumentsFolder("Kivmar");
    if (!documents.empty()) return documents;
  }
  return std::filesystem::path(sSettings_Path()).parent_path().string();
}

void vRecords_Set_Folder(const std::string& folder) { RecordsFolder = folder; }

bool bRecords_Folder_Make(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}
