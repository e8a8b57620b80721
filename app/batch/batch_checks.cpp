#include "app/batch/batch_checks.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/archive_station.h"
#include "app/batch/batch_run.h"
#include "app/records_folder.h"
#include "app/settings_file.h"
#include "platform/forms/profile_file.h"
#include "platform/os/user_folders.h"

// The settings file the run is to use reads as the window would read it. Anything else would run
// the test on the defaults without a word.
bool bSettings_Checked(const std::string& path, std::ostream& err) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) {
    err << "Kivmar_ADC: файл настроек \"" << path << "\" не найден\n";
    return false;
  }
  std::string why;
  if (!std::filesystem::is_regular_file(status)) {
    why = std::filesystem::is_directory(status) ? "это папка, а не файл" : "это не обычный файл";
  } else if (FindProfileFile(path) == nullptr) {
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    why = !error && size > PROFILE_SIZE_LIMIT
              ? "файл больше " + std::to_string(PROFILE_SIZE_LIMIT >> 20) + " МБ"
              : "нет прав на чтение";
  }
  if (why.empty()) return true;
  err << "Kivmar_ADC: файл настроек \"" << path << "\" не читается: " << why << "\n";
  return false;
}

namespace {

bool bOut_Folder_Checked(const std::string& folder, std::ostream& err) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (std::filesystem::is_directory(folder, error) && FolderIsWritable(folder)) return true;
  err << "Kivmar_ADC: в папку \"" << folder << "\" нельзя записать результаты\n";
  return false;
}

}  // namespace

bool bArchive_Url_Checked(std::ostream& err) {
  std::string error;
  if (ArchiveUrlAccepted(sArchive_Url(), error)) return true;
  err << "Kivmar_ADC: архив проверок не принят: " << error << "\n";
  return false;
}

int iBatch_Checks(const CommandLine& line, std::string& folder, std::ostream& err) {
  if (!line.SettingsFile.empty()) {
    if (!bSettings_Checked(line.SettingsFile, err)) return BATCH_USAGE;
    vSettings_Set_File(line.SettingsFile);
  }
  folder = line.OutFolder.empty() ? sRecords_Folder() : sAbsolute_Path(line.OutFolder);
  if (!bOut_Folder_Checked(folder, err)) return BATCH_OUTPUT;
  if (!bArchive_Url_Checked(err)) return BATCH_USAGE;
  // The default archive lives in the station's records folder, which a first run makes.
  if (std::filesystem::path(sArchive_Url()).parent_path() == sStation_Records_Folder())
    bRecords_Folder_Make(sStation_Records_Folder());
  // Opened once now, so a test is never run into an archive that refuses its entry; a server
  // that cannot be reached is no refusal, as the spool takes the entry.
  std::string error;
  if (!pArchive_Open(error)) {
    err << "Kivmar_ADC: архив проверок не открыт: " << error << "\n";
    return BATCH_OUTPUT;
  }
  return EXIT_GO_ON;
}
