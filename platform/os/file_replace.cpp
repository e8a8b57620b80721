/*
 * Collects bytes in a buffer, writes them to a temporary file beside the target and renames that
 * file over it. The constructor settles the final path, makes the temporary file and gives it its
 * owner and mode; Write and bFlush fill it, and Commit syncs, closes and renames. The first error
 * text acts as the shared state: once set, later writes are dropped and Commit returns false. A
 * temporary name that is still set tells the destructor there is a file to unlink.
 */
#include "platform/os/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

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
};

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

TFileReplace::TFileReplace(const std::string& path, TLinkAtTarget links) : path_(path) {
  vFile_Size_Signal_Ignore();
  if (links == TLinkAtTarget::Follow) {
    char resolved[PATH_MAX];
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(path.c_str(), resolved))
      path_ = resolved;
  }
  struct stat old {};
  const bool exists = ::stat(path_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    // A device, a pipe or a folder under this name is never written over.
    error_ = "\"" + path_ + "\" — не обычный файл";
    return;
  }
  // The temporary file must share the target's folder, because rename cannot move a file to
  // another file system.
  temporary_ = sFolder_Of(path_) + "/." + sName_Of(path_) + ".XXXXXX";
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    // errno is saved first, since later calls may overwrite it; the cleared name keeps the
    // destructor from unlinking a file that was never made.
    const int e = errno;
    temporary_.clear();
    vFail("", e);
    return;
  }
  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Keep the owner where we may (as the owner's administrator); otherwise the file becomes ours.
    (void)!::fchown(fd_, old.st_uid, old.st_gid);
  }
  // The mode comes after the owner, because a change of owner can clear the set-user-ID and
  // set-group-ID bits.
  if (::fchmod(fd_, exists ? (old.st_mode & 07777) : New_File_Mode()) != 0) vFail("", errno);
  buffer_.reserve(kBufferSize);
}

TFileReplace::~TFileReplace() {
  if (fd_ >= 0) ::close(fd_);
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

bool TFileReplace::Commit() {
  if (!Failed() && fd_ >= 0) {
    // The data must be on the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (bFlush() && ::fsync(fd_) != 0) vFail("", errno);
  }
  if (fd_ >= 0) {
    // close can still report a delayed write error, so it counts as a failure too.
    if (::close(fd_) != 0) vFail("", errno);
    fd_ = -1;
  }
  if (Failed()) return false;
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    vFail("", errno);
    return false;
  }
  temporary_.clear();
  // The rename itself reaches the disk with its folder.
  const int folder = ::open(sFolder_Of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already replaced at this point, so a failure to open or sync the folder does not
  // change the result.
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  return true;
}

bool bFile_Replace(const std::string& path, const std::string& content, std::string& error, TLinkAtTarget links) {
  TFileReplace file(path, links);
  file.Write(content);
  if (file.Commit()) return true;
  error = file.Error();
  return false;
}
