/*
 * Finds, opens, reads, writes and replaces files, with ResolveFileName letting a name match an
 * entry spelt in another case. File wraps one descriptor and works at given offsets; FileReader
 * and FileWriter put a buffer in front of it, and ReplaceFileContent uses it to swap in new
 * content whole. File and its users report a failure as a nonzero code or false and leave the
 * details in lastFailure, kept per thread. When a listener is set, changes made through File and
 * through the rename and remove functions are told to it as they happen.
 */
#include "platform/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/error.h"

namespace vx {

namespace {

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

std::string ResolveFileName(std::string_view name) {
  std::string n(name);
  if (n.empty()) return n;
  struct stat st;
  if (::stat(n.c_str(), &st) == 0) return n;  // the exact name wins
  std::string dir, prefix, base;
  splitPath(n, dir, prefix, base);
  if (base.empty()) return n;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return n;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // Only the last part of the path is compared without case; the directories before it must be
    // spelt as they are. With two matching entries the first one readdir yields is taken.
    if (equalNoCase(e->d_name, base)) {
      found = prefix + e->d_name;
      break;
    }
  }
  ::closedir(d);
  // With no match the name comes back unchanged, so the caller's open fails or creates the file
  // under that spelling.
  return found.empty() ? n : found;
}

bool FileExists(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  std::string path = ResolveFileName(name);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsRegularFile(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  struct stat st;
  // lstat, not stat: a symbolic link to a regular file does not count here, though FileExists
  // accepts it.
  return ::lstat(ResolveFileName(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
  // The test is to create the file. O_EXCL makes sure that it is new, so the unlink below removes
  // nothing that was there before; the event listener hears of neither step.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool closed = ::close(fd) == 0;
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
  // An unknown amount comes back as the largest value, so that it is not taken for a full disk.
  if (dir.find('\0') != std::string::npos || ::statvfs(dir.c_str(), &st) != 0) return UINT64_MAX;
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

// ---- failures ----

namespace {

thread_local FileFailure lastFailure;

// Records the system's error (errno) and returns its DOS-style code.
int failed(int err) {
  int code = DosErrorFromErrno(err);
  // An error without a code of its own still needs a nonzero one, since callers read 0 as success.
  if (code == 0) code = Err::DiskWrite;
  lastFailure.code = code;
  lastFailure.reason = std::strerror(err);
  return code;
}

// Call it directly after the failing system call: any call in between may change errno.
int lastError() { return failed(errno); }

}  // namespace

const FileFailure& LastFileFailure() { return lastFailure; }

void ClearFileFailure() { lastFailure = FileFailure{}; }
void SetFileFailure(const FileFailure& failure) { lastFailure = failure; }

int File::noted(int rc) const {
  // Adds the file's name to a failure that failed() recorded without it; SetFileFailure clears the
  // name, so noted has to come after it.
  if (rc != 0) lastFailure.file = path_;
  return rc;
}

int SetFileFailure(int code, std::string reason) {
  lastFailure.code = code;
  lastFailure.reason = std::move(reason);
  lastFailure.file.clear();
  return code;
}

// ---- events ----

namespace {

// Null means nobody listens, and the places that report test for it. The listener is not owned and
// has to outlive its registration.
FileEvents* events = nullptr;
int lastFileId = 0;

}  // namespace

void SetFileEvents(FileEvents* e) { events = e; }

// ---- File ----

namespace {

int openFlags(FileMode mode) {
  switch (mode) {
    case FileMode::Read: return O_RDONLY;
    case FileMode::ReadWrite: return O_RDWR;
    case FileMode::OpenOrCreate: return O_RDWR | O_CREAT;
    // The name has just been cleared by clearWorkName; O_EXCL and O_NOFOLLOW make the open fail if
    // something has taken it since.
    case FileMode::Create: return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return O_RDONLY;
}

// A work file's name is cleared before it is created: a regular file
// there is a leftover of a stop and goes; anything else (a planted
// symbolic link above all) is refused, so that no write lands elsewhere.
int clearWorkName(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : lastError();
  if (S_ISLNK(st.st_mode))
    return SetFileFailure(Err::AccessDenied, path + " is a symbolic link; it is not written through");
  if (!S_ISREG(st.st_mode)) return SetFileFailure(Err::AccessDenied, path + " is not a regular file");
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : lastError();
}

int writeAll(int fd, const void* buf, size_t n, uint64_t pos) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t put = ::pwrite(fd, p + done, n - done, static_cast<off_t>(pos + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    // Writing nothing without an error could loop for ever, so it counts as an input/output error.
    if (put == 0) return failed(EIO);
    done += static_cast<size_t>(put);
  }
  return 0;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, or its descriptor would be lost; other then gives up
    // its own, so that the two do not both own one descriptor.
    close();
    fd_ = other.fd_;
    id_ = other.id_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

// Closes what was open, then settles the name: a file to create is taken as spelt, others go
// through ResolveFileName. path_ is set before the steps that touch the file, so that noted can
// name it when one fails.
int File::open(std::string_view name, FileMode mode, unsigned permissions) {
  close();
  if (name.empty() || name.find('\0') != std::string_view::npos)
    return SetFileFailure(Err::FileNotFound, "No such file or directory");
  std::string path = mode == FileMode::Create ? std::string(name) : ResolveFileName(name);
  path_ = path;
  if (mode == FileMode::Create)
    if (int rc = clearWorkName(path)) return noted(rc);
  const bool existed = events && mode == FileMode::OpenOrCreate && ::access(path.c_str(), F_OK) == 0;
  fd_ = ::open(path.c_str(), openFlags(mode) | O_CLOEXEC, static_cast<mode_t>(permissions));
  if (fd_ < 0) return noted(lastError());
  id_ = ++lastFileId;
  if (events)
    events->opened(id_, AbsoluteName(path), mode == FileMode::Create || (mode == FileMode::OpenOrCreate && !existed));
  return 0;
}

int File::close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  // Cleared whatever close returned: on Linux the descriptor is gone even after an error, and its
  // number may soon belong to another file.
  fd_ = -1;
  return rc == 0 ? 0 : noted(lastError());
}

int File::readAt(uint64_t offset, void* buf, size_t len, size_t* got) {
  *got = 0;
  if (fd_ < 0) return SetFileFailure(Err::FileNotOpen, "File not open");
  auto* p = static_cast<char*>(buf);
  while (*got < len) {
    ssize_t n = ::pread(fd_, p + *got, len - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return noted(lastError());
    }
    // End of file is no failure: the call returns 0 and *got is less than len. Reading 100 bytes
    // at offset 50 of a 120-byte file gives 70.
    if (n == 0) break;
    *got += size_t(n);
  }
  return 0;
}

int File::writeAt(uint64_t offset, const void* buf, size_t len) {
  if (fd_ < 0) return SetFileFailure(Err::FileNotOpen, "File not open");
  const int rc = writeAll(fd_, buf, len, offset);
  // A failed write may have written a part: it is told as written, and
  // the replay drops it or keeps it as any write not yet flushed.
  if (events) events->wrote(id_, offset, std::string_view(static_cast<const char*>(buf), len));
  return noted(rc);
}

int File::size(uint64_t* bytes) {
  if (fd_ < 0) return SetFileFailure(Err::FileNotOpen, "File not open");
  struct stat st;
  if (::fstat(fd_, &st) != 0) return noted(lastError());
  *bytes = uint64_t(st.st_size);
  return 0;
}

int File::truncate(uint64_t bytes) {
  if (fd_ < 0) return SetFileFailure(Err::FileNotOpen, "File not open");
  for (;;) {
    if (::ftruncate(fd_, off_t(bytes)) == 0) {
      if (events) events->truncated(id_, bytes);
      return 0;
    }
    if (errno != EINTR) return noted(lastError());
  }
}

bool File::writeProtected() {
  struct stat st {};
  // Looks at the permission bits alone: with 0444 nobody has a write bit and the answer is true,
  // with 0644 it is false. A closed file gives false.
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && (st.st_mode & 0222) == 0;
}

int File::flush() {
  if (fd_ < 0) return SetFileFailure(Err::FileNotOpen, "File not open");
  // Some file systems and devices cannot sync; that is no write failure.
  if (::fdatasync(fd_) == 0 || errno == EINVAL || errno == EROFS) {
    if (events) events->flushed(id_);
    return 0;
  }
  return noted(lastError());
}

int File::lock() {
  if (fd_ < 0) return SetFileFailure(Err::FileNotOpen, "File not open");
  // flock is advisory: it holds off only programs that ask for the lock too. LOCK_NB makes a taken
  // lock fail at once instead of waiting.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno == EWOULDBLOCK) return noted(SetFileFailure(Err::FileInUse, "in use by another program"));
  return noted(lastError());
}

// ---- buffered reading and writing ----

namespace {
constexpr size_t StreamPieceBytes = 65536;
}  // namespace

int FileReader::open(std::string_view name) {
  buf_.clear();
  at_ = 0;
  offset_ = 0;
  ended_ = false;
  failure_ = 0;
  return file_.open(name, FileMode::Read);
}

// Replaces the used-up buffer with the next piece, up to 65536 bytes. On an open file false means
// the end or a failure, and failure_ tells which; either way ended_ stops further reads until
// rewind or open.
bool FileReader::refill() {
  if (ended_ || !file_.isOpen()) return false;
  buf_.resize(StreamPieceBytes);
  size_t got = 0;
  if (int rc = file_.readAt(offset_, buf_.data(), buf_.size(), &got)) {
    failure_ = rc;
    got = 0;
  }
  buf_.resize(got);
  at_ = 0;
  offset_ += got;
  if (got == 0) ended_ = true;
  return got > 0;
}

int FileReader::get() {
  if (at_ >= buf_.size() && !refill()) return -1;
  // Through unsigned char, byte 255 comes back as 255 and not as -1, which means no more bytes.
  return static_cast<unsigned char>(buf_[at_++]);
}

int FileReader::peek() {
  if (at_ >= buf_.size() && !refill()) return -1;
  return static_cast<unsigned char>(buf_[at_]);
}

void FileReader::rewind() {
  buf_.clear();
  at_ = 0;
  offset_ = 0;
  ended_ = false;
  failure_ = 0;
}

int FileWriter::fail(int code) {
  // The first failure is kept, and it makes later writes and flushes return at once, so nothing
  // lands after a gap.
  if (!failure_) failure_ = code;
  return failure_;
}

int FileWriter::open(std::string_view name, FileMode mode, uint64_t offset, unsigned permissions) {
  buf_.clear();
  offset_ = offset;
  failure_ = 0;
  if (int rc = file_.open(name, mode, permissions)) return fail(rc);
  return 0;
}

int FileWriter::write(std::string_view bytes) {
  if (failure_) return failure_;
  buf_.append(bytes);
  // A 0 from here may only mean that the bytes are in the buffer; a failure to write them can show
  // up first in a later write, flush or close, whose result has to be looked at.
  return buf_.size() >= StreamPieceBytes ? flush() : 0;
}

int FileWriter::flush() {
  if (failure_) return failure_;
  if (buf_.empty()) return 0;
  if (int rc = file_.writeAt(offset_, buf_.data(), buf_.size())) return fail(rc);
  offset_ += buf_.size();
  buf_.clear();
  return 0;
}

int FileWriter::close(bool toDisk) {
  if (!file_.isOpen()) return failure_;
  // The result is not needed, since flush keeps a failure in failure_. The file is closed even
  // then, and the value returned is the first thing that went wrong.
  flush();
  if (!failure_ && toDisk)
    if (int rc = file_.flush()) fail(rc);
  if (int rc = file_.close()) fail(rc);
  return failure_;
}

// ---- whole files ----

bool ReadWholeFile(std::string_view name, std::string& out) {
  File f;
  if (f.open(name, FileMode::Read)) return false;
  out.clear();
  char buf[65536];
  for (uint64_t at = 0;;) {
    size_t got = 0;
    if (f.readAt(at, buf, sizeof buf, &got)) return false;
    if (got == 0) break;
    out.append(buf, got);
    at += got;
  }
  return true;
}

namespace {

// The directory part of a path, for the flush that makes a rename last.
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void flushDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The work file beside a file: the same directory, so that the rename
// stays within one file system.
std::string workNameFor(const std::string& path) { return path + ".~vx" + std::to_string(::getpid()); }

// The permission bits (and the group, where allowed) of `from` given to
// `to`; nothing when `from` does not exist.
void copyMode(const std::string& from, const std::string& to) {
  struct stat st;
  if (from.empty() || ::stat(from.c_str(), &st) != 0) return;
  // The group first: changing it may clear the set-group-ID bit.
  if (::lchown(to.c_str(), uid_t(-1), st.st_gid) != 0) {
    // Not a member of the group: the file keeps this user's.
  }
  ::chmod(to.c_str(), st.st_mode & 07777);
}

}  // namespace

int PutInPlace(std::string_view work, std::string_view target, bool removeOldFirst) {
  const std::string from(work);
  const std::string to = ResolveFileName(target);
  // Done before the rename, so that the file does not first appear under the target's name with
  // the work file's own permissions.
  copyMode(to, from);
  // With removeOldFirst there is a moment with no file under the target's name; without it the
  // rename replaces the old file in one step.
  if (removeOldFirst && ::unlink(to.c_str()) == 0 && events) events->removed(AbsoluteName(to));
  if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
  if (events) events->renamed(AbsoluteName(from), AbsoluteName(to));
  flushDirectory(directoryOf(to));
  return 0;
}

bool ReplaceFileContent(std::string_view name, std::string_view bytes, std::string_view modeOf) {
  const std::string path = ResolveFileName(name);
  const std::string work = workNameFor(path);
  File f;
  if (f.open(work, FileMode::Create)) return false;
  int rc = bytes.empty() ? 0 : f.writeAt(0, bytes.data(), bytes.size());
  // The content goes to disk before the rename: the other way round, a power cut could leave the
  // new name on a file without its data.
  if (rc == 0) rc = f.flush();
  if (int closed = f.close(); rc == 0) rc = closed;
  if (rc == 0 && !modeOf.empty()) {
    // PutInPlace would copy the permissions of the file being replaced; here they come from
    // modeOf, so its remaining steps are done by hand.
    copyMode(ResolveFileName(modeOf), work);
    if (::rename(work.c_str(), path.c_str()) != 0) {
      rc = lastError();
    } else {
      if (events) events->renamed(AbsoluteName(work), AbsoluteName(path));
      flushDirectory(directoryOf(path));
    }
  } else if (rc == 0) {
    rc = PutInPlace(work, path);
  }
  if (rc == 0) return true;
  const FileFailure kept = lastFailure;
  if (::unlink(work.c_str()) == 0 && events) events->removed(AbsoluteName(work));
  lastFailure = kept;
  return false;
}

bool AppendToFile(std::string_view name, std::string_view bytes) {
  // Asked before the open, which creates a missing file. A file that this call brought into being
  // is removed again when the append fails.
  const bool existed = FileExists(name);
  File f;
  if (f.open(name, FileMode::OpenOrCreate)) return false;
  uint64_t oldSize = 0;
  int rc = f.size(&oldSize);
  if (rc == 0 && !bytes.empty()) rc = f.writeAt(oldSize, bytes.data(), bytes.size());
  if (rc == 0) rc = f.flush();
  if (rc == 0) return true;
  const FileFailure kept = lastFailure;
  if (!existed) {
    f.close();
    RemoveFile(name);
  } else if (f.truncate(oldSize) == 0) {
    f.flush();
  }
  lastFailure = kept;
  return false;
}

bool RemoveFile(std::string_view name) {
  std::string path = ResolveFileName(name);
  if (::unlink(path.c_str()) != 0) return lastError(), false;
  if (events) events->removed(AbsoluteName(path));
  return true;
}

bool RenameFile(std::string_view from, std::string_view to) {
  std::string a = ResolveFileName(from);
  std::string b = ResolveFileName(to);
  if (::rename(a.c_str(), b.c_str()) != 0) return lastError(), false;
  if (events) events->renamed(AbsoluteName(a), AbsoluteName(b));
  return true;
}

bool ListDirectory(std::string_view directory, std::vector<DirectoryEntry>& out) {
  out.clear();
  std::string dir = directory.empty() ? std::string(".") : std::string(directory);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return lastError(), false;
  const std::string prefix = dir == "/" ? dir : dir + "/";
  while (dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    struct stat st;
    if (::stat((prefix + e->d_name).c_str(), &st) != 0) continue;
    out.push_back({std::string(n), S_ISDIR(st.st_mode), S_ISREG(st.st_mode)});
  }
  ::closedir(d);
  return true;
}

std::string FindOnSearchPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return {};
  std::string_view dirs(path);
  for (size_t from = 0; from <= dirs.size();) {
    // min stands in for the missing colon after the last part: for /bin:/usr/bin, from goes 0, 5,
    // 14 and stops past the 13 characters.
    size_t colon = std::min(dirs.find(':', from), dirs.size());
    std::string dir(dirs.substr(from, colon - from));
    from = colon + 1;
    if (dir.empty()) continue;  // the working directory, looked at by the caller
    std::string candidate = dir + "/" + std::string(name);
    if (FileExists(candidate)) return AbsoluteName(ResolveFileName(candidate));
  }
  return {};
}

// The signal's default action ends the process; ignored, it lets the write fail with EFBIG, which
// writeAll returns as a code.
void KeepRunningPastFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

namespace {
// A program that writes through this layer is never killed by a write
// past the file-size limit, whether or not its main asked for it first.
const bool fileSizeSignalIgnored = (KeepRunningPastFileSizeLimit(), true);
}  // namespace

std::string FileExtension(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  // A dot in front starts a hidden name, not an extension: .profile has none, cust.dbf has .dbf.
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(base.substr(dot));
}

std::string ChangeExtension(std::string_view name, std::string_view ext) {
  std::string e = FileExtension(name);
  // ext brings its own dot: data/cust.dbf with .idx gives data/cust.idx, and an empty ext just
  // cuts the old one off.
  std::string out(name.substr(0, name.size() - e.size()));
  out += ext;
  return out;
}

}  // namespace vx
