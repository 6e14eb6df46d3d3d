/*
 * Lists the plain files of a directory with their stamps, and reads and writes single files under
 * exactly the name given. Failures come back as false, and nothing is recorded or shown. A write
 * goes to a work file beside the target, which takes the target's name only when complete.
 */
#include "platform/core/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace vx {

bool ListPlainFiles(std::string_view dir, std::vector<StampedFile>& out) {
  out.clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(std::filesystem::path(dir), ec), end;
  if (ec) return false;
  const std::string base = std::string(dir) + "/";
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    // One stat a file: its kind, size and time together.
    std::string name = it->path().filename().string();
    struct stat st {};
    // stat follows symbolic links, so a link to a plain file is listed; an entry that vanished
    // meanwhile is skipped and is no error.
    if (::stat((base + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back({name, uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
  }
  std::sort(out.begin(), out.end(), [](const StampedFile& a, const StampedFile& b) { return a.name < b.name; });
  // An iterator that fails to advance becomes the end iterator, so only ec tells a broken listing
  // from a finished one.
  return !ec;
}

bool PutFileExactly(const std::string& path, std::string_view bytes) {
  const std::string work = path + ".vx$";
  int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  // The close stands first so that it runs even after a short write, and its own error counts as a
  // failed write.
  bool ok = ::close(fd) == 0 && done == bytes.size();
  if (ok && ::rename(work.c_str(), path.c_str()) == 0) return true;
  ::unlink(work.c_str());
  return false;
}

bool ReadFileExactly(const std::string& path, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1 << 16];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  ::close(fd);
  return n == 0;
}

bool MakeDirectories(std::string_view dir) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(dir), ec);
  return !ec && std::filesystem::is_directory(std::filesystem::path(dir), ec);
}

}  // namespace vx
