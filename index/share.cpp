// Several programs on one index file. Each change (the entries of one
// append or one replace) is made under the file's exclusive lock, after
// what this program holds in memory was brought up to the file; each
// read under its shared lock. The header's change counter (format.h)
// tells a program that its cached nodes are older than the file. Lock
// order: the table's header lock before an index's, never the other way.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "index/engine.h"
#include "platform/core/locks.h"
#include "platform/table/table.h"

namespace vx::ind {

namespace {

constexpr uint64_t IndexLockByte = IndexChangeLockByte;

// The header as the file holds it; false when it cannot be read (the next
// read of a node tells).
bool readDiskHeader(IndexControl& ic, Header& out) {
  // Past the read cache: the bytes must be the file's.
  uint8_t head[HeaderInfoSize];
  size_t got = 0;
  if (ic.file.file().readAt(0, head, HeaderInfoSize, &got) != 0 || got != HeaderInfoSize) return false;
  out = Header::decode(head);
  return out.signatureOk;
}

void dropCachedNodes(IndexControl& ic, int slot) {
  ic.file.dropReadCache();
  ic.path.depth = 0;  // the nodes a walk kept above it may be old too
  Area& a = area();
  if (ic.current != &ic.nodeBuffer && ic.current != a.endNode.get()) {
    ic.nodeBuffer = *ic.current;
    ic.current = &ic.nodeBuffer;
  }
  if (slot == 1 && a.cache && a.current[1] == &ic)
    for (int n = 0; n < CacheEntries; ++n) a.cache[size_t(n)] = Node{};
}

// Brings the index up to the file; true when another program changed it.
bool catchUp(IndexControl& ic, int slot) {
  Header disk;
  if (!readDiskHeader(ic, disk) || disk.changes == ic.header.changes) return false;
  dropCachedNodes(ic, slot);
  ic.header = disk;
  ic.headerDirty = false;
  uint64_t bytes = 0;
  if (ic.file.size(&bytes) == 0 && ic.nodeSize > 0) ic.fileRecords = int32_t(bytes / uint64_t(ic.nodeSize));
  return true;
}

int slotOf(const IndexControl& ic) {
  Area& a = area();
  for (int s = 1; s <= MaxIndexSlots; ++s)
    if (a.current[size_t(s)] == &ic) return s;
  return 0;
}

// Long enough that a walk takes the lock a few hundred times a second at
// most, short enough that another program's change waits no more than a
// few milliseconds for it.
constexpr int64_t LeaseNanoseconds = 5'000'000;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<IndexControl*>& leases() {
  static std::vector<IndexControl*> held;
  return held;
}

void dropAllLeases() {
  std::vector<IndexControl*> held;
  held.swap(leases());
  for (IndexControl* ic : held) {
    ic->leased = false;
    if (ic->lockDepth == 0) UnlockRange(ic->file.file(), IndexLockByte, 1);
  }
}

}  // namespace

bool leaseHeld(IndexControl& ic) {
  if (!ic.leased) return false;
  // The clock is asked every 64th read: a step of a walk costs less than
  // asking it.
  if ((++ic.leaseReads & 63) != 0) return true;
  return nowNs() - ic.leaseStart < LeaseNanoseconds;
}

void dropLease(IndexControl& ic) {
  if (!ic.leased) return;
  auto& held = leases();
  held.erase(std::remove(held.begin(), held.end(), &ic), held.end());
  ic.leased = false;
  if (ic.lockDepth == 0) UnlockRange(ic.file.file(), IndexLockByte, 1);
}

bool takeLease(IndexControl& ic) {
  dropLease(ic);
  AddIdleRelease(dropAllLeases);
  if (LockRange(ic.file.file(), IndexLockByte, 1, LockKind::Shared, true) != 0) return false;
  ic.leased = true;
  ic.leaseStart = nowNs();
  leases().push_back(&ic);
  return catchUp(ic, slotOf(ic));
}

IndexLock::IndexLock(IndexControl& ic, int slot, bool exclusive) : ic_(ic) {
  if (!ic.shared) return;
  if (ic.lockDepth > 0) {
    ++ic.lockDepth;
    if (exclusive && !ic.lockedExclusive &&
        LockRange(ic.file.file(), IndexLockByte, 1, LockKind::Exclusive, true) == 0)
      ic.lockedExclusive = true;
    return;
  }
  dropLease(ic);
  if (LockRange(ic.file.file(), IndexLockByte, 1, exclusive ? LockKind::Exclusive : LockKind::Shared, true) != 0)
    return;  // no lock to be had: as by one program
  outer_ = true;
  ic.lockDepth = 1;
  ic.lockedExclusive = exclusive;
  moved_ = catchUp(ic, slot ? slot : slotOf(ic));
}

IndexLock::~IndexLock() {
  if (!ic_.shared || ic_.lockDepth == 0) return;
  if (changed_ && ic_.lockedExclusive) {
    ++ic_.header.changes;
    // The header goes out with the change, whatever write-through says:
    // another program reads it next.
    guarded([&] { writeHeader(ic_); });
  }
  if (--ic_.lockDepth > 0 || !outer_) return;
  UnlockRange(ic_.file.file(), IndexLockByte, 1);
  ic_.lockedExclusive = false;
}

void resyncAfterChange() {
  IndexControl* icp = slotIndex(1);
  if (!icp) return;
  IndexControl& ic = *icp;
  Engine& e = engine();
  const bool foundBefore = e.found;
  const uint32_t recNo = RecNo();
  if (RecCount() == 0 || ic.header.firstRec == 0) {
    ic.bof = ic.eof = true;
    makeEndCurrent(1, 0);
    return;
  }
  if (ic.eof || recNo == 0 || recNo > RecCount()) {
    goBottom(1, "[GoBottom/FindLastRec]");
    ic.eof = true;
    makeEndCurrent(1, ic.current->nodeNo);
    return;
  }
  const std::string key = ic.currentKey;
  find(key, {.slot = 1, .alreadyTransformed = true, .moveTable = false});
  bool hit = e.found;
  long steps = 0;
  while (hit && currentKey(ic) == key && uint32_t(ic.current->recordNo) != recNo &&
         ic.current->recordNo != ic.header.lastRec) {
    skipNext(1);
    guardSteps(ic, ++steps);
  }
  if (!hit || currentKey(ic) != key || uint32_t(ic.current->recordNo) != recNo)
    // The entry moved (another program changed the record's key): the
    // walk goes on from where the old key would stand.
    find(key, {.slot = 1, .alreadyTransformed = true, .nearest = true, .moveTable = false});
  e.found = foundBefore;
}

}  // namespace vx::ind
