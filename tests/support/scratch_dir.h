// A fresh directory of one test's own under the system's temporary
// directory (tests run in parallel), made on construction and removed
// with all it holds on destruction. By default it is also the working
// directory while it lives; the old one comes back first.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vxtest {

class ScratchDir {
 public:
  enum class Enter { Yes, No };

  explicit ScratchDir(const std::string& prefix = "vxtest", Enter enter = Enter::Yes) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot make a directory from " + tmpl);
    path_ = tmpl;
    if (enter == Enter::Yes) {
      home_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::current_path(home_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_, home_;
};

}  // namespace vxtest
