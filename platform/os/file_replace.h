// A file written whole or not at all. The bytes go to a new temporary file made exclusively in
// the target's folder (a random name, never a fixed one that someone else's link could stand at),
// reach the disk, take the mode the writer's umask gives a new file and then replace the target
// by rename. Until then the target keeps what it held, whatever fails: a full disk, a refused
// folder, a writer that gives up. A file another user owns is never replaced, and its mode and
// owner never pass to the new file. Temporary files of this write that a killed writer left in
// the folder (older than STALE_TEMPORARY_SECONDS, the writer's own) go at the next write there
// (a process looks through one folder at most once a minute).
#pragma once

#include <sys/types.h>

#include <string>

// What a symbolic link at the target's name means.
enum class TLinkAtTarget {
  Replace,  // the link itself is replaced by the new file; its target is never written
  Follow,   // the file the link names is replaced (a settings file kept elsewhere on purpose)
};

// Where the new file's mode comes from.
enum class TModeOfFile {
  New,   // the mode the writer's umask gives a new file
  Kept,  // the old file's, when it is the writer's own (a settings file keeps what its user set)
};

// Whether a file already at the target's name may be replaced.
enum class TExistingFile {
  Replace,
  Keep,  // never: the write claims the name only when no file holds it (see Place)
};

// A temporary file older than this, of the write's own name pattern, is a killed writer's.
constexpr long STALE_TEMPORARY_SECONDS = 5 * 60;

class TFileReplace {
 public:
  // Makes the temporary file; Failed() and Error() tell when that was refused.
  explicit TFileReplace(const std::string& path, TLinkAtTarget links = TLinkAtTarget::Replace,
                        TModeOfFile mode = TModeOfFile::New, TExistingFile existing = TExistingFile::Replace);
  ~TFileReplace();  // an uncommitted, unplaced file is removed
  TFileReplace(const TFileReplace&) = delete;
  TFileReplace& operator=(const TFileReplace&) = delete;

  // Buffered; a failure is kept and reported by Commit.
  void Write(const char* data, size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  bool Failed() const { return !error_.empty(); }
  // Gives up: the target stays as it was.
  void Abandon(const std::string& reason);
  // Puts the file in place when every byte got to the disk. False, with the reason, otherwise.
  // With TExistingFile::Keep a file already at the name is never replaced: false, EEXIST.
  bool Commit();
  const std::string& Error() const { return error_; }
  // The system's error number of the first failure; 0 when none came from the system.
  int SystemError() const { return errno_; }

  // Claims a name in the target's folder for the file, only where no file holds it: one of a set
  // of files that must share a name. Taken leaves the file ready for another name. A placed file
  // is taken back by Withdraw, or stays for good with Keep.
  enum class TPlace { Placed, Taken, Failed };
  TPlace Place(const std::string& path);
  void Withdraw();
  bool Keep();
  const std::string& Placed() const { return placed_; }

 private:
  bool bFlush();
  bool bSync();
  void vFail(const std::string& what, int error_number);

  std::string path_;       // where the file goes (the link's target when links are followed)
  std::string temporary_;  // empty once renamed or removed
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
  int errno_ = 0;
  TExistingFile existing_ = TExistingFile::Replace;
  bool synced_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string placed_;   // the name claimed by Place, until withdrawn
  bool linked_ = false;  // the claim is a second name of the temporary file (else a rename)
};

// The whole file from one text.
bool bFile_Replace(const std::string& path, const std::string& content, std::string& error,
                   TLinkAtTarget links = TLinkAtTarget::Replace, TModeOfFile mode = TModeOfFile::New);
// The whole file from one text, at a name no file holds: never replaces (EEXIST).
bool bFile_Create(const std::string& path, const std::string& content, std::string& error);

// A system error as the operator reads it: Russian words with the error's name for support,
// e.g. "на диске нет места (ENOSPC)".
std::string sSystem_Error_Text(int error_number);

// The call that brings a written file (and its folder) to the disk; nullptr puts back fsync.
// Tests count the calls through it.
using TFileSync = int (*)(int fd);
void SetFileSyncHandler(TFileSync sync);
