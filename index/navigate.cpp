// Moving through an open index: first and last entry, in-order successor
// and predecessor by climbing the parent links, the end-of-file position,
// FIND with its prefix match, the nearest seek, and keeping the
// controlling index in step with the table's current record.
//
// The climbs rely on the ordering rule: a left subtree is strictly
// smaller than its node and equal keys lie to the right, so an ancestor
// of X whose key is greater than X's has X in its left subtree.
#include <cstring>

#include "index/engine.h"
#include "platform/core/error.h"
#include "platform/table/table.h"

namespace vx::ind {

namespace {

bool samePrefix(std::string_view nodeKey, std::string_view key) {
  return nodeKey.size() >= key.size() && nodeKey.compare(0, key.size(), key) == 0;
}

int32_t currentNo(int slot) { return needIndex(slot).current->nodeNo; }

void positioned(IndexControl& ic) { ic.forwardRun = ic.backwardRun = 0; }

// A key kept while the walk loads other nodes (no allocation per step).
class KeptKey {
 public:
  explicit KeptKey(std::string_view k) : len_(k.size()) {
    copyKeyBytes(bytes_, reinterpret_cast<const uint8_t*>(k.data()), k.size());
  }
  operator std::string_view() const { return {reinterpret_cast<const char*>(bytes_), len_}; }

 private:
  uint8_t bytes_[MaxKeyLen];
  size_t len_;
};

// A walk in one direction visits each entry once; a step that goes
// further, or lands on a smaller key, has followed damaged links.
void stepTaken(IndexControl& ic, bool forward, std::string_view from) {
  int64_t& run = forward ? ic.forwardRun : ic.backwardRun;
  (forward ? ic.backwardRun : ic.forwardRun) = 0;
  if (++run > int64_t(ic.fileRecords) + 1) cycleError(ic);
  int c = compareKeys(currentKey(ic), from);
  if (ic.current->nodeNo != EndNodeNo && (forward ? c < 0 : c > 0)) cycleError(ic);
}

// Follows Left (or Right) links to the end; the walk is bounded so that a
// damaged file with a cycle is reported instead of looping.
void descendToEnd(Area& a, IndexControl& ic, int slot, bool left) {
  long steps = 0;
  for (;;) {
    int32_t next = left ? ic.current->left : ic.current->right;
    if (next == 0) return;
    guardSteps(ic, ++steps);
    loadNodeOf(a, ic, slot, next);
  }
}

void descendToEnd(int slot, bool left) { descendToEnd(area(), needIndex(slot), slot, left); }

// ---- The walk path (WalkPath in engine.h) ----

bool onPath(const IndexControl& ic) {
  const WalkPath& p = ic.path;
  return p.depth > 0 && ic.current == &p.nodes[size_t(p.depth - 1)];
}

// The path of the current node, found by climbing its parent links once;
// false when there is none to keep (no memory, the end position, a tree
// deeper than a path holds).
bool findPath(Area& a, IndexControl& ic, int slot) {
  WalkPath& p = ic.path;
  p.depth = 0;
  if (ic.current->nodeNo <= 0) return false;
  if (!p.nodes) {
    p.memory = MemReservation(sizeof(Node) * WalkPath::MostNodes);
    if (!p.memory.ok()) return false;
    p.nodes = std::make_unique<Node[]>(WalkPath::MostNodes);
  }
  int32_t chain[WalkPath::MostNodes];
  int depth = 0;
  chain[depth++] = ic.current->nodeNo;
  while (ic.current->parent != 0) {
    if (depth == WalkPath::MostNodes) {
      loadNodeOf(a, ic, slot, chain[0]);
      return false;
    }
    chain[depth++] = ic.current->parent;
    loadNodeOf(a, ic, slot, ic.current->parent);
  }
  for (int d = 0; d < depth; ++d) loadNodeInto(a, ic, slot, chain[depth - 1 - d], &p.nodes[size_t(d)]);
  p.depth = depth;
  return true;
}

// Goes down to the node n below the current one, on the path while it
// has room; off it (the path dropped) otherwise.
void descendOnPath(Area& a, IndexControl& ic, int slot, int32_t n) {
  WalkPath& p = ic.path;
  if (p.depth > 0 && p.depth < WalkPath::MostNodes) {
    loadNodeInto(a, ic, slot, n, &p.nodes[size_t(p.depth)]);
    ++p.depth;
  } else {
    p.depth = 0;
    loadNodeOf(a, ic, slot, n);
  }
}

// SkipNext from a node on the path: down the right subtree to its
// leftmost node, or up to the nearest ancestor that sorts after the key,
// the ancestors taken from the path. False when there is no successor
// (the current node is unchanged then).
bool nextOnPath(Area& a, IndexControl& ic, int slot, std::string_view key) {
  WalkPath& p = ic.path;
  if (ic.current->right != 0) {
    descendOnPath(a, ic, slot, ic.current->right);
    long steps = 0;
    while (ic.current->left != 0) {
      guardSteps(ic, ++steps);
      descendOnPath(a, ic, slot, ic.current->left);
    }
    return true;
  }
  for (int d = p.depth - 1; d > 0; --d) {
    const Node& up = p.nodes[size_t(d - 1)];
    if (compareKeys(key, nodeKey(ic, up)) < 0) {
      p.depth = d;
      ic.current = &p.nodes[size_t(d - 1)];
      return true;
    }
  }
  return false;
}

}  // namespace

void makeEndCurrent(int slot, int32_t parent) {
  Area& a = area();
  if (!a.endNode) return;
  *a.endNode = Node{};
  a.endNode->nodeNo = EndNodeNo;
  a.endNode->parent = parent;
  needIndex(slot).current = a.endNode.get();
}

uint32_t goTop(int slot, const char* routine) {
  IndexControl* ic = slotIndex(slot);
  if (!ic) fail(Err::IndexNotOpen, std::string("Index not open. ") + routine);
  positioned(*ic);
  if (RecCount() > 0) {
    loadNode(slot, 1);
    descendToEnd(slot, true);
  }
  ic->bof = ic->header.firstRec == 0;
  ic->eof = ic->header.lastRec == 0;
  return uint32_t(ic->current->recordNo);
}

uint32_t goBottom(int slot, const char* routine) {
  IndexControl* ic = slotIndex(slot);
  if (!ic) fail(Err::IndexNotOpen, std::string("Index not open. ") + routine);
  positioned(*ic);
  if (RecCount() > 0) {
    loadNode(slot, 1);
    descendToEnd(slot, false);
  }
  ic->bof = ic->header.firstRec == 0;
  ic->eof = ic->header.lastRec == 0;
  return uint32_t(ic->current->recordNo);
}

uint32_t skipNext(int slot) {
  Area& a = area();
  IndexControl& ic = needIndexIn(a, slot);
  if (RecCount() == 0) {
    ic.bof = ic.eof = true;
    return uint32_t(ic.current->recordNo);
  }
  // Past the last entry there is nothing further.
  if (ic.current->nodeNo == EndNodeNo) {
    ic.eof = true;
    ic.bof = false;
    return 0;
  }
  if (ic.current->recordNo == ic.header.lastRec) {
    ic.eof = true;
    ic.bof = false;
    return uint32_t(ic.current->recordNo);
  }
  ic.bof = ic.eof = false;
  const KeptKey key(currentKey(ic));
  if (onPath(ic) || findPath(a, ic, slot)) {
    if (nextOnPath(a, ic, slot, key)) {
      stepTaken(ic, true, key);
      return uint32_t(ic.current->recordNo);
    }
    ic.eof = true;
    return uint32_t(ic.current->recordNo);
  }
  if (ic.current->right != 0) {
    loadNodeOf(a, ic, slot, ic.current->right);
    descendToEnd(a, ic, slot, true);
    stepTaken(ic, true, key);
    return uint32_t(ic.current->recordNo);
  }
  const int32_t start = ic.current->nodeNo;
  long steps = 0;
  if (ic.current->parent != 0) {
    loadNodeOf(a, ic, slot, ic.current->parent);
    while (ic.current->parent != 0 && compareKeys(key, currentKey(ic)) >= 0) {
      guardSteps(ic, ++steps);
      loadNodeOf(a, ic, slot, ic.current->parent);
    }
    if (compareKeys(key, currentKey(ic)) < 0) {
      stepTaken(ic, true, key);
      return uint32_t(ic.current->recordNo);
    }
  }
  // No successor although this is not LastRec: the header disagrees with
  // the tree. Standing still at the end keeps SKIP loops finite.
  loadNodeOf(a, ic, slot, start);
  ic.eof = true;
  return uint32_t(ic.current->recordNo);
}

uint32_t skipPrev(int slot) {
  Area& a = area();
  IndexControl& ic = needIndexIn(a, slot);
  if (RecCount() == 0) {
    ic.bof = ic.eof = true;
    return uint32_t(ic.current->recordNo);
  }
  ic.bof = ic.current->recordNo == ic.header.firstRec;
  ic.eof = false;
  if (ic.bof) return uint32_t(ic.current->recordNo);
  if (ic.current->left != 0) {
    const KeptKey from(currentKey(ic));
    const bool fromEnd = ic.current->nodeNo == EndNodeNo;
    loadNodeOf(a, ic, slot, ic.current->left);
    descendToEnd(a, ic, slot, false);
    if (!fromEnd) stepTaken(ic, false, from);
    return uint32_t(ic.current->recordNo);
  }
  if (ic.current->nodeNo == EndNodeNo) {
    if (ic.current->parent != 0)
      loadNodeOf(a, ic, slot, ic.current->parent);
    else
      goBottom(slot, "[GoBottom/FindLastRec]");
    ic.bof = false;
    ic.eof = false;
    return uint32_t(ic.current->recordNo);
  }
  const int32_t start = ic.current->nodeNo;
  const KeptKey key(currentKey(ic));
  long steps = 0;
  if (ic.current->parent != 0) {
    loadNodeOf(a, ic, slot, ic.current->parent);
    while (ic.current->parent != 0 && compareKeys(key, currentKey(ic)) < 0) {
      guardSteps(ic, ++steps);
      loadNodeOf(a, ic, slot, ic.current->parent);
    }
    if (compareKeys(key, currentKey(ic)) >= 0) {
      stepTaken(ic, false, key);
      return uint32_t(ic.current->recordNo);
    }
  }
  loadNodeOf(a, ic, slot, start);
  ic.bof = true;
  return uint32_t(ic.current->recordNo);
}

void goEof(int slot) {
  engineGo(RecCount() + 1);
  IndexControl& ic = needIndex(slot);
  goBottom(slot, "[GoBottom/FindLastRec]");
  ic.eof = true;
  makeEndCurrent(slot, ic.current->nodeNo);
}

void find(const std::string& key, const SearchMode& mode) {
  Engine& e = engine();
  const int slot = mode.slot;
  if (!TableOpen()) fail(Err::NoDatabase, "[FIND]");
  IndexControl* icp = slotIndex(slot);
  if (!icp)
    fail(Err::IndexNotOpen,
         "Index not open. while searching for \"" + key + "\" in " + TableFileName() + " [FIND]");
  IndexControl& ic = *icp;
  e.found = false;
  if (key.empty() || RecCount() == 0) return;
  if (ic.fileRecords < 2) fail(Err::CorruptIndex, "Index file corrupted.  " + ic.name + " [FIND]");

  positioned(ic);
  // Where to return to when the search fails.
  const int32_t startNo = ic.current->nodeNo;
  const int32_t startParent = ic.current->parent;
  loadNode(slot, 1);
  int32_t candidate = mode.nearest && ic.current->recordNo != 0 ? 1 : 0;

  std::string k = mode.alreadyTransformed ? key : transformSearchKey(ic, key);
  if (k.size() > size_t(ic.keyLen)) k.resize(size_t(ic.keyLen));
  bool hit = false;
  long steps = 0;
  for (;;) {
    std::string_view nk = currentKey(ic).substr(0, k.size());
    int c = compareKeys(k, nk);
    if (c == 0) {
      hit = true;
      break;
    }
    int32_t next = c > 0 ? ic.current->right : ic.current->left;
    if (next == 0) break;
    guardSteps(ic, ++steps);
    loadNode(slot, next);
    if (mode.nearest && ic.current->recordNo != 0) candidate = ic.current->nodeNo;
  }

  if (!hit) {
    if (mode.nearest && candidate != 0)
      loadNode(slot, candidate);
    else if (startNo == EndNodeNo)
      makeEndCurrent(slot, startParent);
    else if (startNo > 0)
      loadNode(slot, startNo);
    if (mode.moveTable) goEof(slot);
    return;
  }

  e.found = true;
  // The first entry with this prefix in index order lies in the hit's
  // subtree (its ancestors on the way down did not match, and the entries
  // with the prefix are neighbours in index order): down the left
  // subtree, keeping the last one that matches, as many steps as the tree
  // is deep instead of one step for every earlier match.
  int32_t first = ic.current->nodeNo;
  int32_t next = ic.current->left;
  while (next != 0) {
    guardSteps(ic, ++steps);
    loadNode(slot, next);
    if (samePrefix(currentKey(ic), k)) {
      first = ic.current->nodeNo;
      next = ic.current->left;
    } else {
      next = ic.current->right;
    }
  }
  if (ic.current->nodeNo != first) loadNode(slot, first);

  if (slot == 1 && mode.moveTable) {
    engineLoad(uint32_t(ic.current->recordNo));
    steps = 0;
    bool match = true;
    while (!RecordVisible()) {
      int32_t before = currentNo(slot);
      skipNext(slot);
      guardSteps(ic, ++steps);
      if (currentNo(slot) == before || !samePrefix(currentKey(ic), k)) {
        match = false;
        break;
      }
      engineLoad(uint32_t(ic.current->recordNo));
    }
    if (match) {
      engineGo(uint32_t(ic.current->recordNo));
    } else {
      e.found = false;
      goEof(slot);
    }
    captureKeys();
  }
}

void seekNearest(const std::string& rawKey) {
  Engine& e = engine();
  const std::string key(TrimRight(rawKey));
  e.found = false;
  if (key.empty()) return;

  // The after-move callback sees only the final position.
  struct CallbackPause {
    MoveCallback saved = GetAfterMove();
    CallbackPause() { SetAfterMove({}); }
    ~CallbackPause() { SetAfterMove(saved); }
  } pause;

  find(key, {.slot = 1, .nearest = true, .moveTable = false});
  if (RecCount() == 0) return;
  IndexControl& ic = needIndex(1);
  const std::string tk = transformSearchKey(ic, key);
  uint32_t r = uint32_t(ic.current->recordNo);

  bool visibleHere = false;
  auto goAndTest = [&] {
    r = uint32_t(ic.current->recordNo);
    engineLoad(r);
    visibleHere = RecordVisible();
  };
  // Forward to the first visible entry that sorts at or after the key.
  // Each walk visits an entry at most once, so each has its own bound: a
  // walk back to the top and then on to the end is not a damaged tree.
  auto forward = [&] {
    long steps = 0;
    for (;;) {
      int32_t before = currentNo(1);
      skipNext(1);
      guardSteps(ic, ++steps);
      if (currentNo(1) == before) return;
      goAndTest();
      if (visibleHere && compareKeys(currentKey(ic), tk) >= 0) return;
    }
  };

  bool done = false;
  if (e.found && ic.current->nodeNo != EndNodeNo) {
    goAndTest();
    done = visibleHere;
  }
  if (!done && ic.current->nodeNo != EndNodeNo) {
    if (!e.found) goAndTest();
    if (compareKeys(currentKey(ic), tk) < 0) {
      forward();
    } else {
      long steps = 0;
      for (;;) {
        int32_t before = currentNo(1);
        skipPrev(1);
        guardSteps(ic, ++steps);
        if (currentNo(1) == before) break;
        goAndTest();
        if (visibleHere && compareKeys(currentKey(ic), tk) < 0) break;
      }
      // Also when the walk stopped on the first entry and cannot use it.
      if (!visibleHere || compareKeys(currentKey(ic), tk) < 0) forward();
    }
    if (!visibleHere || compareKeys(currentKey(ic), tk) < 0) {
      goEof(1);
      r = RecCount() + 1;
    }
  }
  e.found = r <= RecCount() && ic.current->nodeNo != EndNodeNo && samePrefix(currentKey(ic), tk);
  // The table ends on r, with the callback run there when there is one.
  SetAfterMove(pause.saved);
  engineGo(r);
  captureKeys();
}

void syncIndex() {
  IndexControl* icp = slotIndex(1);
  if (!icp) return;
  IndexControl& ic = *icp;
  Engine& e = engine();
  uint32_t recNo = RecNo();
  if (recNo > RecCount()) {
    goBottom(1, "[GoBottom/FindLastRec]");
    ic.eof = true;
    makeEndCurrent(1, RecCount() == 0 ? 0 : ic.current->nodeNo);
    return;
  }
  if (recNo == 0) {
    ic.bof = ic.eof = true;
    makeEndCurrent(1, 0);
    return;
  }
  std::string key = makeKey(1);
  if (key.size() != size_t(ic.keyLen)) fail(Err::InvalidSize, keyLengthMessage(ic, key) + " [GO]");
  const bool foundBefore = e.found;
  // 0: on the record's entry; 1: no entry of the key; 2: none of the record.
  auto locate = [&]() -> int {
    find(key, {.slot = 1, .alreadyTransformed = true, .moveTable = false});
    const bool hit = e.found;
    e.found = foundBefore;
    if (!hit) return 1;
    long steps = 0;
    while (currentKey(ic) == key && uint32_t(ic.current->recordNo) != recNo) {
      int32_t before = currentNo(1);
      skipNext(1);
      guardSteps(ic, ++steps);
      if (currentNo(1) == before) break;
    }
    return currentKey(ic) == key && uint32_t(ic.current->recordNo) == recNo ? 0 : 2;
  };
  int missing = locate();
  if (missing != 0 && ic.shared) {
    // The record as this program read it may be older than the index
    // (another program changed it): read again, it is looked for by its
    // key now.
    {
      struct Moving {
        Moving() { ++engine().engineMoves; }
        ~Moving() { --engine().engineMoves; }
      } moving;
      RefreshFromFile();
    }
    key = makeKey(1);
    if (key.size() == size_t(ic.keyLen)) missing = locate();
    // Another program is changing the record and has written it but not
    // yet its key: the index stands where the key will be.
    if (missing != 0 && RecordLockedElsewhere(recNo)) {
      find(key, {.slot = 1, .alreadyTransformed = true, .nearest = true, .moveTable = false});
      e.found = foundBefore;
      return;
    }
  }
  if (missing == 1)
    fail(Err::BeyondRange, "Key: \"" + std::string(TrimRight(key)) + "\" not in index: " + ic.name + ". [GO]");
  if (missing == 2)
    fail(Err::BeyondRange, "Record with key: \"" + std::string(TrimRight(key)) + "\" not in index: " + ic.name + ". [GO]");
}

// The end-of-file position and an unpositioned table have no entry in any
// index, so nothing is keyed there (a key maker would number the end of a
// table of 999,999 records with seven digits). The controlling index keys
// the record at once; the others only keep the record's image, from which
// a replace makes their old keys: a walk through the table costs one key
// however many indexes are kept up to date.
void captureKeys() {
  Area& a = area();
  const uint32_t recNo = RecNo();
  const bool onRecord = recNo >= 1 && recNo <= RecCount();
  bool imageWanted = false;
  for (int s = 1; s <= MaxIndexSlots; ++s) {
    IndexControl* ic = a.current[size_t(s)];
    if (!ic) continue;
    ic->keyPending = false;
    if (!onRecord) {
      ic->currentKey.clear();
    } else if (s == 1) {
      std::string key = makeKey(s);
      if (key.size() != size_t(ic->keyLen))
        fail(Err::InvalidSize, keyLengthMessage(*ic, key) + " [REPLACE/APPEND]");
      ic->currentKey = std::move(key);
    } else {
      ic->keyPending = true;
      imageWanted = true;
    }
  }
  if (!imageWanted) return;
  const Record* rec = CurrentRecord();
  if (rec)
    a.capturedImage.assign(rec->data(), rec->size());
  else
    a.capturedImage.clear();
  a.capturedRecNo = recNo;
}

}  // namespace vx::ind
