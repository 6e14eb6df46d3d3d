/*
 * Turns names written in any case into real paths and runs the POSIX file calls on them. The
 * functions that open, replace, remove or rename a file pass its name through ResolveFileName
 * first. File owns one descriptor and does its work through the free functions ReadAt, WriteAt,
 * FileSize and FlushToDisk, turning errno into a DOS-style code. The free functions leave errno
 * for their caller, so cleanup that could overwrite it saves it first and puts it back.
 */
#include "platform/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/error.h"

namespace vx {

namespace {

// Folds ASCII letters only ('a' 97 becomes 'A' 65); accented bytes above 127 must match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// Splits "dir/name" into the directory to list ("." for none) and the
// prefix to put back in front of a found entry ("" for none).
void splitPath(std::string_view name, std::string& dir, std::string& prefix,
               std::string& base) {
  // "data/ITEM.DBF" gives dir "data", prefix "data/" and base "ITEM.DBF". "/x.txt" gives dir "/",
  // since the text before its slash is empty and could not be opened as a directory.
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) {
    dir = ".";
    prefix.clear();
    base = std::string(name);
  } else {
    prefix = std::string(name.substr(0, slash + 1));
    dir = slash == 0 ? "/" : std::string(name.substr(0, slash));
    base = std::string(name.substr(slash + 1));
  }
}

}  // namespace

// Each failure falls back to the name as written, so the caller's own open meets the error and
// reports it.
std::string ResolveFileName(std::string_view name) {
  std::string n(name);
  if (n.empty()) return n;
  struct stat st;
  if (::stat(n.c_str(), &st) == 0) return n;  // the exact name wins
  std::string dir, prefix, base;
  splitPath(n, dir, prefix, base);
  // A name ending in "/" has no last component to match.
  if (base.empty()) return n;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return n;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (equalNoCase(e->d_name, base)) {
      // The entry's own spelling is returned behind the directory part as the caller wrote it.
      found = prefix + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found.empty() ? n : found;
}

bool FileExists(std::string_view name) {
  // c_str() ends at the first NUL, so a name holding one would be tested as a shorter, different
  // name.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  std::string path = ResolveFileName(name);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ValidFileName(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return false;
  return CanCreateFile(name);
}

bool CanCreateFile(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  // Resolved, so that a directory named in another case counts too.
  std::string path = ResolveFileName(name);
  if (IsDirectory(path)) return false;
  if (FileExists(path)) return true;
  // O_EXCL makes the probe fail when the file has appeared since the check above, so the unlink
  // below removes only what this call created.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool closed = ::close(fd) == 0;
  // unlink stands first so that the probe file goes even when close failed.
  return ::unlink(path.c_str()) == 0 && closed;
}

bool IsDirectory(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  struct stat st;
  return ::stat(std::string(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string AbsoluteName(std::string_view name) {
  if (name.empty()) return {};
  std::string full(name);
  if (full[0] != '/') {
    std::string dir = CurrentDirectory();
    if (dir.empty()) dir = ".";
    // In the root directory the prefix is dropped, giving "/x.txt" and not "//x.txt".
    full = (dir == "/" ? "" : dir) + "/" + full;
  }
  return std::filesystem::path(full).lexically_normal().string();
}

std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX);
  return ::getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
}

bool ChangeDirectory(std::string_view dir) {
  if (dir.empty() || dir.find('\0') != std::string_view::npos) return false;
  return ::chdir(std::string(dir).c_str()) == 0;
}

uint64_t FreeSpace(std::string_view directory) {
  std::string dir = directory.empty() ? std::string(".") : std::string(directory);
  struct statvfs st;
  if (dir.find('\0') != std::string::npos || ::statvfs(dir.c_str(), &st) != 0) return UINT64_MAX;
  // f_bavail leaves out the blocks reserved for the superuser and counts in units of f_frsize:
  // 1000 blocks of 4096 are 4096000 bytes. Both are widened before multiplying so that the product
  // does not overflow a narrower type.
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

// ---- File ----

namespace {

// Must run straight after the failing call, before another one can change errno.
int lastError() { return DosErrorFromErrno(errno); }

int openFlags(FileMode mode) {
  switch (mode) {
    case FileMode::Read: return O_RDONLY;
    case FileMode::ReadWrite: return O_RDWR;
    case FileMode::Create: return O_RDWR | O_CREAT | O_TRUNC;
    case FileMode::Overwrite: return O_WRONLY | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

}  // namespace

// The source gives up its descriptor, so just one object closes it. Without the self-assignment
// test, close() would shut the very file being kept.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int File::open(std::string_view name, FileMode mode, unsigned permissions) {
  close();
  if (name.find('\0') != std::string_view::npos) return Err::FileNotFound;
  fd_ = OpenFile(name, openFlags(mode), permissions);
  return fd_ < 0 ? lastError() : 0;
}

// The descriptor is forgotten even when close fails: Linux has released the number by then, and a
// second close could hit a file opened since. Closing twice is harmless and gives 0.
int File::close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : lastError();
}

// The count is zeroed first, so it reads 0 after a failure, even one that struck after some bytes
// had arrived.
int File::readAt(uint64_t offset, void* buf, size_t len, size_t* got) {
  *got = 0;
  if (fd_ < 0) return Err::FileNotOpen;
  long n = ReadAt(fd_, buf, len, offset);
  if (n < 0) return lastError();
  *got = size_t(n);
  return 0;
}

int File::writeAt(uint64_t offset, const void* buf, size_t len) {
  if (fd_ < 0) return Err::FileNotOpen;
  return WriteAt(fd_, buf, len, offset) ? 0 : lastError();
}

// The result is written only on success; after a failure the caller's variable keeps its old
// value.
int File::size(uint64_t* bytes) {
  if (fd_ < 0) return Err::FileNotOpen;
  int64_t n = FileSize(fd_);
  if (n < 0) return lastError();
  *bytes = uint64_t(n);
  return 0;
}

int File::truncate(uint64_t bytes) {
  if (fd_ < 0) return Err::FileNotOpen;
  for (;;) {
    // A signal can interrupt the call before it is done; EINTR therefore repeats it instead of
    // counting as a failure.
    if (::ftruncate(fd_, off_t(bytes)) == 0) return 0;
    if (errno != EINTR) return lastError();
  }
}

int File::flush() {
  if (fd_ < 0) return Err::FileNotOpen;
  return FlushToDisk(fd_) ? 0 : lastError();
}

int File::lock() {
  if (fd_ < 0) return Err::FileNotOpen;
  // flock locks belong to the open file, not to the process, so a second File on the same file in
  // this program is refused as well.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
  return errno == EWOULDBLOCK ? Err::FileInUse : lastError();
}

int OpenFile(std::string_view name, int flags, unsigned mode) {
  std::string path = ResolveFileName(name);
  // O_CLOEXEC keeps the descriptor from leaking into programs started by exec.
  return ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

std::FILE* OpenStream(std::string_view name, const char* mode) {
  std::string path = ResolveFileName(name);
  return std::fopen(path.c_str(), mode);
}

// When the open fails, out keeps its old content; when a read fails midway, it holds the part read
// so far.
bool ReadWholeFile(std::string_view name, std::string& out) {
  int fd = OpenFile(name, O_RDONLY);
  if (fd < 0) return false;
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (got == 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}

namespace {

// Writes from the current end of the file, which is offset 0 for a newly emptied one.
bool writeAll(int fd, std::string_view bytes) {
  return bytes.empty() || WriteAt(fd, bytes.data(), bytes.size(), static_cast<uint64_t>(FileSize(fd)));
}

// The directory part of a path, for the flush that makes a rename last.
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Best effort: the rename has already happened when this runs, so a failure here is not passed on.
void flushDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool ReplaceFileContent(std::string_view name, std::string_view bytes) {
  std::string path = ResolveFileName(name);
  // The work file lies in the same directory because rename cannot cross file systems. The process
  // id keeps two programs apart: process 4711 replacing ITEM.DBF writes ITEM.DBF.~vx4711.
  std::string work = path + ".~vx" + std::to_string(::getpid());
  int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat old;
  // The new file takes over the old one's permission bits, which the rename would otherwise lose.
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  // The data must be on disk before the rename; otherwise a crash could leave the final name on an
  // incomplete file.
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  // close comes before ok in the test so that the descriptor is released after a failed write too.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(work.c_str(), path.c_str()) == 0) {
    flushDirectory(directoryOf(path));
    return true;
  }
  // ok still set here means the rename failed, so its errno is taken before unlink can change it.
  if (ok) err = errno;
  ::unlink(work.c_str());
  errno = err;
  return false;
}

bool AppendToFile(std::string_view name, std::string_view bytes) {
  std::string path = ResolveFileName(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  int64_t oldSize = FileSize(fd);
  bool ok = oldSize >= 0 && writeAll(fd, bytes) && FlushToDisk(fd);
  int err = errno;
  // Cutting back to oldSize removes a partly written tail. The length was taken before the first
  // write, and the errno to report is already saved.
  if (!ok && oldSize >= 0 && ::ftruncate(fd, oldSize) == 0) FlushToDisk(fd);
  ::close(fd);
  if (!ok) errno = err;
  return ok;
}

// Each round asks for the rest at pos + done, since pread may deliver less than asked. It leaves
// the descriptor's file position alone. An error after some bytes still gives -1, not a short
// count.
long ReadAt(int fd, void* buf, size_t n, uint64_t pos) {
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t got = ::pread(fd, p + done, n - done, static_cast<off_t>(pos + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<long>(done);
}

bool WriteAt(int fd, const void* buf, size_t n, uint64_t pos) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t put = ::pwrite(fd, p + done, n - done, static_cast<off_t>(pos + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Zero bytes written would repeat this loop forever, and pwrite sets no errno for it, so EIO
    // is supplied.
    if (put == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

int64_t FileSize(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FlushToDisk(int fd) {
  // Some file systems and devices cannot sync; that is no write failure.
  if (::fdatasync(fd) == 0) return true;
  return errno == EINVAL || errno == EROFS;
}

bool RemoveFile(std::string_view name) {
  std::string path = ResolveFileName(name);
  return ::unlink(path.c_str()) == 0;
}

// The target is resolved too, so a rename to "item.dbf" replaces an existing ITEM.DBF and keeps
// that spelling.
bool RenameFile(std::string_view from, std::string_view to) {
  std::string a = ResolveFileName(from);
  std::string b = ResolveFileName(to);
  return ::rename(a.c_str(), b.c_str()) == 0;
}

std::string FileExtension(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  // A leading dot starts a name, not an extension: ".profile" has none. "data.d/ITEM" has none
  // either, as its dot lies in the directory part.
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(base.substr(dot));
}

std::string ChangeExtension(std::string_view name, std::string_view ext) {
  std::string e = FileExtension(name);
  // "data/ITEM.DBF" loses its last 4 characters and becomes "data/ITEM" before ext is added.
  std::string out(name.substr(0, name.size() - e.size()));
  out += ext;
  return out;
}

}  // namespace vx
