// An archive file that cannot take more: a read-only one, and a full disk. The caller gets a
// reason it can show; what was stored stays whole.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "archive_backends.h"

namespace {

class ArchiveDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    // A child that runs as another user writes its findings here too.
    std::ofstream(folder_ + "/report.txt").close();
    chmod((folder_ + "/report.txt").c_str(), 0666);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(folder_, ec);
  }
  // What a child process found, written to a file the parent reads.
  void Report(const std::string& text) { std::ofstream(folder_ + "/report.txt") << text; }
  std::string Reported() {
    std::ifstream in(folder_ + "/report.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string folder_;
};

TEST_F(ArchiveDiskTest, AReadOnlyArchiveSaysSoAndKeepsItsEntries) {
  const std::string path = folder_ + "/archive.sqlite3";
  ArchiveEntry entry = SampleEntry("SN-RO", "ГОДЕН", "2026-09-01T10:00:00+03:00");
  std::string error;
  {
    auto archive = OpenArchive(path, "", error);
    ASSERT_TRUE(archive) << error;
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  }
  chmod(path.c_str(), 0444);
  chmod(folder_.c_str(), 0755);
  // Root writes whatever the modes say: the check runs as an ordinary user when the test is root.
  const int status = InChild([&] {
    if (geteuid() == 0) {
      struct passwd* nobody = getpwnam("nobody");
      if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
        return 20;
    } else if (chmod(folder_.c_str(), 0555) != 0) {
      return 21;
    }
    std::string why;
    auto archive = OpenArchive(path, "", why);
    Report(why);
    return archive ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << Reported();
  EXPECT_NE(Reported().find("только для чтения"), std::string::npos) << Reported();
  EXPECT_NE(Reported().find(path), std::string::npos) << Reported();

  chmod(folder_.c_str(), 0700);
  chmod(path.c_str(), 0644);
  auto archive = OpenArchive(path, "", error);
  ASSERT_TRUE(archive) << error;
  ArchiveEntry got;
  ASSERT_TRUE(archive->Get(entry.Id, got, error)) << error;
  ExpectSameEntry(entry, got, true);
}

// In a child: a small tmpfs of the child's own (where mounting is allowed), and a limit on the
// size of files the child may write (which SQLite sees as a failed write, not a full disk).
class ArchiveFullDiskTest : public ArchiveDiskTest, public testing::WithParamInterface<bool> {};

TEST_P(ArchiveFullDiskTest, GivesAReasonAndLeavesWholeEntries) {
  const bool tmpfs = GetParam();
  const std::string place = folder_ + "/disk";
  std::filesystem::create_directory(place);
  const int status = InChild([&] {
    if (tmpfs) {
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", place.c_str(), "tmpfs", 0, "size=400k") != 0)
        return 40;
    } else {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {400 * 1024, 400 * 1024};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 30;
    }
    const std::string path = place + "/archive.sqlite3";
    std::string error;
    auto archive = OpenArchive(path, "", error);
    if (!archive) {
      Report("no archive: " + error);
      return 31;
    }
    int stored = 0;
    ArchiveWrite result = ArchiveWrite::Stored;
    for (int i = 0; i < 200 && result == ArchiveWrite::Stored; ++i) {
      ArchiveEntry entry = SampleEntry("SN-FULL-" + std::to_string(i), "ГОДЕН", "2026-09-01T10:00:00+03:00");
      entry.Document = "{\"samples\": \"" + std::string(30000, 'x') + "\"}";
      result = archive->Add(entry, error);
      if (result == ArchiveWrite::Stored) ++stored;
    }
    if (result != ArchiveWrite::Failed || stored == 0) {
      Report("stored " + std::to_string(stored) + ", never failed");
      return 32;
    }
    const std::string reason = error;
    // Whatever was stored is there and whole.
    archive.reset();
    archive = OpenArchive(path, "", error);
    if (!archive) {
      Report(reason + "\nnot reopened: " + error);
      return 33;
    }
    std::vector<ArchiveEntry> page = archive->Page({}, 0, 1000, error);
    int whole = 0;
    for (const ArchiveEntry& listed : page) {
      ArchiveEntry got;
      if (archive->Get(listed.Id, got, error) &&
          nlohmann::json::parse(got.Document, nullptr, false).value("samples", "") == std::string(30000, 'x'))
        ++whole;
    }
    Report(reason + "\nstored " + std::to_string(stored) + ", listed " + std::to_string(page.size()) +
           ", whole " + std::to_string(whole));
    return static_cast<int>(page.size()) == stored && whole == stored ? 0 : 34;
  });
  if (status == 40) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
  const std::string report = Reported();
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("Запись в архив"), std::string::npos) << report;
  EXPECT_NE(report.find(tmpfs ? "на диске нет места" : "ошибка записи на диск"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveFullDiskTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Tmpfs") : std::string("FileSizeLimit");
                         });

}  // namespace
