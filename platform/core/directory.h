// The files of a directory, with what tells a changed file from an
// unchanged one without reading it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct StampedFile {
  std::string name;       // without the directory
  uint64_t size = 0;
  int64_t modified = 0;   // nanoseconds on the file system's clock
};

// The plain files of a directory (not the subdirectories), sorted by
// name; false when it cannot be read.
bool ListPlainFiles(std::string_view dir, std::vector<StampedFile>& out);
// Creates a directory and the missing ones above it.
bool MakeDirectories(std::string_view dir);

}  // namespace vx
