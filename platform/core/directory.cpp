#include "platform/core/directory.h"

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
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    StampedFile d;
    d.name = it->path().filename().string();
    d.size = it->file_size(e);
    auto t = it->last_write_time(e);
    d.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    out.push_back(std::move(d));
  }
  std::sort(out.begin(), out.end(), [](const StampedFile& a, const StampedFile& b) { return a.name < b.name; });
  return !ec;
}

bool MakeDirectories(std::string_view dir) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(dir), ec);
  return !ec && std::filesystem::is_directory(std::filesystem::path(dir), ec);
}

}  // namespace vx
