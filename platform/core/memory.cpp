#include "platform/core/memory.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>

namespace vx {

namespace {

size_t systemAvailable() {
  size_t avail = 0;
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) == 0) {
      std::istringstream in(line.substr(13));
      size_t kb = 0;
      in >> kb;
      avail = kb * 1024;
      break;
    }
  }
  if (avail == 0) avail = size_t(256) << 20;
  rlimit lim{};
  if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < avail)
    avail = size_t(lim.rlim_cur);
  return avail;
}

// VENDALUX_MEMORY as a byte count: digits only (strtoull would take "-1"
// as the largest number), and small enough to hold.
std::optional<size_t> budgetFromVariable(const char* s) {
  if (s == nullptr || *s < '0' || *s > '9') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, 10);
  if (*end != '\0' || errno == ERANGE || v > std::numeric_limits<size_t>::max()) return std::nullopt;
  return size_t(v);
}

size_t budgetFromEnvironment() {
  if (auto v = budgetFromVariable(std::getenv("VENDALUX_MEMORY"))) return *v;
  return systemAvailable();
}

struct Budget {
  size_t total = budgetFromEnvironment();
  size_t taken = 0;
};

Budget& budget() {
  static Budget b;
  return b;
}

}  // namespace

size_t MemAvail() {
  const Budget& b = budget();
  return b.taken >= b.total ? 0 : b.total - b.taken;
}

bool MemTake(size_t bytes) {
  if (bytes > MemAvail()) return false;
  budget().taken += bytes;
  return true;
}

void MemGive(size_t bytes) {
  Budget& b = budget();
  b.taken = bytes > b.taken ? 0 : b.taken - bytes;
}

void SetMemoryBudget(size_t bytes) { budget().total = bytes; }
void ResetMemoryBudget() { budget().total = budgetFromEnvironment(); }
size_t MemTaken() { return budget().taken; }

namespace {
constexpr size_t HugePageBytes = size_t(2) << 20;
// Below this a block is not worth a mapping of its own.
constexpr size_t MappedFrom = 2 * HugePageBytes;
}  // namespace

LargeBlock::LargeBlock(size_t bytes) {
  if (bytes < MappedFrom) {
    data_ = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    return;
  }
  // Mapped with a huge page to spare, so that the block can start on a
  // huge-page boundary; the ends outside it are given back at once.
  const size_t length = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
  void* p = ::mmap(nullptr, length + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  auto* base = static_cast<uint8_t*>(p);
  const size_t head = (HugePageBytes - reinterpret_cast<uintptr_t>(base) % HugePageBytes) % HugePageBytes;
  if (head) ::munmap(base, head);
  if (HugePageBytes - head) ::munmap(base + head + length, HugePageBytes - head);
  data_ = base + head;
  mapped_ = length;
#ifdef MADV_HUGEPAGE
  ::madvise(data_, mapped_, MADV_HUGEPAGE);  // a hint: without huge pages the block works the same
#endif
}

LargeBlock& LargeBlock::operator=(LargeBlock&& o) noexcept {
  if (this != &o) {
    release();
    data_ = std::exchange(o.data_, nullptr);
    mapped_ = std::exchange(o.mapped_, 0);
  }
  return *this;
}

void LargeBlock::release() {
  if (data_ && mapped_) ::munmap(data_, mapped_);
  else delete[] data_;
  data_ = nullptr;
  mapped_ = 0;
}

}  // namespace vx
