// A file written whole or not at all: links planted at any name the write could use, a full
// disk, a folder that refuses, the old file's mode.
#include "platform/os/file_replace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string sRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void vWrite(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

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

TEST(FileReplace, TheOldFilesModeIsKept) {
  TempFolder folder;
  const fs::path target = fs::path(folder.Path()) / "Settings.ini";
  vWrite(target, "a");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(bFile_Replace(target.string(), "b", error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
