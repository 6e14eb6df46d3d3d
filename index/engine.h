// The engine's own state and the operations its parts share. Not for use
// outside index/ (the application uses index/index.h, the table layer the
// hooks).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/format.h"
#include "index/index.h"
#include "index/node_file.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/text.h"
#include "platform/table/table.h"

namespace vx::ind {

constexpr int CacheEntries = 256;
constexpr size_t CacheBytes = CacheEntries * NodeImageSize;  // 30,976

// The nodes from the root down to the current one, as a walk in index
// order found them: climbing back up costs no reads then, and each step
// of a whole walk reads about one node instead of two. Any write to the
// tree drops it, and so does a move that did not go through it (the
// current node is then not its last one).
struct WalkPath {
  // Deeper than a balanced tree of 999,999 entries can grow; a deeper
  // (damaged or unbalanced) tree is walked by its parent links.
  static constexpr int MostNodes = 48;
  int depth = 0;  // nodes held; 0 when there is no path
  std::unique_ptr<Node[]> nodes;
  MemReservation memory;
};

// Reports the failure; never returns.
[[noreturn]] void fail(int code, const std::string& message);

struct IndexControl {
  RawFile file;
  std::string name;  // the expanded file name, as messages show it
  int keyLen = 0;
  bool descending = false;
  KeyMaker keyMaker;
  int32_t nodeSize = 0;
  Header header;
  Node nodeBuffer;
  std::string currentKey;
  Node* current = &nodeBuffer;
  WalkPath path;
  bool bof = false;
  bool eof = false;
  bool headerDirty = false;
  bool soundex = false;
  bool cacheWanted = false;  // opened without NOCACHE
  int32_t fileRecords = 0;   // records in the file, the header included
  // Steps taken in one direction since the index was last positioned:
  // more than it has entries means damaged links that cycle.
  int64_t forwardRun = 0;
  int64_t backwardRun = 0;
  int openingSlot = 0;
  // The key of the current record is not made at every move for an index
  // outside slot 1: it is made from the area's captured record image when
  // a replace needs the old key.
  bool keyPending = false;
  // A maintenance hook stopped part-way through this index: its tree no
  // longer follows the table until it is rebuilt.
  bool outOfStep = false;
  // Written under write-through while flushes wait for the end of a hook.
  bool unflushed = false;
  MemReservation memory;
  // Other programs may have the file open and change it (the table is
  // shared): changes are made under the file's exclusive lock, reads
  // under its shared lock, and the header's change counter tells when
  // what this program holds in memory is old (share.cpp).
  bool shared = false;
  int lockDepth = 0;
  bool lockedExclusive = false;
  // The shared lock kept after a read for the reads that follow (a walk
  // takes it once, not once a step), up to LeaseNanoseconds, and let go
  // before the program waits (ReleaseIdleLocks).
  bool leased = false;
  int64_t leaseStart = 0;
  uint32_t leaseReads = 0;
};

struct Area {
  std::array<IndexControl*, MaxIndexSlots + 1> current{};
  std::array<std::unique_ptr<IndexControl>, MaxIndexSlots + 1> opening{};
  int order = 1;
  std::unique_ptr<Node[]> cache;  // entry n - 1 holds node n
  MemReservation cacheMemory;
  std::unique_ptr<Node> endNode;
  MemReservation endNodeMemory;
  // The record variable as the last positioning left it (the record as it
  // is on disk), kept while an index outside slot 1 is open: the old keys
  // of a replace are made from it.
  std::string capturedImage;
  uint32_t capturedRecNo = 0;
};

struct Engine {
  std::array<Area, MaxAreas + 1> areas;
  bool found = false;
  // The node number freed by the last removal, and the index it belongs
  // to: a removal is always followed by an insertion into the same index,
  // and a number may never cross into another file.
  int32_t recycledNode = 0;
  IndexControl* recycledOwner = nullptr;
  // Inside a maintenance hook the write-through flushes of each file wait
  // for the hook's end: one flush per file instead of one per node.
  bool deferFlush = false;
  int engineMoves = 0;  // > 0 while the engine itself moves the table
  long nodeReads = 0;   // records read from index files (for tests)
};

extern Engine theEngine;
inline Engine& engine() { return theEngine; }
Area& area();  // of the table layer's current work area
// The table layer's current area; one outside 1..MaxAreas is reported
// (254), never taken for another.
// The current work area, checked: every engine call asks for it.
[[noreturn]] void areaOutOfRange(int area);
inline int areaNumber() {
  const int a = CurrentArea();
  if (a < 1 || a > MaxAreas) [[unlikely]]
    areaOutOfRange(a);
  return a;
}
IndexControl* slotIndex(int slot);  // current arrangement; nullptr if empty
IndexControl& needIndex(int slot);  // reports 254 when empty
// needIndex for a caller that holds the current area already.
inline IndexControl& needIndexIn(Area& a, int slot) {
  IndexControl* ic = slot >= 1 && slot <= MaxIndexSlots ? a.current[size_t(slot)] : nullptr;
  return ic ? *ic : needIndex(slot);
}


// ---- Spec strings ----
struct Spec {
  std::string name;  // expanded, ".IND" added when it has no "."
  bool noCache = false;
  bool soundex = false;
  bool descending = false;
};
// Upper-cases, takes out the option words and completes the name.
Spec parseSpec(const std::string& spec);
std::string completeName(const std::string& name);

// ---- Keys ----
std::string makeKey(int slot);
std::string transformSearchKey(const IndexControl& ic, const std::string& key);
std::string keyLengthMessage(const IndexControl& ic, const std::string& key);
inline std::string_view nodeKey(const IndexControl& ic, const Node& n) {
  if (n.nodeNo == EndNodeNo) return {};
  return {reinterpret_cast<const char*>(n.key), size_t(ic.keyLen)};
}
inline std::string_view currentKey(const IndexControl& ic) { return nodeKey(ic, *ic.current); }

// ---- Node I/O ----
bool hasCache(int slot);
void loadNode(int slot, int32_t n);
// loadNode for a walk that holds the area and the slot's index already
// (SkipNext and SkipPrev step by step): the same checks and reads.
void loadNodeOf(Area& a, IndexControl& ic, int slot, int32_t n);
// loadNodeOf into the given image (a walk path's), which becomes current;
// a node the slot's cache holds is copied from there.
void loadNodeInto(Area& a, IndexControl& ic, int slot, int32_t n, Node* into);
void writeCurrentNode(int slot);
void writeNodeImage(int slot, const Node& n);
// Writes nodes that exist already (sorted here by number), consecutive
// numbers in one write.
void writeNodeImages(int slot, std::vector<Node>& nodes);
Node readNodeCopy(int slot, int32_t n);
void writeHeader(IndexControl& ic);
void headerChanged(IndexControl& ic);  // HeaderDirty, and at once under write-through
// A walk of more steps than the file has nodes has met a cycle.
void guardSteps(const IndexControl& ic, long steps);
[[noreturn]] void cycleError(const IndexControl& ic);

// ---- Table moves made by the engine ----
// GO with the index already positioned: the table layer's after-move
// callback runs, the index is not told again.
void engineGo(uint32_t recNo);
// Only makes the record current (walks, builds): no callback, no index.
void engineLoad(uint32_t recNo);

// ---- Navigation (navigate.cpp) ----
uint32_t goTop(int slot, const char* routine);
uint32_t goBottom(int slot, const char* routine);
uint32_t skipNext(int slot);
uint32_t skipPrev(int slot);
void goEof(int slot);
void makeEndCurrent(int slot, int32_t parent);
// How a search runs. The public FIND searches the controlling index and
// moves the table; the engine's own searches (keeping an index in step,
// replacing a key) search one slot and leave the table where it is, and
// SEEK's first pass also remembers the nearest entry.
struct SearchMode {
  int slot = 1;
  bool alreadyTransformed = false;  // the key is in the index's stored form
  bool nearest = false;             // a miss ends on the last entry passed
  bool moveTable = true;            // slot 1 only: the table follows the index
};
void find(const std::string& key, const SearchMode& mode = {});
void syncIndex();
void captureKeys();

// ---- Maintenance (maintain.cpp) ----
void appendHook();
void replaceHook();
// The flush write-through owes the file, when it was put off.
void flushIfOwed(IndexControl& ic);

// ---- Balance (balance.cpp) ----
// After an insertion made node `inserted` at `depth` edges below the root
// of the index in `slot`: when the tree is deeper there than its size
// allows, the subtree that is out of balance is written again balanced.
// The current node is the inserted entry's node afterwards.
void keepBalanced(int slot, int32_t inserted, int depth);

// ---- Several programs on one index (share.cpp) ----
// The index file's locks: byte LockRegion is held exclusively by a change
// and shared by a read; the byte after it shared by every program that
// has the file open, and exclusively by a build that replaces the file.
constexpr uint64_t IndexChangeLockByte = uint64_t(1) << 40;
constexpr uint64_t IndexOpenLockByte = IndexChangeLockByte + 1;
// Holds the index's lock for a scope (nothing when it is not shared) and
// brings what this program holds in memory up to the file: when the
// change counter moved, every cached node is dropped and the header read
// again; moved() says so. An exclusive holder's changes add one to the
// counter and the header is written when the scope ends.
class IndexLock {
 public:
  IndexLock(IndexControl& ic, int slot, bool exclusive);
  ~IndexLock();
  IndexLock(const IndexLock&) = delete;
  IndexLock& operator=(const IndexLock&) = delete;
  bool moved() const { return moved_; }
  // The scope changed the file: the counter goes up as the lock ends.
  void changed() { changed_ = true; }

 private:
  IndexControl& ic_;
  bool outer_ = false;
  bool moved_ = false;
  bool changed_ = false;
};
// Reads of slot 1 may go on under the lease; false when it is not held
// (or has run out) and readUnderLease must take it again.
bool leaseHeld(IndexControl& ic);
// Takes the lease (the shared lock) and brings the index up to the file;
// true when another program had changed it.
bool takeLease(IndexControl& ic);
// Lets the lease go (before the file closes, or before a change).
void dropLease(IndexControl& ic);
// After another program's change: slot 1 put back on the entry of the
// table's current record (or the nearest one, when that entry is gone),
// or at its end.
void resyncAfterChange();

// ---- Opening and closing (engine.cpp) ----
void closeSlot(int slot);  // the current arrangement's slot
void closeAll(int areaNo);
void setIndexTo(const std::string& spec, KeyMaker keyMaker, int order);
void setOrderTo(int order);
int currentOrder();

// ---- Building (build.cpp) ----
void makeIndex(const std::string& spec, KeyMaker keyMaker);
// With fromOpenIndexes each index's entries are taken from the open index
// itself when it can give them (WalkedItems in build.cpp).
void reindex(bool fromOpenIndexes = false);
// After a pack that removed the records `removed` (ascending numbers of
// the table before it) from a table the open indexes were in step with:
// each index is rewritten from its own entries, renumbered, where it can
// be, else built from the table.
void reindexAfterPack(const std::vector<uint32_t>& removed);
// Rebuilds from the table every open index that a failed hook left out of
// step and, with controllingToo, the controlling index; the others stay
// open as they are.
void reindexControlling(bool controllingToo);
// The name a build writes the new file under before it replaces the index.
std::string NewIndexFileName(const std::string& indexName);
void removeBuildLeftovers(const std::string& spec);
void setSortThreads(unsigned threads);

// Runs a public operation or a hook: an Abandon ends it quietly.
template <class F>
void guarded(F&& f) {
  try {
    f();
  } catch (const Abandon&) {
  }
}

}  // namespace vx::ind
