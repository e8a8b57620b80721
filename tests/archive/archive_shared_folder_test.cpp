// An archive or spool made in a folder a group of operators shares: the file gets the mode the
// maker's umask gives, so the next operator's runs can write it too.
#include <sys/stat.h>

#include "archive_backends.h"
#include "tests/support/pg_test_server.h"

namespace {

class ArchiveSharedFolderTest : public ArchiveTest {
 protected:
  void TearDown() override {
    umask(old_umask_);
    std::string error;
    if (Server()) PgTestServer::Shared().Start(error);
    ArchiveTest::TearDown();
  }
  mode_t old_umask_ = umask(022);
};

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_P(ArchiveSharedFolderTest, ANewArchiveFileGetsTheModeTheUmaskGives) {
  for (const mode_t mask : {mode_t{002}, mode_t{022}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    umask(mask);
    std::string error;
    const std::string file =
        folder_ + "/" + std::to_string(mask) + (Server() ? "-spool.sqlite3" : "-archive.sqlite3");
    auto archive = OpenArchive(Server() ? url_ : file, Server() ? file : std::string(), error);
    ASSERT_TRUE(archive) << error;
    ArchiveEntry entry = SampleEntry("SN-" + std::to_string(mask), "ГОДЕН", "2026-09-01T10:00:00+03:00");
    if (Server()) {
      // The spool is made when the first entry has to wait.
      ASSERT_TRUE(PgTestServer::Shared().Stop(error)) << error;
      ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Spooled) << error;
    } else {
      ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
    }
    const mode_t expected = 0666 & ~mask;
    EXPECT_EQ(ModeOf(file), expected);
    // The database's own files beside it, there while it is open, take the file's mode.
    EXPECT_EQ(ModeOf(file + "-wal"), expected);
    EXPECT_EQ(ModeOf(file + "-shm"), expected);
    if (Server()) {
      ASSERT_TRUE(PgTestServer::Shared().Start(error)) << error;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveSharedFolderTest,
                         testing::Values(Backend::Sqlite, Backend::Postgresql), BackendName);

}  // namespace
