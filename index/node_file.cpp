#include "index/node_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/files.h"

namespace vx::ind {

namespace {

int lastError() { return DosErrorFromErrno(errno); }

}  // namespace

std::string ExpandName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::vector<char> buf(PATH_MAX);
  std::string dir = ::getcwd(buf.data(), buf.size()) ? buf.data() : ".";
  return (dir == "/" ? "" : dir) + "/" + name;
}

int RawFile::open(const std::string& name) {
  close();
  fd_ = OpenFile(name, O_RDWR);
  return fd_ < 0 ? lastError() : 0;
}

int RawFile::create(const std::string& name) {
  close();
  fd_ = OpenFile(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
  return fd_ < 0 ? lastError() : 0;
}

int RawFile::close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : lastError();
}

int RawFile::readAt(uint64_t offset, void* buf, size_t len, size_t* got) {
  *got = 0;
  if (fd_ < 0) return Err::FileNotOpen;
  long n = ReadAt(fd_, buf, len, offset);
  if (n < 0) return lastError();
  *got = size_t(n);
  return 0;
}

int RawFile::writeAt(uint64_t offset, const void* buf, size_t len) {
  if (fd_ < 0) return Err::FileNotOpen;
  return WriteAt(fd_, buf, len, offset) ? 0 : lastError();
}

int RawFile::flush() {
  if (fd_ < 0) return Err::FileNotOpen;
  return FlushToDisk(fd_) ? 0 : lastError();
}

int RawFile::size(uint64_t* bytes) {
  if (fd_ < 0) return Err::FileNotOpen;
  int64_t n = FileSize(fd_);
  if (n < 0) return lastError();
  *bytes = uint64_t(n);
  return 0;
}

}  // namespace vx::ind
