/*
 * Works out the archive's URL and spool path afresh on every call, so an option set later changes
 * where the next open or write goes.
 */
#include "app/archive_station.h"

#include "app/records_folder.h"
#include "records/archive_record.h"

const char* const ARCHIVE_SPOOLED_TEXT = kArchiveSpooledMessage;

namespace {
// Empty until set; ArchiveUrlForStation gets it beside the station's default path in either case.
std::string ArchiveOption;
}

void vArchive_Set_Option(const std::string& url) {
  ArchiveOption = url;
}

std::string sArchive_Url() {
  return ArchiveUrlForStation(ArchiveOption, sStation_Records_Folder() + "/archive.sqlite3");
}

std::string sArchive_Spool_Path() {
  return sStation_Records_Folder() + "/archive-spool.sqlite3";
}

std::unique_ptr<Archive> pArchive_Open(std::string& error) {
  return OpenArchive(sArchive_Url(), sArchive_Spool_Path(), error);
}

ArchiveWrite eArchive_Station_Write(const RunResult& result, std::string& error) {
  return eArchive_Result_Write(result, sArchive_Url(), sArchive_Spool_Path(), error);
}
