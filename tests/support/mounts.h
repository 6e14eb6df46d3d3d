// Real file-system failures for a test: a small tmpfs that fills, and a
// read-only bind mount of a directory. Both need the right to mount
// (root, outside a locked-down container); where it is missing, ok() is
// false and the test skips itself. Each mount lies in a directory of the
// test's own, so that tests running at once never share one.
#pragma once

#include <stdlib.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace vxtest {

// A tmpfs of `bytes` bytes mounted on a fresh directory.
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vxdisk-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return;
    path_ = tmpl;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return mounted_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// The directory made read-only where it lies (bound onto itself and the
// binding remounted read-only) for the object's life.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::string dir) : path_(std::move(dir)) {
    std::error_code ec;
    inside_ = std::filesystem::equivalent(std::filesystem::current_path(ec), path_, ec);
    bound_ = ::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    readOnly_ = bound_ && ::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    reenter();  // a working directory inside keeps the old mount until entered again
  }
  ~ReadOnlyMount() {
    if (bound_) ::umount2(path_.c_str(), MNT_DETACH);
    reenter();
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  bool ok() const { return readOnly_; }

 private:
  void reenter() {
    std::error_code ec;
    if (inside_) std::filesystem::current_path(path_, ec);
  }
  std::string path_;
  bool inside_ = false;
  bool bound_ = false;
  bool readOnly_ = false;
};

}  // namespace vxtest
