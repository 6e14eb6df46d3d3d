/*
 * Holds the document as a vector of owned strings and charges every stored line, plus the whole
 * slot array, to a shared memory budget. Line n lives in slots_[n - 1], and each method that opens
 * or removes a line changes the vector and lineCount_ together. taken_ records what this store
 * owes the budget, so each charge or refund must update it as well. allocate() comes before any
 * line is used, because it creates slot 1.
 */
#include "editor/line_store.h"

#include "platform/core/memory.h"

namespace vx::editor {

bool LineStore::allocate(uint16_t maxLines) {
  // The old text is given up before the new size is tried, so a failed allocation leaves the store
  // released, not as it was.
  release();
  if (maxLines == 0) maxLines = 1;
  size_t bytes = size_t(maxLines) * SlotBytes;
  if (!MemTake(bytes)) return false;
  taken_ = bytes;
  maxLines_ = maxLines;
  slots_.clear();
  slots_.resize(1);
  lineCount_ = 1;
  allocated_ = true;
  return true;
}

void LineStore::release() {
  for (Slot& s : slots_) giveBack(s);
  slots_.clear();
  slots_.resize(1);
  lineCount_ = 1;
  // By now giveBack() has subtracted every line, so taken_ is just the slot array. Giving it back
  // before the loop would return the line bytes twice.
  MemGive(taken_);
  taken_ = 0;
  allocated_ = false;
}

std::string_view LineStore::text(int n) const {
  if (n < 1 || n > lineCount_) return {};
  const Slot& s = slots_[size_t(n - 1)];
  return s ? std::string_view(*s) : std::string_view();
}

// Tells an empty slot from a stored line of length 0, which text() reports alike.
bool LineStore::hasStorage(int n) const {
  return n >= 1 && n <= lineCount_ && slots_[size_t(n - 1)] != nullptr;
}

bool LineStore::store(int n, std::string_view text) {
  if (n < 1 || n > lineCount_) return false;
  if (text.size() > size_t(MaxLineLength)) text = text.substr(0, MaxLineLength);
  // The reserve is judged before the old block is given back, as the
  // heap would have to hold both for a moment.
  if (MemAvail() <= LineReserve || !MemTake(lineCost(text.size()))) {
    outOfMemory_ = true;
    return false;
  }
  // Replacing 10 characters with 20 adds 28 here, and giveBack() then subtracts 18.
  taken_ += lineCost(text.size());
  Slot& s = slots_[size_t(n - 1)];
  giveBack(s);
  s = std::make_unique<std::string>(text);
  return true;
}

void LineStore::freeLine(int n) {
  if (n < 1 || n > lineCount_) return;
  giveBack(slots_[size_t(n - 1)]);
  reevaluateMemoryFlag();
}

bool LineStore::openLine(int n) {
  // n may be lineCount_ + 1, which appends.
  if (n < 1 || n > lineCount_ + 1 || lineCount_ >= maxLines_) return false;
  slots_.insert(slots_.begin() + (n - 1), Slot());
  ++lineCount_;
  return true;
}

void LineStore::removeLine(int n) {
  if (n < 1 || n > lineCount_) return;
  if (lineCount_ == 1) {
    freeLine(1);
    return;
  }
  giveBack(slots_[size_t(n - 1)]);
  slots_.erase(slots_.begin() + (n - 1));
  --lineCount_;
  reevaluateMemoryFlag();
}

void LineStore::clear() {
  for (Slot& s : slots_) giveBack(s);
  slots_.clear();
  slots_.resize(1);
  lineCount_ = 1;
  reevaluateMemoryFlag();
}

// A stored line of length 0 has a block of its own and stops the loop.
void LineStore::dropTrailingEmptySlots() {
  while (lineCount_ > 1 && !slots_.back()) {
    slots_.pop_back();
    --lineCount_;
  }
}

std::vector<std::string> LineStore::lines() const {
  std::vector<std::string> out;
  out.reserve(size_t(lineCount_));
  for (int n = 1; n <= lineCount_; ++n) out.emplace_back(text(n));
  return out;
}

std::string LineStore::check() const {
  if (lineCount_ < 1) return "line count below 1";
  if (lineCount_ > maxLines_) return "line count above the capacity";
  if (slots_.size() != size_t(lineCount_)) return "slot array does not match the line count";
  // With 1024 slots and one line of 10 characters this comes to 4096 + 18 = 4114.
  size_t expected = allocated_ ? size_t(maxLines_) * SlotBytes : 0;
  for (const Slot& s : slots_) {
    if (!s) continue;
    if (s->size() > size_t(MaxLineLength)) return "a line is longer than 255 characters";
    expected += lineCost(s->size());
  }
  if (expected != taken_) return "memory taken does not match the stored lines";
  return {};
}

void LineStore::giveBack(Slot& slot) {
  if (!slot) return;
  size_t cost = lineCost(slot->size());
  MemGive(cost);
  taken_ -= cost;
  slot.reset();
}

void LineStore::reevaluateMemoryFlag() { outOfMemory_ = MemAvail() < LineReserve; }

}  // namespace vx::editor
