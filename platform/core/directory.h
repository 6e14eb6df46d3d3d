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
  int64_t modified = 0;   // nanoseconds since 1970
};

// The plain files of a directory (not the subdirectories), sorted by
// name; false when it cannot be read.
bool ListPlainFiles(std::string_view dir, std::vector<StampedFile>& out);
// Writes a file of exactly that name (no matching without regard to case:
// in a directory of thousands of files that would read the directory
// each time) beside itself and renames it into place, so a reader sees
// the old file or the new one whole; not flushed to disk. And reads one.
bool PutFileExactly(const std::string& path, std::string_view bytes);
bool ReadFileExactly(const std::string& path, std::string& out);
// Creates a directory and the missing ones above it.
bool MakeDirectories(std::string_view dir);

}  // namespace vx
