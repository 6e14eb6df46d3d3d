// The index files and the sort work file as the engine sees them: the
// platform's File (names matched without regard to case) with a read
// cache of file blocks, read and written at byte offsets. Every call returns the
// DOS-style code of its failure (0 = success) so the engine can word the
// message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/memory.h"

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
  // Opens an existing file for reading only.
  int openForReading(const std::string& name);
  // Creates the file (replacing one of that name) for reading and writing.
  int create(const std::string& name);
  int close();
  bool isOpen() const { return file_.isOpen(); }

  // Reads len bytes at offset; *got tells how many arrived (short only at
  // the end of the file).
  int readAt(uint64_t offset, void* buf, size_t len, size_t* got);
  // The bytes at offset in the read cache, when all len of them lie in one
  // block that is cached or can be; nullptr otherwise (use readAt).
  const uint8_t* view(uint64_t offset, size_t len) {
    // A walk reads many records of one block in a row.
    if (int64_t(offset / CacheBlockBytes) == lastNumber_) {
      size_t within = size_t(offset % CacheBlockBytes);
      if (within + len <= lastLength_) return lastBytes_ + within;
    }
    return viewThroughCache(offset, len);
  }
  // view() for a walk through the tree in index order, which meets nodes
  // in a few runs of increasing file positions: bytes the cache does not
  // hold are read into one of a few reused windows, one per run, instead
  // of into a cache block each, whose fresh pages the system would have to
  // hand over one by one (a whole walk of a large file would otherwise
  // fill the cache with every block of it). nullptr when the bytes cannot
  // be had that way (use readAt).
  const uint8_t* viewPassing(uint64_t offset, size_t len);
  // Writes go to the file at once; a cached copy of the bytes follows.
  int writeAt(uint64_t offset, const void* buf, size_t len);
  int flush();
  int size(uint64_t* bytes);

  // Keeps up to `slots` blocks of the file in memory for reading (no more
  // than a file of fileBytes needs), taken from the memory budget: no more
  // than a quarter of what is free beyond keepFree. Reads of nearby records then cost no
  // system call; the cache never holds anything the file does not.
  void enableReadCache(size_t slots, size_t fileBytes, size_t keepFree);
  // Forgets every cached block and window (another program changed the file).
  void dropReadCache();
  // The open file, for its byte-range locks.
  File& file() { return file_; }

 private:
  static constexpr size_t CacheBlockBytes = 32768;
  static constexpr size_t GrowthBlocks = 64;

  struct Block {
    int64_t number = -1;
    size_t length = 0;  // bytes of the file in it (short at the end)
    bool referenced = false;
    std::vector<uint8_t> bytes;
  };
  int readThroughCache(uint64_t offset, uint8_t* out, size_t len, size_t* got);
  const uint8_t* viewThroughCache(uint64_t offset, size_t len);
  void forgetLastView() { lastNumber_ = -1; }
  Block* blockFor(int64_t number, int* rc);

  File file_;
  std::vector<Block> blocks_;
  std::vector<int32_t> slotOf_;  // block number -> slot, -1 when not cached
  size_t hand_ = 0;              // the clock hand of replacement
  // The block view() returned last, while no other block was brought in
  // and nothing was written (it is still cached and referenced).
  int64_t lastNumber_ = -1;
  const uint8_t* lastBytes_ = nullptr;
  size_t lastLength_ = 0;
  MemReservation cacheMemory_;

  // The windows of viewPassing, each bytes [pos, pos + length) of the
  // file; emptied by every write.
  struct Window {
    uint64_t pos = 0;
    size_t length = 0;
    uint64_t used = 0;  // when it last served, for replacing the oldest
  };
  static constexpr size_t WindowCount = 4;
  static constexpr size_t WindowBytes = 32768;
  void emptyWindows();
  std::array<Window, WindowCount> windows_{};
  std::vector<uint8_t> windowBytes_;  // WindowCount * WindowBytes, when taken
  uint64_t windowClock_ = 0;
  MemReservation windowMemory_;
};

}  // namespace vx::ind
