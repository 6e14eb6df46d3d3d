#include "platform/table/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "platform/core/files.h"

namespace vx::detail {

bool ReadAhead::grow(size_t least) {
  size_t want = bytes_.empty() ? FirstBytes : std::min(bytes_.size() * 2, MostBytes);
  want = std::max(want, least);
  if (want <= bytes_.size()) return true;
  if (want > MostBytes) return false;
  // The window only saves time: it never takes what the budget's other
  // users may plan with.
  size_t more = want - bytes_.size();
  if (more > MemAvail() / 4) return false;
  MemReservation piece(more);
  if (!piece.ok()) return false;
  memory_.push_back(std::move(piece));
  length_ = 0;
  bytes_.assign(want, '\0');
  return true;
}

const char* ReadAhead::fill(File& file, uint64_t pos, size_t n) {
  length_ = 0;
  if (!grow(n) && bytes_.size() < n) {
    drop();
    return nullptr;
  }
  pos_ = pos;
  size_t got = 0;
  if (file.readAt(pos, bytes_.data(), bytes_.size(), &got) != 0) {
    drop();  // the direct read that follows reports the failure
    return nullptr;
  }
  length_ = got;
  return find(pos, n);
}

void ReadAhead::wrote(uint64_t pos, const void* p, size_t n, bool ok) {
  if (!ok) {
    length_ = 0;  // what reached the file is unknown
    return;
  }
  uint64_t from = std::max(pos, pos_), to = std::min(pos + n, pos_ + length_);
  if (from < to)
    std::memcpy(bytes_.data() + (from - pos_), static_cast<const char*>(p) + (from - pos), size_t(to - from));
}

void ReadAhead::truncated(uint64_t size) {
  if (size < pos_ + length_) length_ = size > pos_ ? size_t(size - pos_) : 0;
}

void ReadAhead::drop() {
  std::vector<char>().swap(bytes_);
  length_ = 0;
  pos_ = 0;
  memory_.clear();
}

}  // namespace vx::detail
