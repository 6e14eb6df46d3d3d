// Opening, closing and the choice of the controlling index; node I/O with
// the node cache of slot 1; the key transform; the engine's error rule.
#include "index/engine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "index/keys.h"
#include "platform/core/locks.h"
#include "platform/core/error.h"
#include "platform/table/table.h"

namespace vx::ind {

namespace {

const char* const CRLF = "\r\n";

// Below the node cache, a read cache of file blocks per open index keeps a
// walk from costing a system call per node; it only takes memory that
// leaves the budget's low-memory decisions untouched.
// Room for the largest index (999,999 keys of 19 bytes: 40 MB) whole, so
// that searches over it come to read each block of it once.
constexpr size_t ReadCacheBlocks = 1280;
// An index outside slot 1 is only kept up to date, which touches the
// blocks on the path of each key and of the subtrees put back in balance.
constexpr size_t MaintainedReadCacheBlocks = 256;
constexpr size_t ReadCacheKeepFree = size_t(1) << 20;

std::string pad3(int n) {
  std::string s = std::to_string(n);
  while (s.size() < 3) s.insert(s.begin(), ' ');
  return s;
}

bool sameName(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

}  // namespace

Engine theEngine;

void areaOutOfRange(int a) {
  fail(Err::Internal, "Internal error: work area " + std::to_string(a) + " out of range 1.." +
                          std::to_string(MaxAreas) + ".");
}

Area& area() { return engine().areas[size_t(areaNumber())]; }

IndexControl* slotIndex(int slot) {
  if (slot < 1 || slot > MaxIndexSlots) return nullptr;
  return area().current[size_t(slot)];
}

IndexControl& needIndex(int slot) {
  IndexControl* ic = slotIndex(slot);
  if (!ic) fail(Err::Internal, "Internal error: no index in order " + std::to_string(slot) + ".");
  return *ic;
}

void fail(int code, const std::string& message) {
  RaiseError(code, message);
  throw Abandon{};
}

// ---- Spec strings ----

// The option words are looked for in the upper-cased text; the file name
// keeps the case of its directory part (only the last component is
// upper-cased, which is what DOS would have created) since Linux
// directories are matched as written.
static std::string takeOptions(const std::string& trimmed, Spec* spec) {
  std::string text = trimmed;
  std::string upper = UpperAscii(trimmed);
  struct Word {
    const char* word;
    bool Spec::*flag;
  };
  const Word words[] = {{" NOCACHE", &Spec::noCache}, {" SOUNDEX", &Spec::soundex},
                        {" DESCENDING", &Spec::descending}};
  for (const Word& w : words) {
    size_t pos = upper.find(w.word);
    if (pos == std::string::npos) continue;
    spec->*w.flag = true;
    size_t len = std::string_view(w.word).size();
    upper.erase(pos, len);
    text.erase(pos, len);
  }
  text = std::string(Trim(text));
  size_t slash = text.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  return text.substr(0, base) + UpperAscii(text.substr(base));
}

std::string completeName(const std::string& name) {
  size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string full = base.find('.') == std::string::npos ? name + ".IND" : name;
  return ExpandName(full);
}

Spec parseSpec(const std::string& spec) {
  Spec s;
  s.name = takeOptions(std::string(TrimRight(spec)), &s);
  return s;
}

// The index specification string as messages show it: upper-cased,
// options taken out.
static std::string specForMessage(const std::string& spec) {
  Spec s;
  return takeOptions(std::string(TrimRight(spec)), &s);
}

// ---- Keys ----

std::string makeKey(int slot) {
  IndexControl& ic = needIndex(slot);
  std::string key = ic.keyMaker ? ic.keyMaker() : std::string();
  if (ic.soundex) return Soundex(key);
  if (ic.descending) return Complement(key);
  return key;
}

// Soundex decides alone, as in the stored keys: an index with both
// options holds plain Soundex codes, so its searches are not complemented.
std::string transformSearchKey(const IndexControl& ic, const std::string& key) {
  std::string k = key;
  if (ic.soundex)
    k = Soundex(k);
  else if (ic.descending)
    k = Complement(k);
  if (k.size() > size_t(ic.keyLen)) k.resize(size_t(ic.keyLen));
  return k;
}

std::string keyLengthMessage(const IndexControl& ic, const std::string& key) {
  return std::string("Incorrect keylength returned by user defined key maker.") + CRLF +
         "Expected Length= " + pad3(ic.keyLen) + CRLF + "Key= [" + key + "] " + ic.name;
}

// ---- Node I/O ----

bool hasCache(int slot) { return slot == 1 && area().cache != nullptr; }

static std::string invalidNodeMessage(int slot, int32_t n, const IndexControl& ic) {
  return "Invalid Node Number (" + std::to_string(n) + ") in DBF Area " + std::to_string(areaNumber()) +
         ", Order " + std::to_string(slot) + " " + ic.name;
}

[[gnu::noinline]] static void readRecordFromFile(IndexControl& ic, uint64_t offset, Node* into);

// Every node on disk carries its own number; one that carries another
// (the end-of-file mark -1 among them) comes only from a damaged file, and
// trusting it would send walks and writes to the wrong node.
[[gnu::noinline]] static void wrongNodeNumber(const IndexControl& ic, int32_t n, int32_t found) {
  fail(Err::CorruptIndex, std::string("Index file corrupted. ") + CRLF + "Node " + std::to_string(n) +
                              " is numbered " + std::to_string(found) + " in " + ic.name);
}

// Kept small so that every node load has it inline; what the cache cannot
// answer goes the long way.
static inline void readRecord(IndexControl& ic, int32_t n, Node* into, bool passing = false) {
  ++engine().nodeReads;
  const uint64_t offset = uint64_t(n) * uint64_t(ic.nodeSize);
  const uint8_t* p = passing ? ic.file.viewPassing(offset, size_t(ic.nodeSize)) : ic.file.view(offset, size_t(ic.nodeSize));
  if (p) {
    into->decodeFrom(p, ic.keyLen);
  } else {
    readRecordFromFile(ic, offset, into);
  }
  if (into->nodeNo != n) {
    int32_t found = into->nodeNo;
    into->nodeNo = 0;  // a cache entry must not look valid
    wrongNodeNumber(ic, n, found);
  }
}

static void readRecordFromFile(IndexControl& ic, uint64_t offset, Node* into) {
  uint8_t buf[NodeImageSize];
  size_t got = 0;
  int rc = ic.file.readAt(offset, buf, size_t(ic.nodeSize), &got);
  if (rc == 0 && got != size_t(ic.nodeSize)) rc = Err::DiskRead;
  if (rc) fail(rc, "Error reading index file: " + ic.name);
  into->decodeFrom(buf, ic.keyLen);
}

void loadNode(int slot, int32_t n) {
  Area& a = area();
  IndexControl* icp = slot >= 1 && slot <= MaxIndexSlots ? a.current[size_t(slot)] : nullptr;
  if (!icp) needIndex(slot);  // reports the empty slot
  loadNodeOf(a, *icp, slot, n);
}

void loadNodeOf(Area& a, IndexControl& ic, int slot, int32_t n) {
  if (n == EndNodeNo) {
    if (!a.endNode) fail(Err::Internal, invalidNodeMessage(slot, n, ic));
    ic.current = a.endNode.get();
    return;
  }
  // Links outside the file come only from a damaged file.
  if (n <= 0 || n >= ic.fileRecords) fail(Err::Internal, invalidNodeMessage(slot, n, ic));
  if (slot == 1 && a.cache && n <= CacheEntries) {
    Node& entry = a.cache[size_t(n - 1)];
    if (entry.nodeNo == 0) readRecord(ic, n, &entry);
    ic.current = &entry;
    return;
  }
  readRecord(ic, n, &ic.nodeBuffer);
  ic.current = &ic.nodeBuffer;
}

void loadNodeInto(Area& a, IndexControl& ic, int slot, int32_t n, Node* into) {
  if (n <= 0 || n >= ic.fileRecords) fail(Err::Internal, invalidNodeMessage(slot, n, ic));
  if (slot == 1 && a.cache && n <= CacheEntries) {
    loadNodeOf(a, ic, slot, n);
    *into = *ic.current;
  } else {
    readRecord(ic, n, into, true);
  }
  ic.current = into;
}

Node readNodeCopy(int slot, int32_t n) {
  loadNode(slot, n);
  return *needIndex(slot).current;
}

void flushIfOwed(IndexControl& ic) {
  if (!ic.unflushed) return;
  ic.unflushed = false;
  if (int rc = ic.file.flush()) fail(rc, "Unable to flush file  [Index4.FlushFile]");
}

// Under write-through every write reaches the disk before the operation
// goes on, or by the end of the hook that made it.
static void writtenThrough(IndexControl& ic) {
  if (!WriteThrough()) return;
  ic.unflushed = true;
  if (!engine().deferFlush) flushIfOwed(ic);
}

void writeNodeImage(int slot, const Node& node) {
  IndexControl& ic = needIndex(slot);
  int32_t n = node.nodeNo;
  // A node may only extend the file by one record: the file has no holes.
  if (n <= 0 || n > ic.fileRecords) fail(Err::Internal, invalidNodeMessage(slot, n, ic));
  if (hasCache(slot) && n <= CacheEntries) {
    Node& entry = area().cache[size_t(n - 1)];
    if (&entry != &node) entry = node;
  }
  ic.path.depth = 0;
  uint8_t buf[NodeImageSize];
  node.encode(buf, ic.keyLen);
  if (int rc = ic.file.writeAt(uint64_t(n) * uint64_t(ic.nodeSize), buf, size_t(ic.nodeSize)))
    fail(rc, "Error writing index file: " + ic.name);
  if (n == ic.fileRecords) ++ic.fileRecords;
  writtenThrough(ic);
  ic.headerDirty = true;
}

void writeNodeImages(int slot, std::vector<Node>& nodes) {
  std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.nodeNo < b.nodeNo; });
  IndexControl& ic = needIndex(slot);
  ic.path.depth = 0;
  const size_t size = size_t(ic.nodeSize);
  std::vector<uint8_t> run;
  for (size_t i = 0; i < nodes.size();) {
    size_t j = i + 1;
    while (j < nodes.size() && nodes[j].nodeNo == nodes[j - 1].nodeNo + 1) ++j;
    const int32_t first = nodes[i].nodeNo;
    // Only nodes that exist are rewritten here.
    if (first <= 0 || nodes[j - 1].nodeNo >= ic.fileRecords) fail(Err::Internal, invalidNodeMessage(slot, first, ic));
    run.assign((j - i) * size, 0);
    for (size_t k = i; k < j; ++k) {
      nodes[k].encode(run.data() + (k - i) * size, ic.keyLen);
      if (hasCache(slot) && nodes[k].nodeNo <= CacheEntries) area().cache[size_t(nodes[k].nodeNo - 1)] = nodes[k];
    }
    if (int rc = ic.file.writeAt(uint64_t(first) * uint64_t(ic.nodeSize), run.data(), run.size()))
      fail(rc, "Error writing index file: " + ic.name);
    i = j;
  }
  if (!nodes.empty()) writtenThrough(ic);
  ic.headerDirty = true;
}

void writeCurrentNode(int slot) { writeNodeImage(slot, *needIndex(slot).current); }

void writeHeader(IndexControl& ic) {
  std::vector<uint8_t> rec(size_t(ic.nodeSize), 0);
  ic.header.encode(rec.data());
  if (int rc = ic.file.writeAt(0, rec.data(), rec.size())) fail(rc, "Error writing index file: " + ic.name);
  writtenThrough(ic);
  ic.headerDirty = false;
}

void headerChanged(IndexControl& ic) {
  ic.headerDirty = true;
  if (WriteThrough()) writeHeader(ic);
}

void cycleError(const IndexControl& ic) {
  fail(Err::Internal, std::string("Index file corrupted. ") + CRLF + "Tree links form a cycle in " + ic.name);
}

void guardSteps(const IndexControl& ic, long steps) {
  if (steps > long(ic.fileRecords)) cycleError(ic);
}

// ---- Table moves made by the engine ----

void engineGo(uint32_t recNo) {
  struct Moving {
    Moving() { ++engine().engineMoves; }
    ~Moving() { --engine().engineMoves; }
  } moving;
  int before = ErrorCode();
  GO(recNo);
  if (ErrorCode() != 0 && ErrorCode() != before) throw Abandon{};
}

void engineLoad(uint32_t recNo) {
  if (!LoadRecord(recNo)) throw Abandon{};
}

// ---- Closing ----

// Removes the index from both slot tables and releases what belongs to
// it; the header reaches the file first when it changed.
static void closeControl(Area& a, IndexControl* ic) {
  int currentSlot = 0;
  for (int s = 1; s <= MaxIndexSlots; ++s)
    if (a.current[size_t(s)] == ic) currentSlot = s;
  std::unique_ptr<IndexControl> owned = std::move(a.opening[size_t(ic->openingSlot)]);
  if (currentSlot) a.current[size_t(currentSlot)] = nullptr;
  if (currentSlot == 1) {
    a.cache.reset();
    a.cacheMemory = MemReservation();
    a.endNode.reset();
    a.endNodeMemory = MemReservation();
  }
  Engine& e = engine();
  if (e.recycledOwner == ic) {
    e.recycledNode = 0;
    e.recycledOwner = nullptr;
  }
  dropLease(*ic);
  int headerRc = 0;
  if (ic->headerDirty) {
    std::vector<uint8_t> rec(size_t(ic->nodeSize), 0);
    ic->header.encode(rec.data());
    headerRc = ic->file.writeAt(0, rec.data(), rec.size());
  }
  int closeRc = ic->file.close();
  std::string name = ic->name;
  owned.reset();
  // With every index closed the arrangement is the opening one again, so
  // the order number must say so too: a stale number would make a later
  // SET_ORDER_TO of it do nothing.
  bool anyLeft = false;
  for (auto& other : a.opening) anyLeft = anyLeft || other != nullptr;
  if (!anyLeft) a.order = 1;
  if (headerRc) fail(headerRc, "Error writing index file: " + name);
  if (closeRc) fail(closeRc, "Error closing index file: " + name);
}

void closeSlot(int slot) {
  if (IndexControl* ic = slotIndex(slot)) closeControl(area(), ic);
}

void closeAll(int areaNo) {
  Area& a = engine().areas[size_t(areaNo)];
  QuietErrors quiet;
  for (int s = 1; s <= MaxIndexSlots; ++s) {
    ClearError();
    if (IndexControl* ic = a.current[size_t(s)]) guarded([&] { closeControl(a, ic); });
  }
  // Indexes left only in the opening table (never the case after a sound
  // SET_ORDER_TO, but nothing may stay open).
  for (int s = 1; s <= MaxIndexSlots; ++s) {
    ClearError();
    if (IndexControl* ic = a.opening[size_t(s)].get()) guarded([&] { closeControl(a, ic); });
  }
}

// ---- Opening ----

static std::string tableNameOfArea(int areaNo) {
  int here = CurrentArea();
  if (areaNo == here) return TableFileName();
  Select(areaNo);
  std::string name = TableFileName();
  Select(here);
  return name;
}

// Pre: the slot is empty in the current arrangement.
static void openIndex(const Spec& spec, int slot, const KeyMaker& keyMaker) {
  Engine& e = engine();
  const std::string name = completeName(spec.name);

  for (int an = 1; an <= MaxAreas; ++an)
    for (auto& other : e.areas[size_t(an)].opening)
      if (other && sameName(other->name, name))
        fail(Err::InvalidParameter, "Index file already open: " + name + " for " + tableNameOfArea(an) + "\n\r" +
                                        "Attempting to set index of same name for " + TableFileName() +
                                        ". [Index_On]");

  // A read-only table is never changed, so neither is its index: it opens
  // for reading, which a read-only directory allows too.
  const bool readOnly = TableReadOnly();
  auto openFile = [&](RawFile& f) { return readOnly ? f.openForReading(name) : f.open(name); };
  {
    RawFile probe;
    if (int rc = openFile(probe)) fail(rc, "Unable to open index: " + name);
    if (int rc = probe.close()) fail(rc, "Error closing index file: " + name);
  }

  MemReservation mem(sizeof(IndexControl));
  if (!mem.ok()) fail(Err::NoMemory, "Insufficient memory to open index: " + name);

  Area& a = area();
  // The slot of the opening table may still hold an index that a changed
  // order moved elsewhere; it is closed so that no slot refers to it.
  if (IndexControl* stale = a.opening[size_t(slot)].get()) closeControl(a, stale);

  auto owned = std::make_unique<IndexControl>();
  IndexControl* ic = owned.get();
  ic->memory = std::move(mem);
  ic->name = name;
  ic->keyMaker = keyMaker;
  ic->openingSlot = slot;
  ic->cacheWanted = !spec.noCache;

  try {
    if (slot == 1) {
      if (a.cache) fail(Err::Internal, "Internal error: Cache already allocated  (L1275).");
      a.endNodeMemory = MemReservation(sizeof(Node));
      if (!a.endNodeMemory.ok()) fail(Err::NoMemory, "Insufficient memory to open index: " + name);
      a.endNode = std::make_unique<Node>();
      a.endNode->nodeNo = EndNodeNo;
      if (ic->cacheWanted && MemAvail() > CacheBytes) {
        a.cacheMemory = MemReservation(CacheBytes);
        a.cache = std::make_unique<Node[]>(CacheEntries);  // all zero: every entry invalid
      }
    }
    a.current[size_t(slot)] = ic;
    a.opening[size_t(slot)] = std::move(owned);
    ic->headerDirty = false;
    ic->soundex = spec.soundex;
    ic->descending = spec.descending;

    if (int rc = openFile(ic->file)) fail(rc, "Error opening index file: " + name);
    // Another program's change is not read half-done: the header and the
    // first nodes are read under the shared lock.
    ic->shared = TableShared();
    if (ic->shared) takeLease(*ic);
    uint8_t head[HeaderInfoSize];
    size_t got = 0;
    if (int rc = ic->file.readAt(0, head, HeaderInfoSize, &got)) fail(rc, "Error reading index file: " + name);
    if (got < 2 || head[0] != Signature0 || head[1] != Signature1)
      fail(Err::IndexVersion, "Index file version mismatch: " + name);
    if (got < HeaderInfoSize) fail(Err::CorruptIndex, "Error reading index file: " + name);
    ic->header = Header::decode(head);
    // Held while the file is open: no build replaces it meanwhile.
    if (ic->shared) LockRange(ic->file.file(), IndexOpenLockByte, 1, LockKind::Shared, false);
    ic->keyLen = ic->header.keyLen;
    ic->nodeSize = ic->keyLen + int32_t(NodeOverhead);
    ic->bof = ic->header.firstRec == 0;
    ic->eof = ic->header.lastRec == 0;
    ic->current = &ic->nodeBuffer;

    uint32_t count = RecCount();
    if (int64_t(count) != int64_t(ic->header.entryCount))
      fail(Err::CorruptIndex, std::string("Index file corrupted. ") + CRLF + "Record count mismatch between " +
                                  name + " and " + TableFileName());
    // What the count check cannot see: a key length the format cannot hold,
    // and a file cut short or grown past its nodes.
    if (ic->keyLen < 1 || ic->keyLen > MaxKeyLen)
      fail(Err::CorruptIndex, std::string("Index file corrupted. ") + CRLF + "Invalid key length in " + name);
    uint64_t bytes = 0;
    if (int rc = ic->file.size(&bytes)) fail(rc, "Error reading index file: " + name);
    uint64_t nodes = count == 0 ? 1 : count;
    if (bytes != (nodes + 1) * uint64_t(ic->nodeSize))
      fail(Err::CorruptIndex,
           std::string("Index file corrupted. ") + CRLF + "File size does not match the entry count of " + name);
    ic->fileRecords = int32_t(nodes + 1);
    ic->file.enableReadCache(slot == 1 ? ReadCacheBlocks : MaintainedReadCacheBlocks, size_t(bytes),
                             ReadCacheKeepFree);
    // Every search and climb starts or ends at the root.
    Node root = readNodeCopy(slot, 1);
    if (root.nodeNo != 1 || root.parent != 0)
      fail(Err::CorruptIndex, std::string("Index file corrupted. ") + CRLF + "The root node is damaged in " + name);

    if (count == 0) {
      loadNode(slot, 1);
    } else {
      uint32_t first = goTop(slot, "[GoTop/FindFirstRec]");
      if (slot == 1) engineGo(first);
    }
    std::string key = makeKey(slot);
    if (key.size() != size_t(ic->keyLen)) fail(Err::InvalidSize, keyLengthMessage(*ic, key) + " [Set_Index_To]");
    ic->currentKey = key;
  } catch (const Abandon&) {
    dropLease(*ic);
    if (a.opening[size_t(slot)].get() == ic) {
      owned = std::move(a.opening[size_t(slot)]);
      a.current[size_t(slot)] = nullptr;
    }
    if (slot == 1) {
      a.cache.reset();
      a.cacheMemory = MemReservation();
      a.endNode.reset();
      a.endNodeMemory = MemReservation();
    }
    throw;
  }
}

void setIndexTo(const std::string& spec, KeyMaker keyMaker, int order) {
  std::string shown = specForMessage(spec);
  std::string call = "(<>," + shown + "," + std::to_string(order) + ")]";
  if (order < 1 || order > MaxIndexSlots)
    fail(Err::InvalidParameter, "Index Order parameter out of range [Set_Index_To" + call);
  if (TrimRight(spec).empty()) {
    closeSlot(order);
    return;
  }
  Spec parsed = parseSpec(spec);
  if (!keyMaker) fail(Err::InvalidParameter, "Attempt to open index with NIL KeyMaker. [SET_INDEX_TO" + call);
  if (!TableOpen())
    fail(Err::NoDatabase, "Attempt to open " + shown + " index file with no DBF file open. [SET_INDEX_TO" + call);
  closeSlot(order);
  {
    // No program appends while the index's count is compared with the
    // table's: appends keep both in step under the table's header lock.
    AppendsPaused paused;
    openIndex(parsed, order, keyMaker);
  }
  captureKeys();
}

// ---- Order ----

int currentOrder() {
  if (!TableOpen()) fail(Err::NoDatabase, "No database open in current work area [CurrentOrder]");
  Area& a = area();
  for (int s = 1; s <= MaxIndexSlots; ++s)
    if (a.current[size_t(s)]) return a.order;
  return 0;
}

void setOrderTo(int order) {
  std::string tail = "[SET_ORDER_TO(" + std::to_string(order) + ")]";
  if (!TableOpen()) fail(Err::NoDatabase, "No database open in current work area " + tail);
  Area& a = area();
  if (!a.current[1]) fail(Err::IndexNotOpen, "No primary index active. (DBF=" + TableFileName() + ") " + tail);
  if (currentOrder() == order) return;
  if (order < 1 || order > MaxIndexSlots)
    fail(Err::InvalidParameter, "Invalid Index Order Specified: SET_ORDER_TO. (DBF=" + TableFileName() + ") " + tail);
  if (!a.opening[size_t(order)])
    fail(Err::IndexNotOpen, "Index not open.. (DBF=" + TableFileName() + ") " + tail);

  bool atEnd = a.current[1]->eof;
  for (int s = 1; s <= MaxIndexSlots; ++s) a.current[size_t(s)] = a.opening[size_t(s)].get();
  std::swap(a.current[1], a.current[size_t(order)]);

  // The cache and the end node belong to whatever index is in slot 1: no
  // index may keep pointing into them.
  for (int s = 1; s <= MaxIndexSlots; ++s) {
    IndexControl* ic = a.current[size_t(s)];
    if (ic && ic->current != &ic->nodeBuffer) {
      ic->nodeBuffer = *ic->current;
      ic->current = &ic->nodeBuffer;
    }
  }
  if (a.cache)
    for (int n = 0; n < CacheEntries; ++n) a.cache[size_t(n)] = Node{};

  IndexControl& ic = *a.current[1];
  // Its walk below reads what other programs may have changed.
  if (ic.shared && !leaseHeld(ic) && takeLease(ic)) ic.current = &ic.nodeBuffer;
  if (RecCount() == 0) {
    captureKeys();
  } else if (atEnd) {
    engineGo(RecCount() + 1);
    goBottom(1, "[GoBottom/FindLastRec]");
    ic.eof = true;
    makeEndCurrent(1, ic.current->nodeNo);
    captureKeys();
  } else {
    syncIndex();
    captureKeys();
  }
  a.order = order;
}

}  // namespace vx::ind
