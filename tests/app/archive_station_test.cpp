// The station's archive and spool: one place for the station user, whatever settings file a
// batch run names.
#include "app/archive_station.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "app/records_folder.h"
#include "app/settings_file.h"

namespace {

class ArchiveStation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = getenv("KIVMAR_ARCHIVE")) archive_env_ = value;
    unsetenv("KIVMAR_ARCHIVE");
    char name[] = "/tmp/kivmar-station-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    vSettings_Set_Folder(folder_);
  }
  void TearDown() override {
    vSettings_Set_File("");
    vSettings_Set_Folder("");
    if (archive_env_) setenv("KIVMAR_ARCHIVE", archive_env_->c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string folder_;
  std::optional<std::string> archive_env_;
};

TEST_F(ArchiveStation, TheSpoolAndTheLocalArchiveStayTheStationsWhateverSettingsFileIsNamed) {
  const std::string spool = sArchive_Spool_Path();
  EXPECT_EQ(spool, folder_ + "/archive-spool.sqlite3");
  const bool default_archive =
      sArchive_Url() == folder_ + "/archive.sqlite3";  // no line's server set up here
  std::filesystem::create_directory(folder_ + "/line-4");
  vSettings_Set_File(folder_ + "/line-4/station.ini");
  EXPECT_EQ(sArchive_Spool_Path(), spool);
  if (default_archive) {
    EXPECT_EQ(sArchive_Url(), folder_ + "/archive.sqlite3");
  }
  // The run's own outputs still go beside the file named.
  EXPECT_EQ(sRecords_Folder(), folder_ + "/line-4");
  EXPECT_EQ(sStation_Records_Folder(), folder_);
}

}  // namespace
