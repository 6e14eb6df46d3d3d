#include "platform/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    if (equalNoCase(e->d_name, base)) {
      found = prefix + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found.empty() ? n : found;
}

bool FileExists(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  std::string path = ResolveFileName(name);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ValidFileName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos ||
      name.find('/') != std::string_view::npos || name == "." || name == "..")
    return false;
  if (FileExists(name)) return true;
  std::string n(name);
  int fd = ::open(n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(n.c_str());
  return true;
}

int OpenFile(std::string_view name, int flags, unsigned mode) {
  std::string path = ResolveFileName(name);
  return ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

std::FILE* OpenStream(std::string_view name, const char* mode) {
  std::string path = ResolveFileName(name);
  return std::fopen(path.c_str(), mode);
}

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

bool writeAll(int fd, std::string_view bytes) {
  return bytes.empty() || WriteAt(fd, bytes.data(), bytes.size(), static_cast<uint64_t>(FileSize(fd)));
}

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

}  // namespace

bool ReplaceFileContent(std::string_view name, std::string_view bytes) {
  std::string path = ResolveFileName(name);
  std::string work = path + ".~vx" + std::to_string(::getpid());
  int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat old;
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(work.c_str(), path.c_str()) == 0) {
    flushDirectory(directoryOf(path));
    return true;
  }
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
  if (!ok && oldSize >= 0 && ::ftruncate(fd, oldSize) == 0) FlushToDisk(fd);
  ::close(fd);
  if (!ok) errno = err;
  return ok;
}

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

bool RenameFile(std::string_view from, std::string_view to) {
  std::string a = ResolveFileName(from);
  std::string b = ResolveFileName(to);
  return ::rename(a.c_str(), b.c_str()) == 0;
}

std::string FileExtension(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(base.substr(dot));
}

std::string ChangeExtension(std::string_view name, std::string_view ext) {
  std::string e = FileExtension(name);
  std::string out(name.substr(0, name.size() - e.size()));
  out += ext;
  return out;
}

}  // namespace vx
