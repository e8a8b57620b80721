#include "platform/os/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace {

constexpr size_t kBufferSize = 1 << 16;

struct TErrnoText {
  int Number;
  const char* Name;
  const char* Text;
};

const TErrnoText ERRNO_TEXTS[] = {
    {ENOSPC, "ENOSPC", "на диске нет места"},
    {EDQUOT, "EDQUOT", "исчерпана квота диска"},
    {EFBIG, "EFBIG", "файл больше допустимого размера"},
    {EACCES, "EACCES", "нет прав на запись"},
    {EPERM, "EPERM", "операция не разрешена"},
    {EROFS, "EROFS", "диск доступен только для чтения"},
    {ENOENT, "ENOENT", "папка не существует"},
    {ENOTDIR, "ENOTDIR", "путь проходит через файл, а не папку"},
    {EISDIR, "EISDIR", "на этом месте папка"},
    {ENAMETOOLONG, "ENAMETOOLONG", "слишком длинное имя"},
    {EIO, "EIO", "ошибка ввода-вывода"},
    {ELOOP, "ELOOP", "слишком много символических ссылок"},
    {EXDEV, "EXDEV", "ссылка ведет на другой диск"},
    {EEXIST, "EEXIST", "файл с таким именем уже есть"},
};

// The temporary file's name: ".<name>" + TEMPORARY_MARK + six random letters or digits.
const char* const TEMPORARY_MARK = ".kivmar-tmp.";
constexpr size_t kRandomPart = 6;
constexpr size_t kNameRoom = 200;
constexpr time_t STALE_LOOK_SECONDS = 60;  // of the target's name in the temporary one, within NAME_MAX

TFileSync g_sync = ::fsync;

// "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" gives ".", so the result can always be
// opened or prefixed.
std::string sFolder_Of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string sName_Of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// At most `room` bytes of a name, never half a UTF-8 character.
std::string sName_Cut(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  size_t n = room;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

bool bTemporary_Name(const char* name) {
  const size_t length = std::strlen(name);
  const size_t mark = std::strlen(TEMPORARY_MARK);
  if (name[0] != '.' || length < 1 + mark + kRandomPart) return false;
  if (std::strncmp(name + length - kRandomPart - mark, TEMPORARY_MARK, mark) != 0) return false;
  for (size_t i = length - kRandomPart; i < length; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A writer killed between its temporary file and the rename leaves the file behind: ours, of our
// pattern and older than any write still going on, it goes.
// A folder of years of records holds a hundred thousand files: one process looks through it at
// most once a minute (a batch run's five files, a settings save's many writes: one look).
void vStale_Temporaries_Remove(const std::string& folder) {
  static std::map<std::string, time_t> looked;
  const time_t now = ::time(nullptr);
  auto [at, first] = looked.try_emplace(folder, now);
  if (!first && now - at->second < STALE_LOOK_SECONDS && now >= at->second) return;
  at->second = now;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.' || !bTemporary_Name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime < STALE_TEMPORARY_SECONDS)
      continue;
    (void)::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

void vFolder_Sync(const std::string& path) {
  const int folder = ::open(sFolder_Of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)g_sync(folder);
    ::close(folder);
  }
}

mode_t New_File_Mode() {
  // umask can only be read by setting it, so the old value is put back at once; a mask of 022
  // gives mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// A file-size limit turns into EFBIG, not a signal that ends the program mid-write.
void vFile_Size_Signal_Ignore() {
  // The static initializer runs once per process, at the first TFileReplace made.
  static const bool ignored = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
  }();
  (void)ignored;
}

}  // namespace

std::string sSystem_Error_Text(int error_number) {
  for (const TErrnoText& e : ERRNO_TEXTS)
    if (e.Number == error_number) return std::string(e.Text) + " (" + e.Name + ")";
  return std::string(std::strerror(error_number)) + " (errno " + std::to_string(error_number) + ")";
}

TFileReplace::TFileReplace(const std::string& path, TLinkAtTarget links, TModeOfFile mode,
                           TExistingFile existing)
    : path_(path), existing_(existing) {
  vFile_Size_Signal_Ignore();
  if (links == TLinkAtTarget::Follow) {
    char resolved[PATH_MAX];
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(path.c_str(), resolved))
      path_ = resolved;
  }
  struct stat old {};
  const bool exists = existing == TExistingFile::Replace && ::stat(path_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    // A device, a pipe or a folder under this name is never written over.
    error_ = "\"" + path_ + "\" — не обычный файл";
    return;
  }
  struct stat name {};
  if (existing == TExistingFile::Replace && ::lstat(path_.c_str(), &name) == 0 &&
      name.st_uid != ::geteuid()) {
    // In a shared folder the name may hold another operator's file: theirs stays theirs.
    errno_ = EPERM;
    error_ = "\"" + path_ + "\" — файл другого пользователя, он не заменяется";
    return;
  }
  vStale_Temporaries_Remove(sFolder_Of(path_));
  temporary_ = sFolder_Of(path_) + "/." + sName_Cut(sName_Of(path_), kNameRoom) + TEMPORARY_MARK +
               std::string(kRandomPart, 'X');
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    temporary_.clear();
    vFail("", e);
    return;
  }
  const bool keep_mode = mode == TModeOfFile::Kept && exists;
  if (keep_mode && old.st_gid != ::getegid()) (void)!::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
  if (::fchmod(fd_, keep_mode ? (old.st_mode & 07777) : New_File_Mode()) != 0) vFail("", errno);
  buffer_.reserve(kBufferSize);
}

TFileReplace::~TFileReplace() {
  if (fd_ >= 0) ::close(fd_);
  // A placed file stays where it was placed; only its temporary name goes.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void TFileReplace::vFail(const std::string& what, int error_number) {
  // Only the first failure is kept, so a later one that follows from it cannot hide the cause.
  if (!error_.empty()) return;
  errno_ = error_number;
  error_ = (what.empty() ? std::string() : what + ": ") + sSystem_Error_Text(error_number);
}

void TFileReplace::Abandon(const std::string& reason) {
  // No system error is recorded here, so SystemError() stays 0 when this is the first failure.
  if (error_.empty()) error_ = reason.empty() ? "запись прервана" : reason;
}

bool TFileReplace::bFlush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      vFail("", errno);
      return false;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
  return true;
}

void TFileReplace::Write(const char* data, size_t size) {
  if (Failed() || fd_ < 0) return;
  // With 65000 bytes held and 1000 more coming, 66000 exceeds 65536: the 65000 are written first
  // and the 1000 then wait in the buffer.
  if (buffer_.size() + size > kBufferSize && !bFlush()) return;
  if (size >= kBufferSize) {
    buffer_.assign(data, size);
    bFlush();
    return;
  }
  buffer_.append(data, size);
}

// Every byte on the disk and the file closed, once; its identity kept to know it again by name.
bool TFileReplace::bSync() {
  if (synced_ || Failed()) return !Failed();
  if (fd_ >= 0) {
    if (bFlush() && g_sync(fd_) != 0) vFail("", errno);
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
      device_ = st.st_dev;
      inode_ = st.st_ino;
    }
    if (::close(fd_) != 0) vFail("", errno);
    fd_ = -1;
  }
  synced_ = !Failed();
  return synced_;
}

bool TFileReplace::Commit() {
  if (existing_ == TExistingFile::Keep) {
    switch (Place(path_)) {
      case TPlace::Placed:
        return Keep();
      case TPlace::Taken:
        vFail("", EEXIST);
        return false;
      case TPlace::Failed:
        return false;
    }
  }
  if (!bSync()) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    vFail("", errno);
    return false;
  }
  temporary_.clear();
  // The rename itself reaches the disk with its folder.
  vFolder_Sync(path_);
  return true;
}

TFileReplace::TPlace TFileReplace::Place(const std::string& path) {
  if (!placed_.empty()) Withdraw();
  if (!bSync() || temporary_.empty()) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!Failed()) vFail("", EINVAL);
    return TPlace::Failed;
  }
  if (sFolder_Of(path) != sFolder_Of(temporary_)) {
    vFail("", EXDEV);
    return TPlace::Failed;
  }
  // A second name of the file is made only where no file is; the temporary name stays until kept.
  if (::link(temporary_.c_str(), path.c_str()) == 0) {
    placed_ = path;
    linked_ = true;
    return TPlace::Placed;
  }
  int e = errno;
  if (e == EEXIST) return TPlace::Taken;
  if (e == EPERM || e == EOPNOTSUPP || e == ENOSYS || e == EMLINK) {
    // A file system without hard links: a rename that refuses to replace.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
      placed_ = path;
      linked_ = false;
      return TPlace::Placed;
    }
    e = errno;
    if (e == EEXIST) return TPlace::Taken;
    if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) {
      // Neither: look, then rename (a share of another system's disk).
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0) return TPlace::Taken;
      if (::rename(temporary_.c_str(), path.c_str()) == 0) {
        placed_ = path;
        linked_ = false;
        return TPlace::Placed;
      }
      e = errno;
    }
  }
  vFail("", e);
  return TPlace::Failed;
}

void TFileReplace::Withdraw() {
  if (placed_.empty()) return;
  struct stat st {};
  // Only our own file goes from that name: someone may have put theirs there since.
  if (::lstat(placed_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) {
    if (linked_) {
      ::unlink(placed_.c_str());
    } else if (::renameat2(AT_FDCWD, placed_.c_str(), AT_FDCWD, temporary_.c_str(), RENAME_NOREPLACE) != 0) {
      if (::rename(placed_.c_str(), temporary_.c_str()) != 0) temporary_.clear();
    }
  } else if (!linked_) {
    temporary_.clear();
  }
  placed_.clear();
}

bool TFileReplace::Keep() {
  if (placed_.empty()) return false;
  if (linked_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  vFolder_Sync(placed_);
  return true;
}

bool bFile_Replace(const std::string& path, const std::string& content, std::string& error,
                   TLinkAtTarget links, TModeOfFile mode) {
  TFileReplace file(path, links, mode);
  file.Write(content);
  if (file.Commit()) return true;
  error = file.Error();
  return false;
}

bool bFile_Create(const std::string& path, const std::string& content, std::string& error) {
  TFileReplace file(path, TLinkAtTarget::Replace, TModeOfFile::New, TExistingFile::Keep);
  file.Write(content);
  if (file.Commit()) return true;
  error = file.Error();
  return false;
}

void SetFileSyncHandler(TFileSync sync) {
  g_sync = sync ? sync : ::fsync;
}
