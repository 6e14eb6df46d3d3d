/*
 * Locates the shipped files from the running program's path, changes into a data directory and
 * fills in the files it lacks. CopyMissingFiles writes to the working directory, so EnterDirectory
 * has to come before it when another directory is meant.
 */
#include "platform/core/install.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/files.h"

namespace vx {

namespace fs = std::filesystem;

std::string InstalledShareDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  // /opt/vx/bin/vendalux leads to /opt/vx/share/vendalux.
  fs::path share = self.parent_path().parent_path() / "share" / "vendalux";
  return fs::is_directory(share, ec) ? share.string() : "";
}

bool EnterDirectory(std::string_view dir, std::string& why) {
  std::string d(dir);
  if (::chdir(d.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

std::vector<std::string> CopyMissingFiles(const std::string& from, std::vector<std::string>& failed) {
  std::vector<std::string> copied;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec))
    if (e.is_regular_file(ec)) files.push_back(e.path());
  // Directory order is arbitrary; sorting fixes it. Of "A.TXT" and "a.txt" the first is copied,
  // and the second then counts as present.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::string name = f.filename().string();
    if (FileExists(name)) continue;
    std::string bytes;
    if (!ReadWholeFile(f.string(), bytes) || !ReplaceFileContent(name, bytes)) {
      failed.push_back(name + ": " + std::strerror(errno));
      continue;
    }
    copied.push_back(name);
  }
  return copied;
}

}  // namespace vx
