// A file written whole or not at all: links planted at any name the write could use, a full
// disk, a folder that refuses, the mode of a file found at the name, another user's file, the
// sync to the disk, a killed writer's leftovers, the write that never replaces.
#include "platform/os/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "forms/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string sRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void vWrite(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

mode_t Mode(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(FileReplace, LinksPlantedAtTheTargetOrBesideItNeverGetTheirTargetWritten) {
  TempFolder folder;
  const fs::path victim = fs::path(folder.Path()) / "victim.txt";
  vWrite(victim, "MY OWN NOTES");
  const fs::path target = fs::path(folder.Path()) / "run.csv";
  // Every fixed name an older write used, and the target itself, point at the victim.
  for (const char* name : {"run.csv", "run.csv.part", ".run.csv.tmp", "run.csv~"})
    fs::create_symlink(victim, fs::path(folder.Path()) / name);
  std::string error;
  ASSERT_TRUE(bFile_Replace(target.string(), "new data\n", error)) << error;
  EXPECT_EQ(sRead(victim), "MY OWN NOTES");
  EXPECT_FALSE(fs::is_symlink(target)) << "the link itself is replaced by the file";
  EXPECT_EQ(sRead(target), "new data\n");
  // The victim, the file and the three links beside it: no temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(folder.Path())), fs::directory_iterator()), 5);
}

TEST(FileReplace, AFullDiskLeavesTheOldFileAndSaysWhy) {
  TempFolder folder;
  const fs::path target = fs::path(folder.Path()) / "report.pdf";
  vWrite(target, "THE GOOD REPORT");
  // A child with a 4 KiB file-size limit stands for a disk that fills after 4096 bytes.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = bFile_Replace(target.string(), std::string(100000, 'x'), error);
    _exit(!ok && error.find("EFBIG") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the write ended the program instead of failing";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "no failure or no reason reported";
  EXPECT_EQ(sRead(target), "THE GOOD REPORT");
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(folder.Path())), fs::directory_iterator()), 1);
}

TEST(FileReplace, AnAbandonedOrRefusedWriteChangesNothing) {
  TempFolder folder;
  const fs::path target = fs::path(folder.Path()) / "data.csv";
  vWrite(target, "old");
  {
    TFileReplace file(target.string());
    file.Write("half of it");
    file.Abandon("стоп");
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), "стоп");
  }
  EXPECT_EQ(sRead(target), "old");
  std::string error;
  EXPECT_FALSE(bFile_Replace((fs::path(folder.Path()) / "missing" / "x.csv").string(), "x", error));
  EXPECT_EQ(error, "папка не существует (ENOENT)");
  EXPECT_FALSE(bFile_Replace("/dev/null", "x", error)) << "a device is never written over";
}

// A settings file keeps the mode its own user gave it.
TEST(FileReplace, ASettingsFileKeepsItsOwnMode) {
  TempFolder folder;
  const fs::path target = fs::path(folder.Path()) / "Settings.ini";
  vWrite(target, "a");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(bFile_Replace(target.string(), "b", error, TLinkAtTarget::Replace, TModeOfFile::Kept)) << error;
  EXPECT_EQ(Mode(target), 0640u);
}

// A file found at the name, whatever mode it was given, passes none of it to the records written
// there: the new file has the mode the writer's umask gives.
TEST(FileReplace, ANewFileTakesTheUmasksModeNotThePlantedFiles) {
  struct ModeCase {
    mode_t Planted;
    mode_t Mask;
    mode_t Expected;
  };
  const ModeCase cases[] = {{0666, 022, 0644}, {0600, 022, 0644}, {0666, 027, 0640}, {0600, 002, 0664}};
  for (const ModeCase& c : cases) {
    TempFolder folder;
    const fs::path target = fs::path(folder.Path()) / "run.csv";
    vWrite(target, "planted");
    ASSERT_EQ(chmod(target.c_str(), c.Planted), 0);
    const mode_t old_mask = umask(c.Mask);
    std::string error;
    const bool written = bFile_Replace(target.string(), "ours", error);
    umask(old_mask);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(Mode(target), c.Expected) << std::oct << c.Planted << " " << c.Mask;
  }
}

// In a shared folder the name may hold another operator's file: it is neither replaced nor made
// ours, whichever mode the write keeps, and the refusal says why.
TEST(FileReplace, AFileOfAnotherUserIsNotReplaced) {
  for (const TModeOfFile mode : {TModeOfFile::New, TModeOfFile::Kept}) {
    TempFolder folder;
    const fs::path target = fs::path(folder.Path()) / "report.pdf";
    vWrite(target, "THEIR REPORT");
    const uid_t other = geteuid() == 0 ? 65534 : geteuid() + 1;
    if (chown(target.c_str(), other, static_cast<gid_t>(-1)) != 0)
      GTEST_SKIP() << "no other owner can be given here";
    std::string error;
    EXPECT_FALSE(bFile_Replace(target.string(), "ours", error, TLinkAtTarget::Replace, mode));
    EXPECT_EQ(error, "\"" + target.string() + "\" — файл другого пользователя, он не заменяется");
    EXPECT_EQ(sRead(target), "THEIR REPORT");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(folder.Path())), fs::directory_iterator()), 1);
  }
}

// One write brings the file to the disk before it takes the name, and the name with its folder.
TEST(FileReplace, AWriteSyncsTheFileAndItsFolder) {
  static std::vector<struct stat> synced;
  synced.clear();
  SetFileSyncHandler([](int fd) {
    struct stat st {};
    fstat(fd, &st);
    synced.push_back(st);
    return ::fsync(fd);
  });
  TempFolder folder;
  const fs::path target = fs::path(folder.Path()) / "result.json";
  std::string error;
  const bool written = bFile_Replace(target.string(), "{}\n", error);
  SetFileSyncHandler(nullptr);
  ASSERT_TRUE(written) << error;
  struct stat file {
  }, dir{};
  ASSERT_EQ(stat(target.c_str(), &file), 0);
  ASSERT_EQ(stat(folder.Path().c_str(), &dir), 0);
  ASSERT_EQ(synced.size(), 2u);
  EXPECT_TRUE(S_ISREG(synced[0].st_mode) && synced[0].st_ino == file.st_ino) << "the file, before its rename";
  EXPECT_EQ(synced[0].st_size, 3) << "with every byte written";
  EXPECT_TRUE(S_ISDIR(synced[1].st_mode) && synced[1].st_ino == dir.st_ino) << "then its folder";
}

// The temporary files a killed writer left go at the next write in the folder: only ours, only
// of our pattern, only those older than any write still going on.
TEST(FileReplace, AKilledWritersTemporaryFilesGoAtTheNextWrite) {
  TempFolder folder;
  const fs::path dir(folder.Path());
  struct LeftFile {
    const char* Name;
    bool Old;
    bool Ours;
    bool Removed;
  };
  const LeftFile left[] = {
      {".run-SN-1-20260101-120000.csv.kivmar-tmp.Ab3xYz", true, true, true},
      {".report.pdf.kivmar-tmp.QQQQQQ", true, true, true},
      {".run.csv.kivmar-tmp.fresh1", false, true, false},   // a write going on now
      {".run.csv.kivmar-tmp.theirs", true, false, false},   // another operator's
      {".notes.kivmar-tmp.backup.txt", true, true, false},  // not our pattern
      {".run.csv.kivmar-tmp.abc", true, true, false},       // not our pattern
      {"run.csv.kivmar-tmp.ABCDEF", true, true, false},     // not hidden
  };
  const uid_t other = geteuid() == 0 ? 65534 : geteuid();
  for (const LeftFile& f : left) {
    const fs::path path = dir / f.Name;
    vWrite(path, "half");
    if (!f.Ours) {
      ASSERT_EQ(chown(path.c_str(), other, static_cast<gid_t>(-1)), 0);
    }
    if (f.Old) {
      const timespec times[2] = {{time(nullptr) - STALE_TEMPORARY_SECONDS - 60, 0},
                                 {time(nullptr) - STALE_TEMPORARY_SECONDS - 60, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
  }
  std::string error;
  ASSERT_TRUE(bFile_Replace((dir / "other.json").string(), "{}", error)) << error;
  for (const LeftFile& f : left) {
    if (!f.Ours && geteuid() != 0) continue;
    EXPECT_EQ(fs::exists(dir / f.Name), !f.Removed) << f.Name;
  }
  EXPECT_TRUE(fs::exists(dir / "other.json"));
}

// The write that never replaces: a name already held keeps its file, and the file waits for
// another name; a placed file can be taken back.
TEST(FileReplace, AWriteThatNeverReplacesClaimsOnlyAFreeName) {
  TempFolder folder;
  const fs::path dir(folder.Path());
  vWrite(dir / "taken.csv", "ANOTHER RUN");
  std::string error;
  EXPECT_FALSE(bFile_Create((dir / "taken.csv").string(), "mine", error));
  EXPECT_EQ(error, "файл с таким именем уже есть (EEXIST)");
  EXPECT_EQ(sRead(dir / "taken.csv"), "ANOTHER RUN");
  ASSERT_TRUE(bFile_Create((dir / "free.csv").string(), "mine", error)) << error;
  EXPECT_EQ(sRead(dir / "free.csv"), "mine");
  {
    TFileReplace file((dir / "taken.csv").string(), TLinkAtTarget::Replace, TModeOfFile::New,
                      TExistingFile::Keep);
    file.Write("set");
    EXPECT_EQ(file.Place((dir / "taken.csv").string()), TFileReplace::TPlace::Taken);
    ASSERT_EQ(file.Place((dir / "taken-2.csv").string()), TFileReplace::TPlace::Placed);
    EXPECT_EQ(sRead(dir / "taken-2.csv"), "set");
    file.Withdraw();
    EXPECT_FALSE(fs::exists(dir / "taken-2.csv"));
    ASSERT_EQ(file.Place((dir / "taken-3.csv").string()), TFileReplace::TPlace::Placed);
    EXPECT_TRUE(file.Keep());
  }
  EXPECT_EQ(sRead(dir / "taken-3.csv"), "set");
  EXPECT_EQ(sRead(dir / "taken.csv"), "ANOTHER RUN");
  // The two files written, the one there before: no temporary name is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

}  // namespace
