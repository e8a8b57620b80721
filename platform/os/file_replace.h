// A file written whole or not at all. The bytes go to a new temporary file made exclusively in
// the target's folder (a random name, never a fixed one that someone else's link could stand at),
// reach the disk, take the old file's mode and then replace the target by rename. Until then the
// target keeps what it held, whatever fails: a full disk, a refused folder, a writer that gives up.
#pragma once

#include <string>

// What a symbolic link at the target's name means.
enum class TLinkAtTarget {
  Replace,  // the link itself is replaced by the new file; its target is never written
  Follow,   // the file the link names is replaced (a settings file kept elsewhere on purpose)
};

class TFileReplace {
 public:
  // Makes the temporary file; Failed() and Error() tell when that was refused.
  explicit TFileReplace(const std::string& path, TLinkAtTarget links = TLinkAtTarget::Replace);
  ~TFileReplace();  // an uncommitted file is removed
  TFileReplace(const TFileReplace&) = delete;
  TFileReplace& operator=(const TFileReplace&) = delete;

  // Buffered; a failure is kept and reported by Commit.
  void Write(const char* data, size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  bool Failed() const { return !error_.empty(); }
  // Gives up: the target stays as it was.
  void Abandon(const std::string& reason);
  // Puts the file in place when every byte got to the disk. False, with the reason, otherwise.
  bool Commit();
  const std::string& Error() const { return error_; }
  // The system's error number of the first failure; 0 when none came from the system.
  int SystemError() const { return errno_; }

 private:
  bool bFlush();
  void vFail(const std::string& what, int error_number);

  std::string path_;       // where the file goes (the link's target when links are followed)
  std::string temporary_;  // empty once renamed or removed
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
  int errno_ = 0;
};

// The whole file from one text.
bool bFile_Replace(const std::string& path, const std::string& content, std::string& error,
                   TLinkAtTarget links = TLinkAtTarget::Replace);

// A system error as the operator reads it: Russian words with the error's name for support,
// e.g. "на диске нет места (ENOSPC)".
std::string sSystem_Error_Text(int error_number);
