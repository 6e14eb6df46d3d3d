#include "index/node_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/files.h"

namespace vx::ind {

// "." and ".." are resolved in the text, so that one file has one full
// name: the test for an index already open compares these names.
std::string ExpandName(const std::string& name) { return AbsoluteName(name); }

int RawFile::open(const std::string& name) {
  close();
  return file_.open(name, FileMode::ReadWrite);
}

int RawFile::openForReading(const std::string& name) {
  close();
  return file_.open(name, FileMode::Read);
}

int RawFile::create(const std::string& name) {
  close();
  return file_.open(name, FileMode::Create, 0666);
}

int RawFile::close() {
  forgetLastView();
  blocks_.clear();
  slotOf_.clear();
  cacheMemory_ = MemReservation();
  emptyWindows();
  windowBytes_ = {};
  windowMemory_ = MemReservation();
  return file_.close();
}

void RawFile::enableReadCache(size_t slots, size_t fileBytes, size_t keepFree) {
  forgetLastView();
  // Room for the file as it is and for what Adds put after it.
  slots = std::min(slots, fileBytes / CacheBlockBytes + 1 + GrowthBlocks);
  size_t avail = MemAvail();
  // At most a quarter of what is free beyond keepFree: the cache only
  // saves time, and the budget's other users decide by what is free.
  slots = std::min(slots, avail > keepFree ? (avail - keepFree) / 4 / CacheBlockBytes : 0);
  if (slots == 0) return;
  cacheMemory_ = MemReservation(slots * CacheBlockBytes);
  if (!cacheMemory_.ok()) return;
  // A block's bytes are taken when it is first filled: an index that is
  // only maintained touches few blocks, one that is searched all of them.
  blocks_.resize(slots);
}

RawFile::Block* RawFile::blockFor(int64_t number, int* rc) {
  if (size_t(number) >= slotOf_.size()) slotOf_.resize(size_t(number) + 1, -1);
  int32_t slot = slotOf_[size_t(number)];
  if (slot >= 0) {
    blocks_[size_t(slot)].referenced = true;
    return &blocks_[size_t(slot)];
  }
  forgetLastView();  // the block it names may be the one reused
  // The clock: pass over recently used blocks once before reusing them.
  while (blocks_[hand_].referenced) {
    blocks_[hand_].referenced = false;
    hand_ = (hand_ + 1) % blocks_.size();
  }
  Block& b = blocks_[hand_];
  hand_ = (hand_ + 1) % blocks_.size();
  if (b.number >= 0) slotOf_[size_t(b.number)] = -1;
  b.number = -1;
  if (b.bytes.empty()) b.bytes.resize(CacheBlockBytes);
  size_t n = 0;
  if (int err = file_.readAt(uint64_t(number) * CacheBlockBytes, b.bytes.data(), CacheBlockBytes, &n)) {
    *rc = err;
    return nullptr;
  }
  b.number = number;
  b.length = n;
  b.referenced = true;
  slotOf_[size_t(number)] = int32_t(&b - blocks_.data());
  return &b;
}

const uint8_t* RawFile::viewThroughCache(uint64_t offset, size_t len) {
  if (blocks_.empty() || !file_.isOpen()) return nullptr;
  size_t within = size_t(offset % CacheBlockBytes);
  if (within + len > CacheBlockBytes) return nullptr;
  int rc = 0;
  Block* b = blockFor(int64_t(offset / CacheBlockBytes), &rc);
  if (!b || within + len > b->length) return nullptr;
  lastNumber_ = b->number;
  lastBytes_ = b->bytes.data();
  lastLength_ = b->length;
  return b->bytes.data() + within;
}

void RawFile::emptyWindows() {
  for (Window& w : windows_) w.length = 0;
}

const uint8_t* RawFile::viewPassing(uint64_t offset, size_t len) {
  const int64_t number = int64_t(offset / CacheBlockBytes);
  const bool cached = size_t(number) < slotOf_.size() && slotOf_[size_t(number)] >= 0;
  if (cached || !file_.isOpen() || len > WindowBytes) return view(offset, len);
  Window* oldest = &windows_[0];
  for (Window& w : windows_) {
    if (offset >= w.pos && offset - w.pos + len <= w.length) {
      w.used = ++windowClock_;
      return windowBytes_.data() + size_t(&w - windows_.data()) * WindowBytes + (offset - w.pos);
    }
    if (w.used < oldest->used) oldest = &w;
  }
  if (windowBytes_.empty()) {
    windowMemory_ = MemReservation(WindowCount * WindowBytes);
    if (!windowMemory_.ok()) return view(offset, len);
    windowBytes_.resize(WindowCount * WindowBytes);
  }
  uint8_t* bytes = windowBytes_.data() + size_t(oldest - windows_.data()) * WindowBytes;
  oldest->length = 0;
  size_t got = 0;
  if (file_.readAt(offset, bytes, WindowBytes, &got) || got < len) return nullptr;
  oldest->pos = offset;
  oldest->length = got;
  oldest->used = ++windowClock_;
  return bytes;
}

int RawFile::readThroughCache(uint64_t offset, uint8_t* out, size_t len, size_t* got) {
  while (*got < len) {
    uint64_t at = offset + *got;
    int rc = 0;
    Block* b = blockFor(int64_t(at / CacheBlockBytes), &rc);
    if (!b) return rc;
    size_t within = size_t(at % CacheBlockBytes);
    if (within >= b->length) return 0;  // end of the file
    size_t n = std::min(len - *got, b->length - within);
    std::memcpy(out + *got, b->bytes.data() + within, n);
    *got += n;
    if (b->length < CacheBlockBytes && within + n >= b->length) return 0;
  }
  return 0;
}

int RawFile::readAt(uint64_t offset, void* buf, size_t len, size_t* got) {
  *got = 0;
  if (!file_.isOpen()) return Err::FileNotOpen;
  if (!blocks_.empty()) return readThroughCache(offset, static_cast<uint8_t*>(buf), len, got);
  return file_.readAt(offset, buf, len, got);
}

int RawFile::writeAt(uint64_t offset, const void* buf, size_t len) {
  forgetLastView();
  emptyWindows();
  if (int rc = file_.writeAt(offset, buf, len)) {
    // What reached the file is unknown: forget every cached copy.
    for (Block& b : blocks_) b.number = -1, b.referenced = false;
    std::fill(slotOf_.begin(), slotOf_.end(), -1);
    return rc;
  }
  // Cached blocks follow the file, also where the write extends it.
  const auto* p = static_cast<const uint8_t*>(buf);
  for (uint64_t at = offset; at < offset + len;) {
    int64_t number = int64_t(at / CacheBlockBytes);
    size_t within = size_t(at % CacheBlockBytes);
    size_t n = std::min<uint64_t>(offset + len - at, CacheBlockBytes - within);
    if (size_t(number) < slotOf_.size() && slotOf_[size_t(number)] >= 0) {
      Block& b = blocks_[size_t(slotOf_[size_t(number)])];
      if (within <= b.length) {
        std::memcpy(b.bytes.data() + within, p + (at - offset), n);
        b.length = std::max(b.length, within + n);
      } else {
        slotOf_[size_t(number)] = -1;  // a gap: read it again when needed
        b.number = -1;
      }
    }
    at += n;
  }
  return 0;
}

void RawFile::dropReadCache() {
  for (Block& b : blocks_) b.number = -1, b.referenced = false;
  std::fill(slotOf_.begin(), slotOf_.end(), -1);
  forgetLastView();
  emptyWindows();
}

int RawFile::flush() { return file_.flush(); }

int RawFile::size(uint64_t* bytes) { return file_.size(bytes); }

}  // namespace vx::ind
