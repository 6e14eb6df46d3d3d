// The memory budget. Several decisions depend on free memory (the
// editor's line store, the index node cache, the index build's sort
// buffers, the help index). The budget is the memory actually available
// to the process, or VENDALUX_MEMORY=bytes, or what a test sets; the
// parts that plan by it take and give back what they use, so a small
// budget drives every low-memory path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vx {

// Bytes still free in the budget.
size_t MemAvail();
// Takes bytes from the budget; false (and nothing taken) when fewer
// are free.
bool MemTake(size_t bytes);
// Gives back bytes taken earlier.
void MemGive(size_t bytes);
// Sets the whole budget (what is taken stays taken).
void SetMemoryBudget(size_t bytes);
// The budget from VENDALUX_MEMORY, else the memory the system has
// available for the process.
void ResetMemoryBudget();
size_t MemTaken();

// A block of the budget held for a scope: taken in the constructor when
// available (ok() tells), given back on destruction.
class MemReservation {
 public:
  MemReservation() = default;
  explicit MemReservation(size_t bytes) : bytes_(MemTake(bytes) ? bytes : 0), ok_(bytes_ == bytes) {}
  MemReservation(const MemReservation&) = delete;
  MemReservation& operator=(const MemReservation&) = delete;
  MemReservation(MemReservation&& o) noexcept : bytes_(o.bytes_), ok_(o.ok_) { o.bytes_ = 0; }
  MemReservation& operator=(MemReservation&& o) noexcept {
    if (this != &o) {
      MemGive(bytes_);
      bytes_ = o.bytes_;
      ok_ = o.ok_;
      o.bytes_ = 0;
    }
    return *this;
  }
  ~MemReservation() { MemGive(bytes_); }
  bool ok() const { return ok_; }
  size_t bytes() const { return bytes_; }

 private:
  size_t bytes_ = 0;
  bool ok_ = false;
};

// Uninitialised bytes for a large working array that is written whole
// before it is read (an index build's sort items, their order, the image
// of the file it writes, a read cache's blocks): nothing is spent
// clearing bytes that are written next anyway. Not counted in the
// budget: pair it with a MemReservation. ok() is false when the memory
// was refused.
class LargeBlock {
 public:
  LargeBlock() = default;
  explicit LargeBlock(size_t bytes);
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;
  LargeBlock(LargeBlock&& o) noexcept { *this = std::move(o); }
  LargeBlock& operator=(LargeBlock&& o) noexcept;
  ~LargeBlock() { release(); }
  bool ok() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }
  void release();

 private:
  uint8_t* data_ = nullptr;
};

}  // namespace vx
