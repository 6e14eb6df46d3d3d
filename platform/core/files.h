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
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The path of the existing file that the name stands for, or the name
// unchanged when there is none (so that creating it uses the name as
// written).
std::string ResolveFileName(std::string_view name);

// A regular file (or device) of that name exists, matched without regard
// to case. Directories do not count.
bool FileExists(std::string_view name);

// A regular file of that name exists (matched without regard to case),
// not reached through a symbolic link: what a stop may leave of a work
// file, and may be removed.
bool IsRegularFile(std::string_view name);

// A non-empty name without NUL or "/" that can be created in the working
// directory (an existing file of that name is valid; a missing one is
// created and removed again to find out).
bool ValidFileName(std::string_view name);

// What the last failed call of this file layer met (File's calls and the
// helpers below, in this thread): the DOS-style code and the system's own
// words for it ("No space left on device"), for the caller's message. A
// call that succeeds leaves it as it was.
struct FileFailure {
  int code = 0;
  std::string reason;
  std::string file;  // the file it happened to, as opened ("" when not known)
};
const FileFailure& LastFileFailure();
// Sets it, for failures found above the system (a refused symlink); the
// file is cleared.
int SetFileFailure(int code, std::string reason);
// Puts back a failure kept while later steps (undoing a write) ran.
void SetFileFailure(const FileFailure& failure);
// Forgets the last failure (before a step whose own failure is wanted).
void ClearFileFailure();

// What this layer changes on the disk, told in the order it happens to a
// watcher that tests install (the power-cut tests replay it, dropping
// writes that were not yet flushed). Files are told by absolute name;
// `file` numbers one open file from its open to its close.
class FileEvents {
 public:
  virtual ~FileEvents() = default;
  // created: the open made the file (new and empty).
  virtual void opened(int file, const std::string& path, bool created) = 0;
  virtual void wrote(int file, uint64_t offset, std::string_view bytes) = 0;
  virtual void truncated(int file, uint64_t size) = 0;
  virtual void flushed(int file) = 0;
  virtual void renamed(const std::string& from, const std::string& to) = 0;
  virtual void removed(const std::string& path) = 0;
};
// nullptr: none (the default).
void SetFileEvents(FileEvents* events);

// How File::open opens a file.
enum class FileMode {
  Read,        // an existing file, for reading
  ReadWrite,   // an existing file, for reading and writing
  OpenOrCreate,  // for reading and writing; created when missing, kept when it exists
  // A work file, for reading and writing, always new: a regular file of
  // that name (left by a stop) is removed first; anything else there (a
  // symbolic link, a directory) is refused with Err::AccessDenied and a
  // reason that names it, and never written through.
  Create,
};

// One open file, owned: closed when the object goes. Every call returns
// the DOS-style code of its failure (0 = success; Err::FileNotOpen when
// nothing is open), so that callers word their own messages.
class File {
 public:
  File() = default;
  ~File() { close(); }
  File(File&& other) noexcept : fd_(other.fd_), id_(other.id_), path_(std::move(other.path_)) { other.fd_ = -1; }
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
  // Nobody may write the file (no write permission bit), as DOS's
  // read-only attribute: honoured even where the system would let this
  // user write it (root).
  bool writeProtected();
  // Write-through: what was written reaches the disk before it returns.
  // A file system or device that cannot sync is no failure.
  int flush();
  // Takes the exclusive advisory lock without waiting: Err::FileInUse
  // while another open file holds it. It ends with close.
  int lock();
  // The system's descriptor, for the byte-range locks of locks.h.
  int handle() const { return fd_; }

 private:
  // rc, the file's name kept with the last failure when it is one.
  int noted(int rc) const;
  int fd_ = -1;
  int id_ = 0;  // for FileEvents
  std::string path_;
};

// Reads a file from its start in pieces of 64 KiB, a byte at a time for
// the line readers. A read failure ends the bytes; failure() tells it.
class FileReader {
 public:
  int open(std::string_view name);
  bool isOpen() const { return file_.isOpen(); }
  // The next byte (0..255), or -1 at the end of the file or on a failure.
  int get();
  // The byte get() would return next, left to be read.
  int peek();
  // Back to the start of the file.
  void rewind();
  // The code of the read failure that ended the bytes (0: none).
  int failure() const { return failure_; }

 private:
  bool refill();
  File file_;
  std::string buf_;
  size_t at_ = 0;
  uint64_t offset_ = 0;  // of the byte after buf_
  bool ended_ = false;
  int failure_ = 0;
};

// Writes a file from its start (or from an offset) in pieces of 64 KiB.
// The first failure is kept and returned by every later call.
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter() = default;
  // Opens the file for writing (FileMode::Create for a work file,
  // ReadWrite or OpenOrCreate for one written in place) at offset.
  int open(std::string_view name, FileMode mode, uint64_t offset = 0, unsigned permissions = 0644);
  bool isOpen() const { return file_.isOpen(); }
  int write(std::string_view bytes);
  // What was written so far reaches the file (not yet the disk).
  int flush();
  // Flushed, synced to the disk when toDisk, and closed.
  int close(bool toDisk = true);
  int failure() const { return failure_; }

 private:
  int fail(int code);
  File file_;
  std::string buf_;
  uint64_t offset_ = 0;
  int failure_ = 0;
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

// Reads a whole file into `out`; false on failure (LastFileFailure()).
bool ReadWholeFile(std::string_view name, std::string& out);

// Puts `bytes` in place of the file's content so that a failure or a
// crash at any moment leaves either the old file whole or the new one
// whole: written to a new work file in the same directory, flushed, then
// put in place (PutInPlace). The new file keeps the old one's mode, or
// takes that of `modeOf` when it is given (a backup takes the mode of
// what it backs up). False on failure (LastFileFailure()); the old file
// is untouched and no work file is left.
bool ReplaceFileContent(std::string_view name, std::string_view bytes, std::string_view modeOf = {});
// Appends `bytes` to the file (created when missing) and flushes it; on a
// failure the file is cut back to its old length, and a file this call
// created is removed. False on failure (LastFileFailure()).
bool AppendToFile(std::string_view name, std::string_view bytes);

// Renames the work file over the file it replaces (the name matched
// without regard to case), the replaced file's permission bits (and its
// group, where this user may set it) given to the work file first, and
// the directory flushed so that the rename lasts. removeOldFirst: the
// old file goes before the rename (a rename over a file makes some file
// systems write the new one out at once). The code of the failure, 0 on
// success.
int PutInPlace(std::string_view work, std::string_view target, bool removeOldFirst = false);

// Removes / renames files by resolved name; false on failure.
bool RemoveFile(std::string_view name);
bool RenameFile(std::string_view from, std::string_view to);

// The entries of a directory ("." and ".." left out), in directory order.
struct DirectoryEntry {
  std::string name;
  bool directory = false;
  bool regular = false;  // a plain file (no device, pipe or socket)
};
bool ListDirectory(std::string_view directory, std::vector<DirectoryEntry>& out);

// The first directory of the search path ($PATH) that holds a file of
// that name (matched without regard to case), as an absolute name; ""
// when none does.
std::string FindOnSearchPath(std::string_view name);

// Every program calls this first: a write past the file-size limit
// (ulimit -f) then fails like a write to a full disk instead of ending
// the program.
void KeepRunningPastFileSizeLimit();

// The name's extension including the dot ("" when none), looking only at
// the last path component.
std::string FileExtension(std::string_view name);
// The name with `ext` (".DBT") in place of its extension, or added.
std::string ChangeExtension(std::string_view name, std::string_view ext);

}  // namespace vx
