// How the profile file is read and replaced: never cut by a killed save, the byte-order mark, links,
// the file's mode, refusals that no privilege bypasses, and changes made by someone else.
#include "platform/forms/profile_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "forms/as_nobody.h"
#include "forms/temp_folder.h"
#include "platform/forms/profile.h"

namespace {

std::string Get(const std::string& path, const char* section, const char* key) {
  char buffer[PROFILE_VALUE_BUFFER];
  const size_t n = GetPrivateProfileStringA(section, key, "<default>", buffer, sizeof buffer, path.c_str());
  return std::string(buffer, n);
}

bool Put(const std::string& path, const char* section, const char* key, const char* value) {
  return WritePrivateProfileStringA(section, key, value, path.c_str());
}

// The names in the folder, so a test can see that no temporary file stayed behind.
std::vector<std::string> Names(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A large file: the key under test first, then many lines of another section.
std::string Big_Content(const std::string& value) {
  std::string content = "[S]\nk=" + value + "\n[Filler]\n";
  for (int i = 0; content.size() < (1u << 20); ++i)
    content += "Key" + std::to_string(i) + "=0123456789abcdef\n";
  return content;
}

// A child that sets k to 1, 2, 3, ... in the large file until it is killed.
pid_t Start_Saving_Child(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (unsigned long i = 1;; ++i) Put(path, "S", "k", std::to_string(i).c_str());
  }
  return pid;
}

// The file is one complete version: the filler whole and k a number.
void Expect_Whole(const TempFolder& folder, const std::string& name) {
  const std::string content = folder.Read(name);
  const std::string value = Get(folder.File(name), "S", "k");
  ASSERT_FALSE(value.empty());
  EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << value;
  EXPECT_EQ(content, Big_Content(value)) << "the file was cut at " << content.size() << " bytes";
}

TEST(ProfileSave, ChildKilledInTheMiddleOfSavesLeavesAWholeFile) {
  TempFolder folder;
  folder.Write("Settings.ini", Big_Content("0"));
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = Start_Saving_Child(folder.File("Settings.ini"));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Expect_Whole(folder, "Settings.ini");
  }
}

// A save that runs out of room (here: a file size limit, as `ulimit -f` sets) is refused half-way
// through writing, without ending the program; the file on disk stays the one before.
TEST(ProfileSave, SaveRefusedByTheFileSizeLimitLeavesThePreviousFile) {
  TempFolder folder;
  folder.Write("Settings.ini", Big_Content("0"));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(Put(folder.File("Settings.ini"), "S", "k", "1") ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the write ended the program: " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the refused write was reported as done";
  EXPECT_EQ(folder.Read("Settings.ini"), Big_Content("0"));
  // The next save completes the file as usual.
  ASSERT_TRUE(Put(folder.File("Settings.ini"), "S", "k", "2"));
  EXPECT_EQ(folder.Read("Settings.ini"), Big_Content("2"));
}

TEST(ProfileSave, ByteOrderMarkIsSkippedOnReadingAndKeptOnWriting) {
  TempFolder folder;
  folder.Write("Settings.ini", "\xEF\xBB\xBF[Settings_CheckBox]\nCheckBox_A=0\n[Settings_Edit]\nEdit_A=5\n");
  const std::string path = folder.File("Settings.ini");
  EXPECT_EQ(Get(path, "Settings_CheckBox", "CheckBox_A"), "0");
  EXPECT_EQ(Get(path, "Settings_Edit", "Edit_A"), "5");
  ASSERT_TRUE(Put(path, "Settings_CheckBox", "CheckBox_A", "1"));
  ASSERT_TRUE(Put(path, "Settings_CheckBox", "CheckBox_B", "0"));
  EXPECT_EQ(folder.Read("Settings.ini"),
            "\xEF\xBB\xBF[Settings_CheckBox]\nCheckBox_A=1\nCheckBox_B=0\n[Settings_Edit]\nEdit_A=5\n");
}

TEST(ProfileSave, ParsedTextTable) {
  const struct {
    const char* Name;
    const char* Content;
    size_t Lines;
    bool Mark;
    const char* Newline;
  } cases[] = {
      {"empty", "", 0, false, "\n"},
      {"mark_only", "\xEF\xBB\xBF", 0, true, "\n"},
      {"mark_and_crlf", "\xEF\xBB\xBF[S]\r\nk=v\r\n", 2, true, "\r\n"},
      {"mark_not_at_start", "[S]\n\xEF\xBB\xBFk=v\n", 2, false, "\n"},
      {"part_of_a_mark", "\xEF\xBB[S]\n", 1, false, "\n"},
  };
  for (const auto& c : cases) {
    const ProfileFile file = ParseProfileText(c.Content);
    EXPECT_EQ(file.Lines.size(), c.Lines) << c.Name;
    EXPECT_EQ(file.ByteOrderMark, c.Mark) << c.Name;
    EXPECT_EQ(file.Newline, c.Newline) << c.Name;
  }
}

// Written back and read again, a file keeps its lines, whatever returns stood at their ends:
// a value ending in returns next to a bare line feed once lost one at every save.
TEST(ProfileSave, TextWrittenBackParsesToTheSameLines) {
  const struct {
    const char* Name;
    std::string Content;
    std::vector<std::string> Lines;
    const char* Newline;
  } cases[] = {
      {"lone_returns_at_the_end", std::string("t\0o \r\r\r", 7), {std::string("t\0o ", 4)}, "\n"},
      {"crlf_after_a_bare_feed", "[S]\nk=v\r\r\n", {"[S]", "k=v"}, "\n"},
      {"crlf_with_extra_returns", "[S]\r\r\nk=v\r\n", {"[S]", "k=v"}, "\r\n"},
  };
  for (const auto& c : cases) {
    const ProfileFile file = ParseProfileText(c.Content);
    EXPECT_EQ(file.Lines, c.Lines) << c.Name;
    EXPECT_EQ(file.Newline, c.Newline) << c.Name;
    const ProfileFile again = ParseProfileText(ProfileFileText(file));
    EXPECT_EQ(again.Lines, file.Lines) << c.Name;
    EXPECT_EQ(again.Newline, file.Newline) << c.Name;
  }
}

TEST(ProfileSave, WritesThroughALinkToTheFileItself) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("real"));
  folder.Write("real/Settings.ini", "[S]\nk=1\n");
  std::filesystem::create_symlink("real/Settings.ini", folder.File("Settings.ini"));
  std::filesystem::create_symlink(folder.File("real/missing.ini"), folder.File("dangling.ini"));

  ASSERT_TRUE(Put(folder.File("Settings.ini"), "S", "k", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("Settings.ini")));
  EXPECT_EQ(folder.Read("real/Settings.ini"), "[S]\nk=2\n");
  // A link to a file not there yet: the file is created where the link points.
  ASSERT_TRUE(Put(folder.File("dangling.ini"), "S", "k", "3"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("dangling.ini")));
  EXPECT_EQ(folder.Read("real/missing.ini"), "[S]\nk=3\n");
  EXPECT_EQ(Get(folder.File("dangling.ini"), "S", "k"), "3");
}

TEST(ProfileSave, KeepsTheFileModeAndGivesANewFileTheUsualOne) {
  TempFolder folder;
  folder.Write("kept.ini", "[S]\nk=1\n");
  ::chmod(folder.File("kept.ini").c_str(), 0640);
  ASSERT_TRUE(Put(folder.File("kept.ini"), "S", "k", "2"));
  EXPECT_EQ(Mode(folder.File("kept.ini")), 0640u);

  const mode_t old_mask = ::umask(027);
  const bool written = Put(folder.File("new.ini"), "S", "k", "1");
  ::umask(old_mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(Mode(folder.File("new.ini")), 0640u);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"kept.ini", "new.ini"}));
}

// A Settings.ini of another user that the writer may write is written as the profile functions
// write it, in place: it stays that user's, with the mode they gave it.
TEST(ProfileSave, AnotherUsersWritableFileIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "another owner needs root";
  TempFolder folder;
  folder.Write("Settings.ini", "[S]\nk=1\n");
  ASSERT_EQ(::chown(folder.File("Settings.ini").c_str(), NOBODY_USER, NOBODY_GROUP), 0);
  ::chmod(folder.File("Settings.ini").c_str(), 0664);
  ASSERT_TRUE(Put(folder.File("Settings.ini"), "S", "k", "2"));
  EXPECT_EQ(folder.Read("Settings.ini"), "[S]\nk=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(folder.File("Settings.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, NOBODY_USER);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"Settings.ini"}));
}

// Someone else's change, in place or by replacing the file, is read: no stale copy is used.
TEST(ProfileSave, ChangesByAnotherWriterAreSeen) {
  TempFolder folder;
  const std::string path = folder.File("Settings.ini");
  ASSERT_TRUE(Put(path, "S", "k", "1"));
  EXPECT_EQ(Get(path, "S", "k"), "1");
  folder.Write("Settings.ini", "[S]\nk=2\n");  // same size, same file
  EXPECT_EQ(Get(path, "S", "k"), "2");
  folder.Write("other.ini", "[S]\nk=3\nj=4\n");
  std::filesystem::rename(folder.File("other.ini"), path);
  EXPECT_EQ(Get(path, "S", "k"), "3");
  ASSERT_TRUE(Put(path, "S", "k", "5"));
  EXPECT_EQ(folder.Read("Settings.ini"), "[S]\nk=5\nj=4\n");
  std::filesystem::remove(path);
  EXPECT_EQ(Get(path, "S", "k"), "<default>");
  ASSERT_TRUE(Put(path, "S", "j", "6"));
  EXPECT_EQ(folder.Read("Settings.ini"), "[S]\nj=6\n");
}

int Put_As_Nobody(const std::string& path, const char* value) {
  return Run_As_Nobody([&] { return Put(path, "S", "k", value) ? 0 : 1; });
}

// A read-only file in a folder that anyone may write to: replacing the file by rename would
// succeed, but the file itself refuses the write, and so does the profile function.
TEST(ProfileSave, ReadOnlyFileInAWritableFolderIsRefusedForAnUnprivilegedUser) {
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  folder.Write("ro.ini", "[S]\nk=1\n");
  folder.Write("rw.ini", "[S]\nk=1\n");
  const uid_t owner = Test_File_Owner();
  const gid_t group = Test_File_Group();
  for (const char* name : {"ro.ini", "rw.ini"})
    ASSERT_EQ(::chown(folder.File(name).c_str(), owner, group), 0);
  ::chmod(folder.File("ro.ini").c_str(), 0444);
  ::chmod(folder.File("rw.ini").c_str(), 0644);

  EXPECT_EQ(Put_As_Nobody(folder.File("ro.ini"), "2"), 1);
  EXPECT_EQ(folder.Read("ro.ini"), "[S]\nk=1\n");
  // The same user may write a file that is not read-only: the refusal is the file's.
  EXPECT_EQ(Put_As_Nobody(folder.File("rw.ini"), "2"), 0);
  EXPECT_EQ(folder.Read("rw.ini"), "[S]\nk=2\n");
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"ro.ini", "rw.ini"}));
}

// A writable file in a folder that takes no new file is still written (in place).
TEST(ProfileSave, WritableFileInAFolderThatTakesNoNewFileIsWritten) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("locked"));
  folder.Write("locked/rw.ini", "[S]\nk=1\n");
  const uid_t owner = Test_File_Owner();
  const gid_t group = Test_File_Group();
  ::chmod(folder.Path().c_str(), 0755);
  ASSERT_EQ(::chown(folder.File("locked/rw.ini").c_str(), owner, group), 0);
  ::chmod(folder.File("locked").c_str(), 0555);
  ::chmod(folder.File("locked/rw.ini").c_str(), 0644);

  EXPECT_EQ(Put_As_Nobody(folder.File("locked/rw.ini"), "2"), 0);
  EXPECT_EQ(folder.Read("locked/rw.ini"), "[S]\nk=2\n");
  ::chmod(folder.File("locked").c_str(), 0755);
}

TEST(ProfileSave, RefusedWritesLeaveNoTemporaryFile) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("Settings.ini"));
  EXPECT_FALSE(Put(folder.File("Settings.ini"), "S", "k", "v"));
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"Settings.ini"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.File("Settings.ini")));
}

}  // namespace

namespace {

// Settings files that are not files: each reads as one that cannot be read, at once and in
// bounded memory, and nothing is ever written to it or through the link to it.
struct NotAFile {
  const char* Name;
  // Makes Settings.ini in the folder; returns what stays open for the test's length (or -1).
  int (*Make)(const TempFolder& folder);
};

int Link_To_Dev_Zero(const TempFolder& folder) {
  std::filesystem::create_symlink("/dev/zero", folder.File("Settings.ini"));
  return -1;
}

int Quiet_Pipe(const TempFolder& folder) {
  EXPECT_EQ(::mkfifo(folder.File("Settings.ini").c_str(), 0600), 0);
  return -1;
}

// A pipe some writer holds open without sending anything: a plain read would wait for ever.
int Pipe_With_A_Silent_Writer(const TempFolder& folder) {
  EXPECT_EQ(::mkfifo(folder.File("Settings.ini").c_str(), 0600), 0);
  return ::open(folder.File("Settings.ini").c_str(), O_RDWR | O_CLOEXEC);
}

// A regular file of 17 MB that starts like a settings file.
int Oversized_File(const TempFolder& folder) {
  std::string content = "[S]\nk=stored\n";
  content.resize(17u << 20, ';');
  folder.Write("Settings.ini", content);
  return -1;
}

class ProfileNotAFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(ProfileNotAFile, ReadsAsUnreadableAtOnceAndIsNeverWritten) {
  TempFolder folder;
  const int held = GetParam().Make(folder);
  const std::string path = folder.File("Settings.ini");
  struct stat before;
  ASSERT_EQ(::lstat(path.c_str(), &before), 0);

  const auto start = std::chrono::steady_clock::now();
  // As many reads as a start of the window makes.
  for (int i = 0; i < 111; ++i) ASSERT_EQ(Get(path, "S", "k"), "<default>") << i;
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(1));

  EXPECT_FALSE(Put(path, "S", "k", "new"));
  struct stat after;
  ASSERT_EQ(::lstat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the name still holds what it held";
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"Settings.ini"}) << "no temporary file stays";
  if (held >= 0) ::close(held);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProfileNotAFile,
                         ::testing::Values(NotAFile{"LinkToDevZero", Link_To_Dev_Zero},
                                           NotAFile{"QuietPipe", Quiet_Pipe},
                                           NotAFile{"PipeWithASilentWriter", Pipe_With_A_Silent_Writer},
                                           NotAFile{"Oversized", Oversized_File}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Just under the bound a file is still read whole.
TEST(ProfileSave, AFileJustUnderTheBoundIsRead) {
  TempFolder folder;
  std::string content = "[S]\nk=stored\n";
  content.resize((16u << 20) - 1, ';');
  folder.Write("Settings.ini", content);
  EXPECT_EQ(Get(folder.File("Settings.ini"), "S", "k"), "stored");
}

}  // namespace
