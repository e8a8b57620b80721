#include "platform/forms/profile_file.h"

#include "platform/os/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr size_t BYTE_ORDER_MARK_SIZE = 3;
// Symbolic links followed before the path counts as a loop.
constexpr int LINK_LIMIT = 40;
// Files whose parsed copy is kept; more than this and the oldest ones are read anew.
constexpr size_t CACHED_FILE_LIMIT = 8;

struct CachedFile {
  bool Exists = false;  // false: the file was missing and the copy is empty
  std::string Text;     // the file's bytes the copy was parsed from
  ProfileFile File;
  unsigned long Use = 0;
  bool Held = false;   // writes are kept here until the flush
  bool Dirty = false;  // the copy holds held writes the file does not have yet
};

std::mutex g_cache_mutex;
std::map<std::string, CachedFile> g_cache;  // by the file's own path, links followed
unsigned long g_use_counter = 0;

// A stream (not a regular file) that gave more than the limit, by its path and identity: every
// read of a start asks again, and each would read the limit anew.
struct RefusedStream {
  dev_t Device = 0;
  ino_t Inode = 0;
  dev_t Special = 0;
};
std::map<std::string, RefusedStream> g_refused_streams;

bool bSame_Stream(const RefusedStream& refused, const struct stat& st) {
  return refused.Device == st.st_dev && refused.Inode == st.st_ino && refused.Special == st.st_rdev;
}

std::string sFolder_Of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The path of the file itself: symbolic links followed (a link to a missing file names the file
// a write creates). A loop of links gives the path as it stands, which then fails to open.
std::string sFile_Behind(const std::string& path) {
  std::string current = path;
  for (int i = 0; i < LINK_LIMIT; ++i) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return current;
    target.resize(static_cast<size_t>(n));
    current = (!target.empty() && target[0] == '/') ? target : sFolder_Of(current) + "/" + target;
  }
  return path;
}

enum class TReadResult { Whole, TooLarge, Failed };

// The whole content, if it is no larger than PROFILE_SIZE_LIMIT and arrives without waiting.
TReadResult eRead_All(int fd, std::string& content) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return TReadResult::Whole;
    if (n < 0) {
      if (errno == EINTR) continue;
      return TReadResult::Failed;
    }
    if (content.size() + static_cast<size_t>(n) > PROFILE_SIZE_LIMIT) return TReadResult::TooLarge;
    content.append(chunk, static_cast<size_t>(n));
  }
}

bool bWrite_All(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void vTrim_Cache() {
  while (g_cache.size() > CACHED_FILE_LIMIT) {
    auto oldest = g_cache.end();
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
      if (it->second.Held) continue;  // held writes stay until their flush
      if (oldest == g_cache.end() || it->second.Use < oldest->second.Use) oldest = it;
    }
    if (oldest == g_cache.end()) return;
    g_cache.erase(oldest);
  }
}

// The cached copy of the file, read anew when the file is not the one the copy was made from.
CachedFile* FindCached(const std::string& file_path) {
  auto held = g_cache.find(file_path);
  if (held != g_cache.end() && held->second.Dirty) {
    held->second.Use = ++g_use_counter;
    return &held->second;
  }
  const bool hold = held != g_cache.end() && held->second.Held;
  const int fd = ::open(file_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) return nullptr;
    CachedFile& entry = g_cache[file_path];
    entry = CachedFile{};
    entry.Held = hold;
    entry.Use = ++g_use_counter;
    vTrim_Cache();
    return &g_cache[file_path];
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > PROFILE_SIZE_LIMIT)) {
    ::close(fd);
    return nullptr;
  }
  const bool stream = !S_ISREG(st.st_mode);
  auto refused = g_refused_streams.find(file_path);
  if (stream && refused != g_refused_streams.end() && bSame_Stream(refused->second, st)) {
    ::close(fd);
    return nullptr;
  }
  // Reading the bytes is cheap next to parsing them; comparing them with the copy's catches
  // every change, however quick or small.
  std::string content;
  const TReadResult read = eRead_All(fd, content);
  ::close(fd);
  if (read != TReadResult::Whole) {
    if (stream && read == TReadResult::TooLarge)
      g_refused_streams[file_path] = RefusedStream{st.st_dev, st.st_ino, st.st_rdev};
    return nullptr;
  }
  auto found = g_cache.find(file_path);
  if (found != g_cache.end() && found->second.Exists && found->second.Text == content) {
    found->second.Use = ++g_use_counter;
    return &found->second;
  }
  CachedFile entry;
  entry.Exists = true;
  entry.File = ParseProfileText(content);
  entry.Text = std::move(content);
  entry.Use = ++g_use_counter;
  entry.Held = hold;
  g_cache[file_path] = std::move(entry);
  vTrim_Cache();
  return &g_cache[file_path];
}

// Whether the file may be written as the system's in-place write would have found it: an
// existing file must open for writing (a read-only file or a folder is refused however the
// folder around it stands).
bool bMay_Write(const std::string& file_path, struct stat& st, bool& exists) {
  const int fd = ::open(file_path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    exists = false;
    return errno == ENOENT;
  }
  exists = true;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

// Whether a write to the file would be taken: the file opens for writing, or it is missing and
// its folder takes a new file.
bool bWrite_Allowed(const std::string& file_path) {
  struct stat st;
  bool exists = false;
  if (!bMay_Write(file_path, st, exists)) return false;
  if (exists) return true;
  const std::string folder = sFolder_Of(file_path);
  struct stat folder_st;
  return ::stat(folder.c_str(), &folder_st) == 0 && S_ISDIR(folder_st.st_mode) &&
         ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Rewrites the file in place: only for a file whose folder takes no new file.
bool bRewrite_In_Place(const std::string& file_path, const std::string& content) {
  const int fd = ::open(file_path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok =
      bWrite_All(fd, content) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// Replaces the file with `content`, through the one whole-or-nothing write every file takes.
bool bReplace_File(const std::string& file_path, const std::string& content) {
  struct stat old {};
  bool exists = false;
  if (!bMay_Write(file_path, old, exists)) return false;
  TFileReplace file(file_path, TLinkAtTarget::Replace, TModeOfFile::Kept);
  if (file.Failed() && exists) {
    // A folder that takes no new file but holds a writable file, or a writable file of another
    // user, which a replace would take from them: write the file as it stands, as the profile
    // functions do.
    const int e = file.SystemError();
    if (e == EACCES || e == EPERM || e == EROFS) return bRewrite_In_Place(file_path, content);
  }
  file.Write(content);
  return file.Commit();
}

}  // namespace

ProfileFile ParseProfileText(const std::string& content) {
  ProfileFile file;
  size_t start = 0;
  if (content.compare(0, BYTE_ORDER_MARK_SIZE, BYTE_ORDER_MARK) == 0) {
    file.ByteOrderMark = true;
    start = BYTE_ORDER_MARK_SIZE;
  }
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) {
      file.Lines.push_back(content.substr(start));
      break;
    }
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r' && file.Lines.empty()) file.Newline = "\r\n";
    file.Lines.push_back(std::move(line));
    start = end + 1;
  }
  // Carriage returns at a line's end are its line break or blanks that every reader trims; kept,
  // a line written back with a bare line feed would read back one return shorter.
  for (std::string& line : file.Lines) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return file;
}

std::string ProfileFileText(const ProfileFile& file) {
  size_t size = file.ByteOrderMark ? BYTE_ORDER_MARK_SIZE : 0;
  for (const std::string& line : file.Lines) size += line.size() + file.Newline.size();
  std::string content;
  content.reserve(size);
  if (file.ByteOrderMark) content += BYTE_ORDER_MARK;
  for (const std::string& line : file.Lines) {
    content += line;
    content += file.Newline;
  }
  return content;
}

const ProfileFile* FindProfileFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  CachedFile* entry = FindCached(sFile_Behind(path));
  return entry != nullptr ? &entry->File : nullptr;
}

ProfileFile* BeginProfileChange(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  const std::string file_path = sFile_Behind(path);
  CachedFile* entry = FindCached(file_path);
  if (entry == nullptr || !bWrite_Allowed(file_path)) return nullptr;
  return &entry->File;
}

namespace {

bool bStore_Cached(const std::string& file_path, std::map<std::string, CachedFile>::iterator found) {
  std::string content = ProfileFileText(found->second.File);
  if (!bReplace_File(file_path, content)) {
    // The copy holds what the file refused: read the file anew next time.
    g_cache.erase(found);
    return false;
  }
  found->second.Exists = true;
  found->second.Text = std::move(content);
  found->second.Dirty = false;
  return true;
}

}  // namespace

bool bCommit_Profile_Change(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  const std::string file_path = sFile_Behind(path);
  auto found = g_cache.find(file_path);
  if (found == g_cache.end()) return false;
  if (found->second.Held) {
    found->second.Dirty = true;
    return true;
  }
  return bStore_Cached(file_path, found);
}

void HoldProfileWrites(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  const std::string file_path = sFile_Behind(path);
  if (FindCached(file_path) != nullptr) g_cache[file_path].Held = true;
}

bool bFlush_Profile_Writes(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  const std::string file_path = sFile_Behind(path);
  auto found = g_cache.find(file_path);
  if (found == g_cache.end()) return true;
  found->second.Held = false;
  if (!found->second.Dirty) return true;
  return bStore_Cached(file_path, found);
}
