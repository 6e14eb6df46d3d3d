// Files in the working directory, as DOS saw them: a name matches an
// existing directory entry without regard to case (VENDALUX.DBF,
// Vendalux.dbf and vendalux.DBF are one file); a new file is created with
// the name as the program writes it. Every subsystem opens its files
// through these helpers so that the rule holds everywhere.
//
// A name may carry a directory part ("data/ITEM.DBF", "/tmp/x.txt"): only
// its last component is matched without regard to case, in that
// directory. When several entries differ only in case, an exact match
// wins, otherwise the first in directory order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vx {

// The path of the existing file that the name stands for, or the name
// unchanged when there is none (so that creating it uses the name as
// written).
std::string ResolveFileName(std::string_view name);

// A regular file (or device) of that name exists, matched without regard
// to case. Directories do not count.
bool FileExists(std::string_view name);

// A non-empty name without NUL or "/" that can be created in the working
// directory (an existing file of that name is valid; a missing one is
// created and removed again to find out).
bool ValidFileName(std::string_view name);

// How File::open opens a file.
enum class FileMode {
  Read,       // an existing file, for reading
  ReadWrite,  // an existing file, for reading and writing
  Create,     // for reading and writing; created, or emptied when it exists
  Overwrite,  // for writing only; created, or emptied when it exists
};

// One open file, owned: closed when the object goes. Every call returns
// the DOS-style code of its failure (0 = success; Err::FileNotOpen when
// nothing is open), so that callers word their own messages.
class File {
 public:
  File() = default;
  ~File() { close(); }
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens the file the name stands for (matched without regard to case);
  // a created file gets `permissions` less the umask. A file already open
  // in this object is closed first.
  int open(std::string_view name, FileMode mode, unsigned permissions = 0644);
  int close();
  bool isOpen() const { return fd_ >= 0; }

  // Reads len bytes at offset; *got tells how many arrived (fewer only at
  // the end of the file).
  int readAt(uint64_t offset, void* buf, size_t len, size_t* got);
  // Writes all len bytes at offset (a file grows as needed).
  int writeAt(uint64_t offset, const void* buf, size_t len);
  int size(uint64_t* bytes);
  int truncate(uint64_t bytes);
  // Write-through: what was written reaches the disk before it returns.
  // A file system or device that cannot sync is no failure.
  int flush();
  // Takes the exclusive advisory lock without waiting: Err::FileInUse
  // while another open file holds it. It ends with close.
  int lock();

 private:
  int fd_ = -1;
};

// The absolute form of a name, "." and ".." resolved in the text (relative
// names are taken from the working directory; the file system is not
// asked). "" stays "".
std::string AbsoluteName(std::string_view name);
// The working directory ("" when it cannot be found out), and changing it
// (false when there is no such directory or it cannot be entered).
std::string CurrentDirectory();
bool ChangeDirectory(std::string_view dir);
bool IsDirectory(std::string_view name);
// Bytes free for this program in the directory ("" is the working one);
// UINT64_MAX when that cannot be found out.
uint64_t FreeSpace(std::string_view directory);
// A file of that name can be written: false for a directory, true when
// such a file exists (both matched without regard to case); otherwise it
// is created and removed again to find out.
bool CanCreateFile(std::string_view name);

// Kept for the callers not yet moved onto File: open(2) on the resolved
// name; returns the descriptor or -1 with errno set. O_CLOEXEC is always
// added.
int OpenFile(std::string_view name, int flags, unsigned mode = 0644);
// fopen(3) on the resolved name; nullptr with errno set on failure.
std::FILE* OpenStream(std::string_view name, const char* mode);

// Reads a whole file into `out`; false with errno set on failure.
bool ReadWholeFile(std::string_view name, std::string& out);

// Puts `bytes` in place of the file's content so that a failure or a
// crash at any moment leaves either the old file whole or the new one
// whole: written to a new file in the same directory, flushed, then
// renamed over the old one. False with errno set; the old file is
// untouched and no work file is left.
bool ReplaceFileContent(std::string_view name, std::string_view bytes);
// Appends `bytes` to the file (created when missing) and flushes it; on a
// failure the file is cut back to its old length. False with errno set.
bool AppendToFile(std::string_view name, std::string_view bytes);

// Kept for the callers not yet moved onto File (the table layer):
// pread/pwrite that retry until all bytes are moved. ReadAt returns the
// bytes read (short only at end of file) or -1; WriteAt returns false on
// failure with errno set.
long ReadAt(int fd, void* buf, size_t n, uint64_t pos);
bool WriteAt(int fd, const void* buf, size_t n, uint64_t pos);
// The file's size, or -1.
int64_t FileSize(int fd);
// fdatasync; false with errno set on failure.
bool FlushToDisk(int fd);

// Removes / renames files by resolved name; false with errno set.
bool RemoveFile(std::string_view name);
bool RenameFile(std::string_view from, std::string_view to);

// The name's extension including the dot ("" when none), looking only at
// the last path component.
std::string FileExtension(std::string_view name);
// The name with `ext` (".DBT") in place of its extension, or added.
std::string ChangeExtension(std::string_view name, std::string_view ext);

}  // namespace vx
