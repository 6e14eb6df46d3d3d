// The read-ahead window of a table file: when records are read in
// increasing order (a build's key generation, a report, a walk in record
// order) one read fetches the bytes of many records, and the next ones are
// served from memory instead of a system call each.
//
// The window only ever holds what the file holds: every write of the
// table goes through `wrote` (the window takes the written bytes, or is
// emptied when the write failed and the file's state is unknown), a
// shortened file through `truncated`. A record the window does not hold
// whole is read directly, so a file shorter than its header says gives
// the same error as without the window. Its memory comes from the memory
// budget, at most a quarter of what is free, and goes back as soon as the
// reads stop being sequential.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/memory.h"

namespace vx::detail {

class ReadAhead {
 public:
  // Size of the first window and the most it grows to, doubling on each
  // refill of a sequential run.
  static constexpr size_t FirstBytes = 8192;
  static constexpr size_t MostBytes = 65536;

  // The n bytes at file position pos, when the window holds all of them.
  const char* find(uint64_t pos, size_t n) const {
    if (pos < pos_ || pos - pos_ > length_ || n > length_ - size_t(pos - pos_)) return nullptr;
    return bytes_.data() + (pos - pos_);
  }
  // Refills the window from pos (growing it on the way when the budget
  // allows) and returns the n bytes there; nullptr when the window cannot
  // hold them (no memory, a read error, the end of the file), for the
  // caller to read them directly.
  const char* fill(File& file, uint64_t pos, size_t n);
  // The bytes [pos, pos + n) were written (ok) or a write there failed.
  void wrote(uint64_t pos, const void* p, size_t n, bool ok);
  // The file now ends at size.
  void truncated(uint64_t size);
  // Empties the window and gives its memory back.
  void drop();
  bool holding() const { return !bytes_.empty(); }

 private:
  bool grow(size_t least);

  std::vector<char> bytes_;  // the window's capacity
  uint64_t pos_ = 0;         // file position of bytes_[0]
  size_t length_ = 0;        // bytes of the file in the window
  // What the window took from the budget, a piece per growth.
  std::vector<MemReservation> memory_;
};

}  // namespace vx::detail
