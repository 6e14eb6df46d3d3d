// The index files and the sort work file as the engine sees them: opened
// through the platform's file helpers (names matched without regard to
// case), read and written at byte offsets. Every call returns the
// DOS-style code of its failure (0 = success) so the engine can word the
// message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx::ind {

// Absolute form of a name: relative names are taken from the working
// directory. The file system is not touched.
std::string ExpandName(const std::string& name);

class RawFile {
 public:
  RawFile() = default;
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  ~RawFile() { close(); }

  // Opens an existing file for reading and writing.
  int open(const std::string& name);
  // Creates the file (replacing one of that name) for reading and writing.
  int create(const std::string& name);
  int close();
  bool isOpen() const { return fd_ >= 0; }

  // Reads len bytes at offset; *got tells how many arrived (short only at
  // the end of the file).
  int readAt(uint64_t offset, void* buf, size_t len, size_t* got);
  int writeAt(uint64_t offset, const void* buf, size_t len);
  int flush();
  int size(uint64_t* bytes);

 private:
  int fd_ = -1;
};

}  // namespace vx::ind
