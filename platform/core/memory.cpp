/*
 * Keeps one process-wide count of bytes taken against a total, which is read from the environment
 * or the system at first use. MemTake and MemGive only move the count and allocate nothing.
 * LargeBlock does allocate, but leaves the count alone.
 */
#include "platform/core/memory.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace vx {

namespace {

size_t systemAvailable() {
  size_t avail = 0;
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) == 0) {
      // The prefix is 13 characters long and the figure is in KiB: 2048 gives 2097152 bytes.
      std::istringstream in(line.substr(13));
      size_t kb = 0;
      in >> kb;
      avail = kb * 1024;
      break;
    }
  }
  // Without a usable figure, 256 MiB is assumed.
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
  // Trailing text such as the M in "64M" rejects the whole value, and the system's figure is used
  // instead.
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
  // A budget lowered below what is taken leaves 0 free; the plain subtraction would wrap to a huge
  // number.
  return b.taken >= b.total ? 0 : b.total - b.taken;
}

bool MemTake(size_t bytes) {
  if (bytes > MemAvail()) return false;
  budget().taken += bytes;
  return true;
}

void MemGive(size_t bytes) {
  Budget& b = budget();
  // Giving back more than was taken stops at 0 for the same reason.
  b.taken = bytes > b.taken ? 0 : b.taken - bytes;
}

void SetMemoryBudget(size_t bytes) { budget().total = bytes; }
void ResetMemoryBudget() { budget().total = budgetFromEnvironment(); }
size_t MemTaken() { return budget().taken; }

// Zero bytes still allocates one, so a null pointer always means refusal or no block.
LargeBlock::LargeBlock(size_t bytes) { data_ = new (std::nothrow) uint8_t[bytes ? bytes : 1]; }

LargeBlock& LargeBlock::operator=(LargeBlock&& o) noexcept {
  if (this != &o) {
    release();
    data_ = std::exchange(o.data_, nullptr);
  }
  return *this;
}

void LargeBlock::release() {
  delete[] data_;
  data_ = nullptr;
}

}  // namespace vx
