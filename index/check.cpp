// The integrity check: every rule of the index file format, checked on a
// whole image of the file, without recursion (a chain of equal keys can
// be as deep as the table is long), and never trusting a link.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "index/engine.h"
#include "index/keys.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/text.h"
#include "platform/table/table.h"

namespace vx::ind {

namespace {

// Findings past this number are counted but their text is dropped, so a badly damaged file with a
// finding per node cannot fill memory with messages.
constexpr size_t MaxFindings = 60;
constexpr size_t CheckCacheBlocks = 64;

class Findings {
 public:
  void add(std::string s) {
    ++total_;
    if (list_.size() < MaxFindings) list_.push_back(std::move(s));
  }
  // Meant as the last call, since it moves the list out and leaves total_ as it was. With 75
  // findings added, the result is the first 60 texts and one more line, "... and 15 more
  // findings".
  std::vector<std::string> take() {
    if (total_ > list_.size())
      list_.push_back("... and " + std::to_string(total_ - list_.size()) + " more findings");
    return std::move(list_);
  }
  bool empty() const { return total_ == 0; }

 private:
  std::vector<std::string> list_;
  size_t total_ = 0;
};

std::string shown(std::string_view key) { return "[" + HexEscaped(key) + "]"; }

// What the check reads: the header, the nodes' links and record numbers
// (16 bytes a node, in memory), the keys from the file through its read
// cache when a rule compares them, and a 64-bit hash of each record's key
// as the key maker makes it. An index of a million entries is checked in
// about the memory its build needs.
struct Links {
  int32_t recordNo = 0, right = 0, left = 0, parent = 0;
};

// Eight bytes a record stand in for keys of up to 100 bytes. Different hashes prove that the keys
// differ, while equal hashes only make it very likely that they match. Both the table's keys and
// the file's keys must go through this one function.
uint64_t keyHash(std::string_view key) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, then a final mix
  for (unsigned char c : key) h = (h ^ c) * 0x100000001b3ull;
  // The shifts and the odd multiplier can be undone, so this mix never makes two different FNV
  // values equal.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  return h ^ (h >> 33);
}

class Image {
 public:
  Image(RawFile& file, uint64_t size) : file_(file), size_(size) {}

  RawFile& file() { return file_; }
  uint64_t size() const { return size_; }
  bool read(uint64_t offset, uint8_t* out, size_t len) {
    size_t got = 0;
    // A short read counts as a failure, so a range that runs past the end of the file gives false
    // and not half-filled bytes.
    return file_.readAt(offset, out, len, &got) == 0 && got == len;
  }
  // Node n's key (k bytes) into `out`; zeros when it cannot be read.
  std::string_view key(int64_t n, int k, uint8_t* out) {
    // Record 0 of the file is the header, so node n starts at n times the node size. The view
    // returned points into `out`: two keys that are compared with each other need two buffers.
    if (!read(uint64_t(n) * (uint64_t(k) + NodeOverhead) + NodeKey, out, size_t(k))) std::memset(out, 0, size_t(k));
    return {reinterpret_cast<const char*>(out), size_t(k)};
  }

  Header header;        // as checked: the file's, or the open index's in memory
  // Can be true while tableKeys is empty, when a table is open but no key maker was given. Counts
  // and record numbers are then checked against the table, but keys are not.
  bool haveTable = false;
  uint32_t recCount = 0;
  std::vector<uint64_t> tableKeys;                      // hash of record r's key at r - 1
  std::function<std::string(uint32_t)> tableKey;        // record r's key, for a finding

 private:
  RawFile& file_;
  uint64_t size_;
};

// Decodes every node once, in file order, in large reads; keeps the links.
std::vector<Links> readLinks(Image& im, int k, int64_t nodes, Findings& out) {
  const size_t nodeSize = size_t(k) + NodeOverhead;
  // One element more than there are nodes, so that node n sits at index n and 0 can mean "no
  // link". After a failed read the remaining elements stay all zero, and the later rules run on
  // them as they are.
  std::vector<Links> links(size_t(nodes) + 1);
  constexpr size_t ChunkNodes = 4096;
  std::vector<uint8_t> chunk(ChunkNodes * nodeSize);
  for (int64_t first = 1; first <= nodes; first += int64_t(ChunkNodes)) {
    // The last chunk may be shorter. With 5000 nodes the first round reads 4096, and the second
    // starts at node 4097 and reads 5000 - 4097 + 1 = 904.
    const size_t count = size_t(std::min<int64_t>(int64_t(ChunkNodes), nodes - first + 1));
    if (!im.read(uint64_t(first) * nodeSize, chunk.data(), count * nodeSize)) {
      out.add("cannot read node " + std::to_string(first) + " and after");
      return links;
    }
    for (size_t i = 0; i < count; ++i) {
      const int64_t n = first + int64_t(i);
      const uint8_t* p = chunk.data() + i * nodeSize;
      Links& l = links[size_t(n)];
      l.recordNo = getInt32(p + NodeRecordNo);
      l.right = getInt32(p + NodeRight);
      l.left = getInt32(p + NodeLeft);
      l.parent = getInt32(p + NodeParent);
      const int32_t nodeNo = getInt32(p + NodeNodeNo);
      // A wrong number is only reported. The links are still filed under the node's position,
      // because that is what the links of other nodes refer to.
      if (nodeNo != n) out.add("node " + std::to_string(n) + ": NodeNo field is " + std::to_string(nodeNo));
      if (p[NodeKeyLength] != k)
        out.add("node " + std::to_string(n) + ": key length byte is " + std::to_string(p[NodeKeyLength]) +
                ", not " + std::to_string(k));
    }
  }
  return links;
}

// Rules run from the outside in: sizes and header, then the tree, then record numbers, then both
// ends. It returns early only where the next rules would have nothing sound to work on; otherwise
// it goes on and collects every finding.
void checkImage(Image& im, Findings& out) {
  const uint64_t size = im.size();
  const Header& h = im.header;
  if (size < HeaderInfoSize) {
    out.add("file is " + std::to_string(size) + " bytes, shorter than its header");
    return;
  }
  uint8_t headerBytes[HeaderInfoSize];
  if (!im.read(0, headerBytes, HeaderInfoSize)) {
    out.add("cannot read the header");
    return;
  }
  // The signature is taken from the bytes just read, since im.header may be the open index's copy
  // in memory.
  if (!Header::decode(headerBytes).signatureOk) out.add("signature is not \"1T\"");
  const int k = h.keyLen;
  // This must stop the check: keyA and keyB below hold MaxKeyLen bytes, and the node size that
  // divides the file size is built from k.
  if (k < 1 || k > MaxKeyLen) {
    out.add("KeyLen " + std::to_string(k) + " is outside 1 to 100");
    return;
  }
  const size_t nodeSize = size_t(k) + NodeOverhead;
  if (size % nodeSize != 0)
    out.add("file size " + std::to_string(size) + " is not a whole number of " + std::to_string(nodeSize) +
            "-byte records");
  // One record is the header. A partial record at the end is dropped by the division and was
  // reported just above.
  const int64_t nodes = int64_t(size / nodeSize) - 1;
  // An empty index still holds one node, the placeholder, so EntryCount 0 and EntryCount 1 both
  // need a file of two records.
  const int64_t expectedNodes = h.entryCount == 0 ? 1 : h.entryCount;
  if (h.entryCount < 0) out.add("EntryCount " + std::to_string(h.entryCount) + " is negative");
  if (nodes != expectedNodes)
    out.add("file holds " + std::to_string(nodes) + " nodes but EntryCount " + std::to_string(h.entryCount) +
            " needs " + std::to_string(expectedNodes));
  if (im.haveTable && int64_t(h.entryCount) != int64_t(im.recCount))
    out.add("EntryCount " + std::to_string(h.entryCount) + " differs from the table's " +
            std::to_string(im.recCount) + " records");
  // Node 1 is read without a further test from here on.
  if (nodes < 1) {
    out.add("file has no node 1");
    return;
  }

  const std::vector<Links> node = readLinks(im, k, nodes, out);
  uint8_t keyA[MaxKeyLen], keyB[MaxKeyLen];
  const std::string nodeName = "node ";
  auto nn = [&](int64_t n) { return nodeName + std::to_string(n); };

  if (h.entryCount == 0) {
    const Links& p = node[1];
    if (p.recordNo != 0 || p.left != 0 || p.right != 0 || p.parent != 0 ||
        im.key(1, k, keyA) != std::string(size_t(k), '\0'))
      out.add("empty index: node 1 is not the placeholder (RecordNo 0, no links, zero key)");
    if (h.firstRec != 0 || h.lastRec != 0) out.add("empty index: FirstRec and LastRec must be 0");
    return;
  }

  if (node[1].parent != 0) out.add("node 1 is the root but has Parent " + std::to_string(node[1].parent));
  // Each node is checked against the nearest ancestors bounding it: it lies
  // to the right of `low` (key >= low's) and to the left of `high`
  // (key < high's).
  struct Visit {
    // Node numbers start at 1, so 0 in `low` or `high` means there is no bound on that side. The
    // root has neither.
    int64_t n, low, high;
  };
  std::vector<char> reached(size_t(nodes) + 1, 0);
  std::vector<Visit> stack{{1, 0, 0}};
  while (!stack.empty()) {
    Visit v = stack.back();
    stack.pop_back();
    // A node's children are pushed on its first visit only. This is what ends the walk when links
    // form a cycle, and it limits the pushes to two per node.
    if (reached[size_t(v.n)]) {
      out.add(nn(v.n) + " is reached twice: the links form a cycle or share a child");
      continue;
    }
    reached[size_t(v.n)] = 1;
    const Links& x = node[size_t(v.n)];
    if (v.low || v.high) {
      // The node's key stays in keyA while keyB holds first the low bound's key and then the high
      // bound's.
      const std::string_view key = im.key(v.n, k, keyA);
      // An equal key is allowed on the right but not on the left, so entries with equal keys
      // always lie to the right of one another.
      if (v.low && compareKeys(key, im.key(v.low, k, keyB)) < 0)
        out.add(nn(v.n) + " lies to the right of " + nn(v.low) + " but its key is smaller");
      if (v.high && compareKeys(key, im.key(v.high, k, keyB)) >= 0)
        out.add(nn(v.n) + " lies in the left subtree of " + nn(v.high) + " but its key is not smaller");
    }
    const struct {
      int32_t child;
      const char* side;
      bool left;
    } links[] = {{x.right, "Right", false}, {x.left, "Left", true}};
    for (const auto& l : links) {
      if (l.child == 0) continue;
      // The range test must come before the link is used as an index into `node` and `reached`.
      if (l.child < 0 || l.child > nodes) {
        out.add(nn(v.n) + ": " + l.side + " link " + std::to_string(l.child) + " is outside the file");
        continue;
      }
      // The child is still pushed after this finding, because being in the tree depends on child
      // links alone.
      if (node[size_t(l.child)].parent != v.n)
        out.add(nn(l.child) + ": Parent is " + std::to_string(node[size_t(l.child)].parent) + " but " + nn(v.n) +
                " names it as its " + (l.left ? "left" : "right") + " child");
      // Going left, this node becomes the upper bound and the lower one is passed on; going right,
      // the reverse. If node 2 is the left child of root 1, and node 3 the right child of node 2,
      // the visits are {2, 0, 1} and {3, 2, 1}: the key of node 3 must be at least node 2's and
      // below the root's.
      stack.push_back(l.left ? Visit{l.child, v.low, v.n} : Visit{l.child, v.n, v.high});
    }
  }
  // The swap gives the stack's memory back before the next array is allocated; clear() would keep
  // the capacity.
  std::vector<Visit>().swap(stack);

  const int64_t records = im.haveTable ? int64_t(im.recCount) : int64_t(h.entryCount);
  // The max keeps a negative EntryCount from turning into a huge size.
  std::vector<uint8_t> nodesOf(size_t(std::max<int64_t>(records, 0)) + 1, 0);  // 0, 1, or 2 for more
  for (int64_t n = 1; n <= nodes; ++n) {
    // The record number of an unreached node is not counted, so its record is also reported below
    // as having no node, unless a node in the tree holds it.
    if (!reached[size_t(n)]) {
      out.add(nn(n) + " is not in the tree");
      continue;
    }
    int32_t r = node[size_t(n)].recordNo;
    if (r < 1 || r > records) {
      out.add(nn(n) + " holds record " + std::to_string(r) + ", outside 1 to " + std::to_string(records));
      continue;
    }
    // The count stops at 2, so the byte cannot wrap and each record is reported once. For three
    // nodes with record 7 it goes to 1, then to 2 with the finding, and the third node changes
    // nothing.
    if (nodesOf[size_t(r)] < 2 && ++nodesOf[size_t(r)] == 2) out.add("record " + std::to_string(r) + " has more than one node");
    if (im.haveTable && size_t(r) <= im.tableKeys.size()) {
      const std::string_view key = im.key(n, k, keyA);
      // Only hashes are kept, so the text of the record's key is made again by loading that
      // record, and only when a finding needs it.
      if (im.tableKeys[size_t(r) - 1] != keyHash(key))
        out.add(nn(n) + " holds record " + std::to_string(r) + " with key " + shown(key) +
                " but the record's key is " + shown(im.tableKey(uint32_t(r))));
    }
  }
  for (int64_t r = 1; r <= records; ++r)
    if (nodesOf[size_t(r)] == 0) out.add("record " + std::to_string(r) + " has no node");

  // Follows one side's links from the root and gives the record number of the last node. A link
  // outside the file ends the walk like a 0 does. A chain through every node ends within `nodes`
  // rounds, so running out of steps means a cycle and gives -1.
  auto extreme = [&](bool left) {
    int64_t n = 1;
    for (int64_t steps = 0; steps <= nodes; ++steps) {
      int32_t next = left ? node[size_t(n)].left : node[size_t(n)].right;
      if (next <= 0 || next > nodes) return node[size_t(n)].recordNo;
      n = next;
    }
    return int32_t(-1);
  };
  int32_t first = extreme(true), last = extreme(false);
  if (first != h.firstRec)
    out.add("FirstRec is " + std::to_string(h.firstRec) + " but the leftmost node holds record " + std::to_string(first));
  if (last != h.lastRec)
    out.add("LastRec is " + std::to_string(h.lastRec) + " but the rightmost node holds record " + std::to_string(last));
}

// Must choose as makeKey does: Soundex wins when both options are set, and the key is then not
// complemented. Any other order would report good nodes as holding wrong keys.
std::string transform(const std::string& key, bool soundex, bool descending) {
  if (soundex) return Soundex(key);
  if (descending) return Complement(key);
  return key;
}

// The table's side of the check: a hash of every record's key, and the
// key of one record for a finding. The table is left where it was.
class TableKeys {
 public:
  TableKeys(const KeyMaker& keyMaker, bool soundex, bool descending)
      : keyMaker_(keyMaker), soundex_(soundex), descending_(descending) {}

  std::vector<uint64_t> hashes() {
    std::vector<uint64_t> out;
    // Declared before the first load, so the after-move callback does not run for these moves and
    // comes back even when engineLoad throws Abandon.
    Pause pause;
    const uint32_t here = RecNo();
    const uint32_t count = RecCount();
    out.reserve(count);
    for (uint32_t r = 1; r <= count; ++r) {
      // The key maker takes no argument and works on the current record, so the record has to be
      // loaded before each call.
      engineLoad(r);
      out.push_back(keyHash(transform(keyMaker_(), soundex_, descending_)));
    }
    if (here != 0) engineLoad(here);
    return out;
  }
  std::string key(uint32_t r) {
    Pause pause;
    const uint32_t here = RecNo();
    engineLoad(r);
    std::string key = transform(keyMaker_(), soundex_, descending_);
    if (here != 0) engineLoad(here);
    return key;
  }

 private:
  struct Pause {
    // The member initializer runs before the constructor's body, so the old callback is saved
    // before it is cleared.
    MoveCallback saved = GetAfterMove();
    Pause() { SetAfterMove({}); }
    ~Pause() { SetAfterMove(saved); }
  };
  KeyMaker keyMaker_;
  bool soundex_, descending_;
};

void useTable(Image& im, const KeyMaker& keyMaker, bool soundex, bool descending) {
  // The function stored in im.tableKey is used after this one returns, so it shares ownership of
  // the object. A unique_ptr would not do, since std::function needs a callable that can be
  // copied.
  auto table = std::make_shared<TableKeys>(keyMaker, soundex, descending);
  im.tableKeys = table->hashes();
  im.tableKey = [table](uint32_t r) { return table->key(r); };
}

}  // namespace

}  // namespace vx::ind

namespace vx {

using namespace ind;

std::vector<std::string> CheckIndex(int slot) {
  Findings out;
  bool completed = false;
  guarded([&] {
    // Set at the start so that the early returns below, which add their own finding, are not also
    // reported as an abandoned check.
    completed = true;
    IndexControl* ic = slotIndex(slot);
    if (!ic) {
      out.add("no index is open in order " + std::to_string(slot));
      return;
    }
    // What other programs changed is looked at as they left it, and
    // nobody changes it during the check.
    AppendsPaused paused;
    IndexLock lock(*ic, slot, false);
    uint64_t size = 0;
    if (int rc = ic->file.size(&size)) {
      out.add("cannot read " + ic->name + " (error " + std::to_string(rc) + ")");
      return;
    }
    Image im(ic->file, size);
    // The copy in memory is the one to check, because the file's header may lag behind it while
    // headerDirty is set.
    im.header = ic->header;
    uint8_t headerBytes[HeaderInfoSize];
    if (!ic->headerDirty && size >= HeaderInfoSize && im.read(0, headerBytes, HeaderInfoSize)) {
      Header disk = Header::decode(headerBytes);
      if (disk.firstRec != im.header.firstRec || disk.lastRec != im.header.lastRec ||
          disk.entryCount != im.header.entryCount || disk.keyLen != im.header.keyLen)
        out.add("the header on disk differs from the open index's although it is not marked changed");
    }
    // fileRecords includes the header: an index of 5 entries counts 6 records. The product is
    // formed in 64 bits.
    if (int64_t(ic->fileRecords) * ic->nodeSize != int64_t(size))
      out.add("the open index counts " + std::to_string(ic->fileRecords) + " records but the file holds " +
              std::to_string(size / uint64_t(ic->nodeSize)));
    if (TableOpen() && ic->keyMaker) {
      im.haveTable = true;
      im.recCount = RecCount();
      // Loading the records can throw Abandon. The flag is then still false after the guarded
      // call, and the result says that the check was abandoned.
      completed = false;
      useTable(im, ic->keyMaker, ic->soundex, ic->descending);
      completed = true;
    }
    checkImage(im, out);
    // The node cache must always equal the disk.
    if (slot == 1 && area().cache) {
      for (int n = 1; n <= CacheEntries; ++n) {
        const Node& entry = area().cache[size_t(n - 1)];
        // Number 0 marks an entry that holds no node, so there is nothing to compare.
        if (entry.nodeNo == 0) continue;
        uint64_t off = uint64_t(n) * uint64_t(ic->nodeSize);
        uint8_t buf[NodeImageSize], disk[NodeImageSize];
        // The entry is encoded as writeNodeImage does it, so the comparison covers each byte of
        // the node and not just the fields.
        entry.encode(buf, ic->keyLen);
        if (off + uint64_t(ic->nodeSize) > size || !im.read(off, disk, size_t(ic->nodeSize)) ||
            std::memcmp(buf, disk, size_t(ic->nodeSize)) != 0)
          out.add("cache entry " + std::to_string(n) + " differs from node " + std::to_string(n) + " on disk");
      }
    }
  });
  if (!completed) out.add("check abandoned: " + ErrorMessage());
  return out.take();
}

// Checks an index by file name, opened for reading only. Without a key maker the keys are still
// checked for order among themselves, but not against the table. Of the options, only soundex and
// descending are used.
std::vector<std::string> CheckIndexFile(const std::string& fileName, KeyMaker keyMaker, IndexFileOptions options) {
  Findings out;
  bool completed = false;
  guarded([&] {
    completed = true;
    std::string name = completeName(std::string(TrimRight(fileName)));
    RawFile file;
    uint64_t size = 0;
    if (file.openForReading(name) || file.size(&size)) {
      out.add("cannot read " + name);
      return;
    }
    file.enableReadCache(CheckCacheBlocks, size_t(size), 0);
    Image im(file, size);
    uint8_t headerBytes[HeaderInfoSize];
    // If this read fails the header keeps its defaults, which does no harm: checkImage tests the
    // size and reads the header itself before it uses any field.
    if (size >= HeaderInfoSize && im.read(0, headerBytes, HeaderInfoSize)) im.header = Header::decode(headerBytes);
    if (TableOpen()) {
      im.haveTable = true;
      im.recCount = RecCount();
      completed = false;
      if (keyMaker) useTable(im, keyMaker, options.soundex, options.descending);
      completed = true;
    }
    // checkImage can also throw Abandon, since a finding about a wrong key loads the record to
    // show its key.
    completed = false;
    checkImage(im, out);
    completed = true;
  });
  if (!completed) out.add("check abandoned: " + ErrorMessage());
  return out.take();
}

}  // namespace vx
