// Key maintenance: every open index follows the table's appends and
// replaces. A changed key is a removal followed by an insertion into the
// same index, the insertion taking the node number the removal freed, so
// the file never grows when a key changes. The root stays node 1: a root
// with fewer than two children is rotated down before it is removed.
// A tree that an insertion made deeper than its size allows is put back
// in balance there (balance.cpp), so that keys arriving in order (dates,
// names appended at the end) do not grow a chain.
#include <cstring>

#include "index/engine.h"
#include "platform/core/error.h"
#include "platform/table/table.h"

namespace vx::ind {

namespace {

std::string deleteError(const char* line, const IndexControl& ic) {
  return std::string("Error deleting node:  ") + line + " " + ic.name;
}

void freeNode(IndexControl& ic, int32_t n, const char* line) {
  Engine& e = engine();
  if (e.recycledNode != 0) fail(Err::Internal, deleteError(line, ic));
  e.recycledNode = n;
  e.recycledOwner = &ic;
}

int32_t takeNodeNumber(IndexControl& ic) {
  Engine& e = engine();
  if (e.recycledNode != 0 && e.recycledOwner == &ic) {
    int32_t n = e.recycledNode;
    e.recycledNode = 0;
    e.recycledOwner = nullptr;
    return n;
  }
  return ic.fileRecords;
}

// Replaces the parent's link to `from` by `to`; false when neither link
// names `from`.
bool relink(Node& parent, int32_t from, int32_t to) {
  if (parent.left == from) {
    parent.left = to;
    return true;
  }
  if (parent.right == from) {
    parent.right = to;
    return true;
  }
  return false;
}

void insertKey(int slot, const std::string& key) {
  IndexControl& ic = needIndex(slot);
  const int32_t recNo = int32_t(RecNo());
  // The first entry (the caller has counted it) takes the placeholder root.
  if (ic.header.entryCount == 1) {
    ic.bof = ic.eof = false;
    ic.header.firstRec = 1;
    ic.header.lastRec = 1;
    ic.header.entryCount = 1;
    headerChanged(ic);
    Node root;
    root.recordNo = 1;
    root.nodeNo = 1;
    root.setKey(key);
    writeNodeImage(slot, root);
    ic.nodeBuffer = root;
    ic.current = hasCache(slot) ? &area().cache[0] : &ic.nodeBuffer;
    return;
  }

  // FindLeaf: left while smaller, right otherwise, to the missing child.
  loadNode(slot, 1);
  int steps = 0;
  for (;;) {
    int32_t next = compareKeys(key, currentKey(ic)) < 0 ? ic.current->left : ic.current->right;
    if (next == 0) break;
    guardSteps(ic, ++steps);
    loadNode(slot, next);
  }
  Node leaf = *ic.current;
  const bool leafIsLast = leaf.recordNo == ic.header.lastRec;
  const bool leafIsFirst = leaf.recordNo == ic.header.firstRec;
  const bool goLeft = compareKeys(key, nodeKey(ic, leaf)) < 0;

  const int32_t newNo = takeNodeNumber(ic);
  (goLeft ? leaf.left : leaf.right) = newNo;
  writeNodeImage(slot, leaf);

  Node& fresh = ic.nodeBuffer;
  fresh = Node{};
  fresh.recordNo = recNo;
  fresh.nodeNo = newNo;
  fresh.parent = leaf.nodeNo;
  fresh.setKey(key);
  ic.current = &fresh;
  writeNodeImage(slot, fresh);
  if (hasCache(slot) && newNo <= CacheEntries) ic.current = &area().cache[size_t(newNo - 1)];

  ic.headerDirty = true;
  if (leafIsLast && !goLeft) {
    ic.header.lastRec = recNo;
    headerChanged(ic);
  }
  if (leafIsFirst && goLeft) {
    ic.header.firstRec = recNo;
    headerChanged(ic);
  }
  ic.eof = false;
  keepBalanced(slot, newNo, steps + 1);
}

// Moves the entry of a root with at most one child one level down into
// the child's node, so that node 1 stays the root; the entry to remove is
// then current, in a node with at most one child.
void rotateRootDown(int slot) {
  IndexControl& ic = needIndex(slot);
  Node x = *ic.current;
  const bool childRight = x.right != 0;
  Node c = readNodeCopy(slot, childRight ? x.right : x.left);
  const int32_t cNo = c.nodeNo;
  const int32_t g1 = c.left;
  const int32_t g2 = c.right;

  Node root = c;
  root.nodeNo = 1;
  root.parent = 0;
  Node moved = x;
  moved.nodeNo = cNo;
  moved.parent = 1;
  if (childRight) {
    root.left = cNo;
    root.right = g2;
    moved.left = 0;
    moved.right = g1;
  } else {
    root.left = g1;
    root.right = cNo;
    moved.left = g2;
    moved.right = 0;
  }
  writeNodeImage(slot, root);
  writeNodeImage(slot, moved);
  if (g1 != 0) {
    Node g = readNodeCopy(slot, g1);
    g.parent = childRight ? cNo : 1;
    writeNodeImage(slot, g);
  }
  if (g2 != 0) {
    Node g = readNodeCopy(slot, g2);
    g.parent = childRight ? 1 : cNo;
    writeNodeImage(slot, g);
  }
  loadNode(slot, cNo);
}

// Removes the entry of the current node.
void removeEntry(int slot) {
  IndexControl& ic = needIndex(slot);
  const int32_t xNo = ic.current->nodeNo;
  const int32_t xRec = ic.current->recordNo;

  if (RecCount() == 1) {
    ic.header.firstRec = 0;
    ic.header.lastRec = 0;
    headerChanged(ic);
  } else {
    if (xRec == ic.header.firstRec) {
      ic.header.firstRec = int32_t(skipNext(slot));
      headerChanged(ic);
      loadNode(slot, xNo);
    }
    if (xRec == ic.header.lastRec) {
      ic.header.lastRec = int32_t(skipPrev(slot));
      headerChanged(ic);
      loadNode(slot, xNo);
    }
  }

  if (ic.current->parent == 0 && (ic.current->left == 0) != (ic.current->right == 0)) rotateRootDown(slot);

  Node x = *ic.current;
  if (x.left == 0 && x.right == 0) {
    if (x.parent == 0) fail(Err::Internal, deleteError("L:1644", ic));
    Node p = readNodeCopy(slot, x.parent);
    if (!relink(p, x.nodeNo, 0)) fail(Err::Internal, deleteError("L:1644", ic));
    freeNode(ic, x.nodeNo, "L:1651");
    writeNodeImage(slot, p);
    return;
  }
  if (x.left == 0 || x.right == 0) {
    int32_t cNo = x.left != 0 ? x.left : x.right;
    if (x.parent == 0) fail(Err::Internal, deleteError("L:1686", ic));
    Node c = readNodeCopy(slot, cNo);
    c.parent = x.parent;
    writeNodeImage(slot, c);
    Node p = readNodeCopy(slot, x.parent);
    if (!relink(p, x.nodeNo, cNo)) fail(Err::Internal, deleteError("L:1686", ic));
    writeNodeImage(slot, p);
    freeNode(ic, x.nodeNo, "L:1692");
    return;
  }

  // Two children: the successor's entry takes X's node.
  skipNext(slot);
  if (ic.current->nodeNo == x.nodeNo) fail(Err::Internal, deleteError("L:1708", ic));
  Node s = *ic.current;
  if (s.left != 0) fail(Err::Internal, deleteError("L:1715", ic));
  Node p = readNodeCopy(slot, s.parent);
  if (!relink(p, s.nodeNo, s.right)) fail(Err::Internal, deleteError("L:1738", ic));
  writeNodeImage(slot, p);
  if (s.right != 0) {
    Node r = readNodeCopy(slot, s.right);
    r.parent = s.parent;
    writeNodeImage(slot, r);
  }
  Node target = readNodeCopy(slot, x.nodeNo);  // re-read: it may have been S's parent
  target.recordNo = s.recordNo;
  std::memcpy(target.key, s.key, size_t(ic.keyLen));
  writeNodeImage(slot, target);
  freeNode(ic, s.nodeNo, "L:1760");
}


// The old keys of a replace for the indexes that did not key the record
// at its last positioning: made from the record's image as it was then,
// put back in the record variable for the moment.
void makePendingOldKeys() {
  Area& a = area();
  bool pending = false;
  for (int s = 1; s <= MaxIndexSlots; ++s)
    if (IndexControl* ic = a.current[size_t(s)]; ic && ic->keyPending) pending = true;
  if (!pending) return;
  Record* rec = CurrentRecord();
  const bool imageFits = rec && a.capturedRecNo == RecNo() && a.capturedImage.size() == rec->size();
  std::string written;
  if (imageFits) {
    written.assign(rec->data(), rec->size());
    std::memcpy(rec->data(), a.capturedImage.data(), written.size());
  }
  for (int s = 1; s <= MaxIndexSlots; ++s) {
    IndexControl* ic = a.current[size_t(s)];
    if (!ic || !ic->keyPending) continue;
    ic->keyPending = false;
    // Without the image of this record there is no old key; the search
    // for it reports the index as not following the table.
    ic->currentKey = imageFits ? makeKey(s) : std::string();
  }
  if (imageFits) std::memcpy(rec->data(), written.data(), written.size());
}

// Runs a hook's work on every open index: write-through flushes once per
// file at the end, and an index whose work stopped part-way is marked out
// of step so that the next re-index rebuilds it.
template <class F>
void forEveryIndex(F&& work) {
  Engine& e = engine();
  Area& a = area();
  struct Flushes {
    Engine& e;
    Area& a;
    bool outer;
    ~Flushes() {
      e.deferFlush = outer;
      if (outer) return;
      for (int s = 1; s <= MaxIndexSlots; ++s)
        if (IndexControl* ic = a.current[size_t(s)]; ic && ic->unflushed) {
          ic->unflushed = false;
          (void)ic->file.flush();  // on the way out of a failure only
        }
    }
  } flushes{e, a, e.deferFlush};
  e.deferFlush = true;
  for (int s = 1; s <= MaxIndexSlots; ++s) {
    IndexControl* ic = a.current[size_t(s)];
    if (!ic) continue;
    try {
      work(s, *ic);
    } catch (const Abandon&) {
      // This index and those the hook did not reach have not followed.
      for (int rest = s; rest <= MaxIndexSlots; ++rest)
        if (IndexControl* left = a.current[size_t(rest)]) left->outOfStep = true;
      throw;
    }
  }
  if (!flushes.outer)
    for (int s = 1; s <= MaxIndexSlots; ++s)
      if (IndexControl* ic = a.current[size_t(s)]) flushIfOwed(*ic);
}

}  // namespace

// Keys of records before the one appended that the index lacks: another
// program stopped (killed) after it counted its record and before it
// wrote the record's keys. They go in first, in record order, as its
// append would have put them. The appended record is current again after.
void catchUpAppends(int slot, IndexControl& ic) {
  const uint32_t appended = RecNo();
  if (ic.header.entryCount < 0 || uint32_t(ic.header.entryCount) + 1 >= appended) return;
  while (uint32_t(ic.header.entryCount) + 1 < appended) {
    engineLoad(uint32_t(ic.header.entryCount) + 1);
    std::string key = makeKey(slot);
    if (key.size() != size_t(ic.keyLen)) fail(Err::InvalidSize, keyLengthMessage(ic, key));
    ++ic.header.entryCount;
    insertKey(slot, key);
  }
  engineLoad(appended);
}

void appendHook() {
  forEveryIndex([](int s, IndexControl& ic) {
    std::string key = makeKey(s);
    if (key.size() != size_t(ic.keyLen)) fail(Err::InvalidSize, keyLengthMessage(ic, key));
    IndexLock lock(ic, s, true);
    lock.changed();
    if (ic.shared) catchUpAppends(s, ic);
    ++ic.header.entryCount;
    ic.headerDirty = true;
    insertKey(s, key);
    if (WriteThrough()) writeHeader(ic);
  });
}

void replaceHook() {
  makePendingOldKeys();
  forEveryIndex([](int s, IndexControl& icRef) {
    IndexControl* ic = &icRef;
    Engine& e = engine();
    std::string newKey = makeKey(s);
    if (newKey.size() != size_t(ic->keyLen)) fail(Err::InvalidSize, keyLengthMessage(*ic, newKey) + " [REPLACE]");
    const std::string oldKey = ic->currentKey;
    if (newKey == oldKey) return;
    IndexLock lock(*ic, s, true);
    lock.changed();
    if (RecCount() == 1) {
      loadNode(s, 1);
      ic->current->setKey(newKey);
      ic->currentKey = newKey;
      writeCurrentNode(s);
      return;
    }
    std::string notFound = "Stored Key " + oldKey + " not found. " + ic->name + " [REPLACE]";
    if (oldKey.size() != size_t(ic->keyLen)) fail(Err::Internal, notFound);
    const uint32_t recNo = RecNo();
    // Beside other programs the record's entry may hold an older key than
    // the record: a program stopped (killed) after it wrote the record and
    // before its keys. The entry is then found by its record number.
    auto entryOfRecord = [&] {
      if (!ic->shared) return false;
      goTop(s, "[REPLACE]");
      long walked = 0;
      while (!ic->eof && uint32_t(ic->current->recordNo) != recNo) {
        skipNext(s);
        guardSteps(*ic, ++walked);
      }
      return !ic->eof && uint32_t(ic->current->recordNo) == recNo;
    };
    find(oldKey, {.slot = s, .alreadyTransformed = true, .moveTable = false});
    bool onEntry = false;
    if (e.found) {
      long steps = 0;
      while (currentKey(*ic) == oldKey && uint32_t(ic->current->recordNo) != recNo &&
             ic->current->recordNo != ic->header.lastRec) {
        skipNext(s);
        guardSteps(*ic, ++steps);
      }
      onEntry = currentKey(*ic) == oldKey && uint32_t(ic->current->recordNo) == recNo;
    }
    // Removing another record's entry would only spread the damage.
    if (!onEntry && !entryOfRecord()) fail(Err::Internal, notFound);
    removeEntry(s);
    insertKey(s, newKey);
    ic->currentKey = newKey;
  });
}

}  // namespace vx::ind
