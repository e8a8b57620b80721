// A profile file as lines, read through a small cache and replaced whole on every write.
//
// Reads and writes act on the file behind the path (symbolic links followed). A parsed copy is
// kept per file and used while the file's bytes are the ones it was parsed from or written as, so
// any change made by someone else is read anew, and a run of reads of a large file does not parse
// it again each time.
//
// A write never cuts the file: the new content goes to a temporary file in the same folder,
// reaches the disk, takes the old file's mode and replaces it by rename, so the file on disk is
// at every moment either the old one or the complete new one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// No profile file comes near this size. Anything larger, or a stream that gives more (a link to
// /dev/zero, a pipe that never ends), reads as a file that cannot be read, at once and in bounded
// memory.
inline constexpr size_t PROFILE_SIZE_LIMIT = 16u << 20;

// The file's lines without their line ends, the line end it uses ("\r\n" files stay so) and
// whether it starts with a UTF-8 byte-order mark (kept, never read as text).
struct ProfileFile {
  std::vector<std::string> Lines;
  std::string Newline = "\n";
  bool ByteOrderMark = false;
};

// Splits file bytes into a ProfileFile.
ProfileFile ParseProfileText(const std::string& content);
// The bytes of a ProfileFile: every line ends with its line end.
std::string ProfileFileText(const ProfileFile& file);

// The file at path as last read or written, or nullptr when it exists but cannot be read as a
// file (a folder, no permission, larger than 16 MB, or a stream such as a device or a pipe that
// gives more than that or keeps the reader waiting). A missing file reads as empty. Valid until
// the next call. Only a regular file (or a missing one) is ever written.
const ProfileFile* FindProfileFile(const std::string& path);

// Applies `change` to the file's lines and replaces the file with the result. False, with the
// file untouched, when the file may not be written (read-only, a folder, a folder that is not
// there) or the new file cannot be written whole.
template <typename Change>
bool bChange_Profile_File(const std::string& path, Change change);

// Holds the writes to the file in the parsed copy until bFlush_Profile_Writes: each write is
// still checked for refusal at once, and every read through the profile functions sees it, but
// the file is replaced once, at the flush. A run of many writes (the save at close) so costs one
// write to the disk instead of one each.
void HoldProfileWrites(const std::string& path);
// Stores the held writes, if any, and ends the hold. False when the file could not be written.
bool bFlush_Profile_Writes(const std::string& path);

// What the template uses: the file to change (nullptr when the write is refused) and the store
// (or, while writes are held, the note) that follows.
ProfileFile* BeginProfileChange(const std::string& path);
bool bCommit_Profile_Change(const std::string& path);

template <typename Change>
bool bChange_Profile_File(const std::string& path, Change change) {
  ProfileFile* file = BeginProfileChange(path);
  if (file == nullptr) return false;
  if (!change(*file)) return true;  // nothing changed, nothing to write
  return bCommit_Profile_Change(path);
}
