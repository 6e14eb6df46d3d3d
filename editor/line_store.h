// The document store: MaxLines slots numbered from 1, each empty or
// holding one line of 0..255 CP437 bytes without a terminator.
//
// Invariants (check() verifies them):
//   1 <= lineCount() <= maxLines();
//   the slot array holds lineCount() slots (the lines above are empty);
//   every stored line is at most MaxLineLength bytes;
//   the store holds exactly maxLines() * SlotBytes + the sum of
//   lineCost() of the stored lines of the budget while it is allocated.
//
// Memory: the slot array costs SlotBytes per slot, taken when the store
// is allocated. Every stored line is a heap block of its own that costs
// its length plus LineBlockOverhead. A line is stored only while more
// than LineReserve bytes of the budget are free; a refused store leaves
// the slot's previous text in place and sets the out-of-memory flag,
// which file loading tests. Freeing a line re-evaluates the flag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::editor {

constexpr int MaxLineLength = 255;   // what a slot can hold
constexpr int LineLimit = 254;       // what joining, copying and reformatting allow
constexpr uint16_t DefaultMaxLines = 1024;
constexpr size_t SlotBytes = 4;
constexpr size_t LineBlockOverhead = 8;
constexpr size_t LineReserve = 1000;
// Free memory kept back when the capacity is planned for one edit.
constexpr size_t StoreReserve = 10000;

class LineStore {
 public:
  LineStore() = default;
  ~LineStore() { release(); }
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  // Takes the slot array from the budget and leaves one empty line.
  // False (nothing taken) when the budget cannot hold it.
  bool allocate(uint16_t maxLines);
  // Frees every line and the slot array.
  void release();
  bool allocated() const { return allocated_; }

  uint16_t maxLines() const { return maxLines_; }
  int lineCount() const { return lineCount_; }

  // The text of line n; empty for an empty slot or a line outside
  // 1..lineCount().
  std::string_view text(int n) const;
  int length(int n) const { return int(text(n).size()); }
  bool hasStorage(int n) const;

  // Stores text (cut to MaxLineLength) as line n, 1..lineCount().
  // False when memory is short: the line keeps its previous text.
  bool store(int n, std::string_view text);
  // Empties slot n (the line then reads as empty).
  void freeLine(int n);
  // Opens an empty slot at n (1..lineCount()+1); lines from n on move
  // down. False when the store is full.
  bool openLine(int n);
  // Removes line n; later lines move up. The last remaining line is
  // emptied instead, so the document keeps at least one line.
  void removeLine(int n);
  // Frees every line and leaves one empty line.
  void clear();
  // Lowers lineCount() while its last line has no storage (not below 1).
  void dropTrailingEmptySlots();

  bool outOfMemory() const { return outOfMemory_; }
  void clearOutOfMemory() { outOfMemory_ = false; }

  // The lines 1..lineCount() as texts.
  std::vector<std::string> lines() const;

  // What is wrong with the invariants, empty when none.
  std::string check() const;

  static size_t lineCost(size_t length) { return length + LineBlockOverhead; }

 private:
  using Slot = std::unique_ptr<std::string>;
  void giveBack(Slot& slot);
  void reevaluateMemoryFlag();

  std::vector<Slot> slots_;  // slots_[i] is line i + 1; size() == lineCount_
  uint16_t maxLines_ = DefaultMaxLines;
  int lineCount_ = 1;
  bool allocated_ = false;
  bool outOfMemory_ = false;
  size_t taken_ = 0;  // bytes of the budget this store holds
};

}  // namespace vx::editor
