#include "records/record_names.h"

namespace {

std::string sFormat(const char* pattern, const std::tm& at) {
  char buffer[64];
  const size_t length = std::strftime(buffer, sizeof buffer, pattern, &at);
  return std::string(buffer, length);
}

std::string sIn_Folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string sRun_File_Path(const std::string& folder, const std::tm& at) {
  return sIn_Folder(folder, sFormat("run-%Y%m%d-%H%M%S.csv", at));
}

std::string sReport_File_Path(const std::string& folder, const std::tm& at) {
  return sIn_Folder(folder, sFormat("report-%Y%m%d-%H%M%S.pdf", at));
}

std::string sRecord_Date_Time(const std::tm& at) { return sFormat("%d.%m.%Y %H:%M:%S", at); }
