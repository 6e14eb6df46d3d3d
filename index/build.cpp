// Building an index from its table: every record's key is made and
// stored as a sort item, the items are sorted in page buffers planned from
// the memory budget (spilling to the work file when they do not fit), and
// the tree is written in one pass, balanced except where runs of equal
// keys force the split point left.
//
// Sort item (K + 7 bytes):
//   off  size  field
//     0     4  record number, little-endian
//     4     1  K + 2, the length of the string that follows
//     5     K  the transformed key
//   5+K     2  low 16 bits of the record number, high byte first
// Items compare on bytes 5 .. K+6, so equal keys sort by record number
// (modulo 65,536).
//
// Work file "843~~567.$$$" in the working directory: 128-byte blocks,
// page n in the U blocks from block n * U. It exists only while a build
// that spilled runs, and is deleted whatever the outcome.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "index/engine.h"
#include "platform/core/locks.h"
#include "index/keys.h"
#include "platform/core/activity.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/table.h"

namespace vx::ind {

namespace {

constexpr const char* WorkFileName = "843~~567.$$$";
constexpr size_t BlockSize = 128;
constexpr size_t MaxPageBytes = 65520;
constexpr size_t PlanReserve = 2000;
constexpr size_t BytesPerBuffer = 65536;
constexpr size_t MinBuffers = 3;
constexpr int ItemRecordBytes = 4;
constexpr int ItemKeyOffset = 5;
constexpr int ItemSerialBytes = 2;
constexpr size_t SortStackRanges = 64;  // smaller part first: log2(N) ranges at most

struct SortPlan {
  size_t itemSize = 0;      // S
  size_t buffers = 0;       // B
  size_t blocksPerPage = 0; // U
  size_t itemsPerPage = 0;  // P
};

SortPlan planSort(int keyLen, size_t avail) {
  SortPlan p;
  p.itemSize = size_t(keyLen) + ItemKeyOffset + ItemSerialBytes;
  size_t reserve = 2 * p.itemSize + PlanReserve;
  size_t freeBytes = avail > reserve ? avail - reserve : 0;
  p.buffers = std::max(freeBytes / BytesPerBuffer + 1, MinBuffers);
  size_t u = freeBytes / BlockSize / p.buffers;
  if (u > 20) u -= u % 4;
  while (u * BlockSize > MaxPageBytes) u -= 4;
  p.blocksPerPage = u;
  p.itemsPerPage = u * BlockSize / p.itemSize;
  return p;
}

// Division by the items per page, which the sort does for every item it
// touches, as a multiplication: exact for every item number below 2^32
// since a page holds fewer than 2^16 items.
class PageDivider {
 public:
  explicit PageDivider(uint64_t divisor)
      : divisor_(divisor), magic_(divisor ? (uint64_t(1) << Shift) / divisor + 1 : 0) {}
  uint64_t quotient(uint64_t n) const {
    uint64_t q = uint64_t((unsigned __int128)n * magic_ >> Shift);
    return q * divisor_ > n ? q - 1 : q;  // never taken for n < 2^32; kept for larger tables
  }
  uint64_t divisor() const { return divisor_; }

 private:
  static constexpr int Shift = 48;
  uint64_t divisor_;
  uint64_t magic_;
};

// A failure reported with error display on ends the program without
// unwinding the build, so the work files (the sort's, the new index file)
// are also removed at exit. The paths are kept in plain arrays that
// outlive every destructor.
class WorkFileAtExit {
 public:
  enum Slot { Sort, NewIndex, Slots };
  static void created(Slot slot, const std::string& path) {
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(removePending);
    }
    size_t n = std::min(path.size(), sizeof pending_[slot] - 1);
    std::memcpy(pending_[slot], path.data(), n);
    pending_[slot][n] = '\0';
  }
  static void removed(Slot slot) { pending_[slot][0] = '\0'; }

 private:
  static void removePending() {
    for (auto& p : pending_) {
      if (p[0]) RemoveFile(p);
      p[0] = '\0';
    }
  }
  static inline char pending_[Slots][4096] = {};
};

// The new index file of a build: written under its own name beside the
// index and put in place of the old file only when complete, so that a
// build that fails or is stopped leaves the index it replaces as it was.
// Removed when the build does not finish.
class NewIndexFile {
 public:
  explicit NewIndexFile(const std::string& indexName) : path_(NewIndexFileName(indexName)) {}
  ~NewIndexFile() {
    if (!created_) return;
    file.close();
    RemoveFile(path_);
    WorkFileAtExit::removed(WorkFileAtExit::NewIndex);
  }
  NewIndexFile(const NewIndexFile&) = delete;
  NewIndexFile& operator=(const NewIndexFile&) = delete;

  int create() {
    int rc = file.create(path_);
    if (rc == 0) {
      created_ = true;
      WorkFileAtExit::created(WorkFileAtExit::NewIndex, ExpandName(path_));
    }
    return rc;
  }
  // Flushed, closed, and put in place of the index; the error code of the
  // first step that failed. The flush comes whatever the write-through
  // setting: a rename that reached the disk before the file's bytes would
  // leave a power cut an index of the right size holding nothing.
  int putInPlace(const std::string& indexName) {
    if (int rc = file.flush()) return rc;
    if (int rc = file.close()) return rc;
    // The new index keeps the old one's mode.
    if (int rc = PutInPlace(path_, indexName)) return rc;
    created_ = false;
    WorkFileAtExit::removed(WorkFileAtExit::NewIndex);
    return 0;
  }

  RawFile file;

 private:
  std::string path_;
  bool created_ = false;
};

// The items of one build, in pages, some in buffers and the rest in the
// work file.
class ItemPages {
 public:
  ItemPages(const SortPlan& plan, int64_t count, const std::string& indexName)
      : plan_(plan), divider_(plan.itemsPerPage), count_(count) {
    pageBytes_ = plan.blocksPerPage * BlockSize;
    pages_ = size_t((count + int64_t(plan.itemsPerPage) - 1) / int64_t(plan.itemsPerPage));
    // Only the buffers the items can fill are taken; the file is the same.
    size_t wanted = std::min(plan.buffers, pages_);
    spare_.resize(2 * plan.itemSize);
    memory_ = MemReservation(wanted * pageBytes_ + spare_.size());
    if (!memory_.ok()) fail(Err::NoMemory, "Insufficient memory to sort keys: " + indexName);
    buffers_.resize(wanted);
    // A build that fits is written into every byte it reads; the pages of
    // one that spills go to the work file whole, so they start zeroed.
    pagesMemory_ = LargeBlock(wanted * pageBytes_);
    if (!pagesMemory_.ok()) fail(Err::NoMemory, "Insufficient memory to sort keys: " + indexName);
    if (pages_ > plan.buffers) std::memset(pagesMemory_.data(), 0, wanted * pageBytes_);
    for (size_t i = 0; i < wanted; ++i) buffers_[i].data = pagesMemory_.data() + i * pageBytes_;
    bufferOfPage_.assign(pages_, -1);
    pageData_.assign(pages_, nullptr);
  }
  ItemPages(const ItemPages&) = delete;
  ItemPages& operator=(const ItemPages&) = delete;
  ~ItemPages() {
    if (work_.isOpen()) {
      work_.close();
      RemoveFile(WorkFileName);
      WorkFileAtExit::removed(WorkFileAtExit::Sort);
    }
  }

  bool spilled() const { return work_.isOpen(); }
  int64_t count() const { return count_; }
  size_t itemSize() const { return plan_.itemSize; }
  uint8_t* pivot() { return spare_.data(); }

  // Items arrive in order 0, 1, 2, ...: the page and the place in it
  // are counted on, not divided out for every item.
  void append(int64_t i, const uint8_t* item) {
    if (i == 0) appendPage_ = appendPos_ = 0;
    const size_t page = appendPage_, pos = appendPos_;
    if (++appendPos_ == plan_.itemsPerPage) ++appendPage_, appendPos_ = 0;
    const size_t b = plan_.buffers;
    if (pos == 0) {
      if (page < b) {
        assign(page, page);
      } else if (page == b) {
        createWorkFile();
        for (size_t n = 0; n + 1 < b; ++n) writePage(n);
        rollLastBuffer(page);
      } else {
        rollLastBuffer(page);
      }
    }
    std::memcpy(buffers_[size_t(bufferOfPage_[page])].data + pos * plan_.itemSize, item, plan_.itemSize);
  }

  void generationDone() {
    for (Buffer& buf : buffers_) buf.modified = true;
  }
  // Once the items have been copied out in order (in memory only): their
  // pages are not read again and go back to the system and the budget.
  void release() {
    if (spilled()) return;
    for (Buffer& buf : buffers_) buf.data = nullptr;
    std::fill(pageData_.begin(), pageData_.end(), nullptr);
    pagesMemory_.release();
    memory_ = MemReservation();
  }

  // Item i, its page brought into a buffer without giving up page `keep`.
  uint8_t* at(int64_t i, int64_t keep = -1) {
    uint64_t page = divider_.quotient(uint64_t(i));
    uint64_t pos = uint64_t(i) - page * divider_.divisor();
    uint8_t* base = pageData_[page];
    if (!base) base = buffers_[size_t(bringIn(size_t(page), keep))].data;
    return base + pos * plan_.itemSize;
  }
  int64_t pageOf(int64_t i) const { return int64_t(divider_.quotient(uint64_t(i))); }
  void touched(int64_t i) { buffers_[size_t(bufferOfPage_[size_t(pageOf(i))])].modified = true; }
  // The buffer of each page (null for a page in the work file only).
  const std::vector<uint8_t*>& pageData() const { return pageData_; }
  const PageDivider& divider() const { return divider_; }

 private:
  struct Buffer {
    uint8_t* data = nullptr;  // in pagesMemory_
    int64_t page = -1;
    bool modified = false;
  };

  void assign(size_t buffer, size_t page) {
    Buffer& buf = buffers_[buffer];
    if (buf.page >= 0) {
      bufferOfPage_[size_t(buf.page)] = -1;
      pageData_[size_t(buf.page)] = nullptr;
    }
    buf.page = int64_t(page);
    bufferOfPage_[page] = int32_t(buffer);
    pageData_[page] = buf.data;
  }

  void rollLastBuffer(size_t page) {
    size_t last = buffers_.size() - 1;
    writePage(last);
    assign(last, page);
  }

  void createWorkFile() {
    if (int rc = work_.create(WorkFileName)) fail(rc, "Failure sorting keys: " + std::string(WorkFileName) + " (" + LastFileFailure().reason + ") [Index_On]");
    WorkFileAtExit::created(WorkFileAtExit::Sort, ExpandName(WorkFileName));
  }

  void writePage(size_t buffer) {
    Buffer& buf = buffers_[buffer];
    uint64_t offset = uint64_t(buf.page) * plan_.blocksPerPage * BlockSize;
    if (int rc = work_.writeAt(offset, buf.data, pageBytes_))
      fail(rc, "Write error - disk full: " + std::string(WorkFileName) + " (" + LastFileFailure().reason + ") [Index_On]");
    buf.modified = false;
  }

  int32_t bringIn(size_t page, int64_t keep) {
    size_t victim = 0;
    while (victim < buffers_.size() && buffers_[victim].page == keep) ++victim;
    Buffer& buf = buffers_[victim];
    if (buf.modified) writePage(victim);
    assign(victim, page);
    size_t got = 0;
    int rc = work_.readAt(uint64_t(page) * plan_.blocksPerPage * BlockSize, buf.data, pageBytes_, &got);
    if (rc) fail(rc, "Error reading sort page. [Index_On]");
    if (got < pageBytes_) fail(Err::UnexpectedEof, "Error reading sort page. [Index_On]");
    buf.modified = false;
    return int32_t(victim);
  }

  SortPlan plan_;
  PageDivider divider_;
  int64_t count_;
  size_t appendPage_ = 0, appendPos_ = 0;  // where item i of append goes
  size_t pageBytes_ = 0;
  size_t pages_ = 0;
  std::vector<Buffer> buffers_;
  std::vector<int32_t> bufferOfPage_;
  std::vector<uint8_t*> pageData_;  // the buffer holding each page, or null
  std::vector<uint8_t> spare_;
  MemReservation memory_;
  LargeBlock pagesMemory_;
  RawFile work_;
};

uint64_t bigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

// Byte order of the keys with their record-number characters; eight
// bytes at a time decide most comparisons in a step or two.
int compareItems(const uint8_t* a, const uint8_t* b, size_t len) {
  a += ItemKeyOffset;
  b += ItemKeyOffset;
  while (len >= 8) {
    uint64_t x = bigEndian64(a), y = bigEndian64(b);
    if (x != y) return x < y ? -1 : 1;
    a += 8;
    b += 8;
    len -= 8;
  }
  return len ? std::memcmp(a, b, len) : 0;
}

// The items of a build that did not spill: every page is in its buffer,
// so an item is found without the paging of ItemPages::at.
class ItemsInMemory {
 public:
  explicit ItemsInMemory(ItemPages& items)
      : items_(items), pages_(items.pageData().data()), divider_(items.divider()), size_(items.itemSize()) {}
  uint8_t* at(int64_t i, int64_t = -1) const {
    uint64_t page = divider_.quotient(uint64_t(i));
    return pages_[page] + (uint64_t(i) - page * divider_.divisor()) * size_;
  }
  int64_t pageOf(int64_t) const { return 0; }
  void touched(int64_t) const {}
  int64_t count() const { return items_.count(); }
  size_t itemSize() const { return size_; }
  uint8_t* pivot() { return items_.pivot(); }

 private:
  ItemPages& items_;
  uint8_t* const* pages_;
  PageDivider divider_;
  size_t size_;
};

// Quicksort over the items in place. Equal items (the same key and the
// same record number modulo 65,536) end in the order this partitioning
// leaves them, so every build sorts with this one procedure.
template <class Items>
void quickSort(Items& items, int keyLen) {
  const size_t len = size_t(keyLen) + ItemSerialBytes;
  const size_t size = items.itemSize();
  uint8_t* pivot = items.pivot();
  uint8_t* swap = items.pivot() + size;
  struct Range {
    int64_t lo, hi;
  };
  Range stack[SortStackRanges];
  size_t depth = 0;
  stack[depth++] = {0, items.count() - 1};
  while (depth > 0) {
    Range r = stack[--depth];
    int64_t lo = r.lo, hi = r.hi;
    while (lo < hi) {
      int64_t i = lo, j = hi;
      std::memcpy(pivot, items.at((lo + hi) / 2), size);
      do {
        ActivityTick();
        const int64_t pageJ = items.pageOf(j);
        while (compareItems(items.at(i, pageJ), pivot, len) < 0) ++i;
        const int64_t pageI = items.pageOf(i);
        while (compareItems(pivot, items.at(j, pageI), len) < 0) --j;
        if (i <= j) {
          if (i != j) {
            uint8_t* a = items.at(i, items.pageOf(j));
            uint8_t* b = items.at(j, items.pageOf(i));
            std::memcpy(swap, a, size);
            std::memcpy(a, b, size);
            std::memcpy(b, swap, size);
            items.touched(i);
            items.touched(j);
          }
          ++i;
          --j;
        }
      } while (i <= j);
      if (j - lo < hi - i) {
        if (i < hi) stack[depth++] = {i, hi};
        hi = j;
      } else {
        if (lo < j) stack[depth++] = {lo, j};
        lo = i;
      }
    }
  }
}

// The fast order of a build whose items all fit in memory: a permutation
// of the items, each entry holding the first 20 compared bytes as
// big-endian words, spread into buckets by the first byte and the buckets
// sorted on several threads. When no two items compare equal (the key
// makers' record numbers see to that) every sort gives the one sequence
// the quicksort gives, so the file is the same byte for byte; with equal
// items the build takes the quicksort, whose order among equals the files
// have always had.
struct SortEntry {
  uint64_t hi, lo;
  uint32_t last;  // compared bytes 16 to 19
  uint32_t item;
};

constexpr size_t EntryPrefixBytes = 20;
constexpr size_t ByteBuckets = 256;
std::atomic<unsigned> sortThreadSetting{0};

unsigned sortThreads() {
  unsigned n = sortThreadSetting.load();
  if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
  return std::min(n, 64u);
}

// work(begin, end) over [0, n) in as many slices as there are sort
// threads (fewer for small n), the first slice on the calling thread.
template <class Work>
void inSlices(size_t n, Work work) {
  constexpr size_t MinPerThread = 4096;  // below this a thread costs more than it saves
  const size_t threads = std::max<size_t>(1, std::min<size_t>(sortThreads(), n / MinPerThread));
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back([&, t] { work(n * t / threads, n * (t + 1) / threads); });
  work(0, n / threads);
  for (std::thread& t : helpers) t.join();
}

class FastOrder {
 public:
  FastOrder(ItemsInMemory& items, int keyLen)
      : items_(items), len_(size_t(keyLen) + ItemSerialBytes),
        tail_(len_ > EntryPrefixBytes ? len_ - EntryPrefixBytes : 0) {}

  // False when memory is short or two items compare equal: the caller
  // sorts the items themselves then.
  bool sort() {
    const size_t n = size_t(items_.count());
    memory_ = MemReservation(n * sizeof(SortEntry));
    if (!memory_.ok()) return false;
    entriesBlock_ = LargeBlock(n * sizeof(SortEntry));  // left unfilled: every entry is written next
    if (!entriesBlock_.ok()) return false;
    entries_ = reinterpret_cast<SortEntry*>(entriesBlock_.data());
    count_ = n;
    for (size_t i = 0; i < n; ++i) entries_[i] = entryFor(uint32_t(i));
    ActivityTick();
    std::vector<size_t> bounds = spreadByFirstByte();
    ActivityTick();
    sortBuckets(bounds);
    ActivityTick();
    for (size_t i = 1; i < n; ++i)
      if (compare(entries_[i - 1], entries_[i]) == 0) return false;
    return true;
  }
  // The items copied out in sorted order, so that the tree build reads
  // neighbours from neighbouring bytes; the reads ahead are announced, as
  // each lands far from the last. Without the memory for the copy the
  // items are read through the permutation.
  void gatherInOrder() {
    if (sorted_.ok() || !entries_) return;
    const size_t n = count_, size = items_.itemSize();
    MemReservation memory(n * size);
    if (!memory.ok()) return;
    sorted_ = LargeBlock(n * size);
    if (!sorted_.ok()) return;
    inSlices(n, [&](size_t begin, size_t end) {
      constexpr size_t Ahead = 16;
      for (size_t i = begin; i < end; ++i) {
        if (i + Ahead < end) __builtin_prefetch(items_.at(entries_[i + Ahead].item));
        std::memcpy(sorted_.data() + i * size, items_.at(entries_[i].item), size);
      }
    });
    entriesBlock_.release();
    entries_ = nullptr;
    memory_ = std::move(memory);
  }
  bool gathered() const { return sorted_.ok(); }
  const uint8_t* at(int64_t i) const {
    if (!sorted_.ok()) return items_.at(int64_t(entries_[size_t(i)].item));
    return sorted_.data() + size_t(i) * items_.itemSize();
  }

 private:
  SortEntry entryFor(uint32_t i) const {
    uint8_t prefix[EntryPrefixBytes + 4] = {};
    std::memcpy(prefix, items_.at(i) + ItemKeyOffset, std::min(len_, EntryPrefixBytes));
    SortEntry e;
    e.hi = bigEndian64(prefix);
    e.lo = bigEndian64(prefix + 8);
    e.last = uint32_t(bigEndian64(prefix + 16) >> 32);
    e.item = i;
    return e;
  }
  int compare(const SortEntry& a, const SortEntry& b) const {
    if (a.hi != b.hi) return a.hi < b.hi ? -1 : 1;
    if (a.lo != b.lo) return a.lo < b.lo ? -1 : 1;
    if (a.last != b.last) return a.last < b.last ? -1 : 1;
    if (tail_ == 0) return 0;
    return std::memcmp(items_.at(a.item) + ItemKeyOffset + EntryPrefixBytes,
                       items_.at(b.item) + ItemKeyOffset + EntryPrefixBytes, tail_);
  }
  static size_t firstByte(const SortEntry& e) { return size_t(e.hi >> 56); }

  // The entries moved in place into the buckets of their first byte;
  // returns the 257 bucket bounds.
  std::vector<size_t> spreadByFirstByte() {
    std::vector<size_t> bounds(ByteBuckets + 1, 0);
    for (size_t i = 0; i < count_; ++i) ++bounds[firstByte(entries_[i]) + 1];
    for (size_t b = 1; b <= ByteBuckets; ++b) bounds[b] += bounds[b - 1];
    std::vector<size_t> next(bounds.begin(), bounds.end() - 1);
    for (size_t b = 0; b < ByteBuckets; ++b) {
      while (next[b] < bounds[b + 1]) {
        SortEntry e = entries_[next[b]];
        size_t home = firstByte(e);
        if (home == b) {
          ++next[b];
          continue;
        }
        // Follow the cycle: put e where it belongs, carry on with the entry found there.
        while (home != b) {
          std::swap(e, entries_[next[home]++]);
          home = firstByte(e);
        }
        entries_[next[b]++] = e;
      }
    }
    return bounds;
  }

  void sortBuckets(const std::vector<size_t>& bounds) {
    std::vector<size_t> order;
    for (size_t b = 0; b < ByteBuckets; ++b)
      if (bounds[b + 1] - bounds[b] > 1) order.push_back(b);
    // The largest buckets first, so that no thread is left with a big one at the end.
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
      return bounds[x + 1] - bounds[x] > bounds[y + 1] - bounds[y];
    });
    std::atomic<size_t> taken{0};
    auto work = [&] {
      auto less = [this](const SortEntry& a, const SortEntry& b) { return compare(a, b) < 0; };
      for (size_t k; (k = taken.fetch_add(1)) < order.size();) {
        size_t b = order[k];
        std::sort(entries_ + bounds[b], entries_ + bounds[b + 1], less);
      }
    };
    const size_t minPerThread = 4096;  // below this a thread costs more than it saves
    unsigned threads = unsigned(std::min<size_t>(sortThreads(), std::max<size_t>(1, count_ / minPerThread)));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
  }

  ItemsInMemory& items_;
  size_t len_;
  size_t tail_;
  LargeBlock entriesBlock_;
  SortEntry* entries_ = nullptr;  // in entriesBlock_
  size_t count_ = 0;
  LargeBlock sorted_;
  MemReservation memory_;
};

// The items in sorted order for the tree build: through the fast order's
// permutation, or the items themselves after the quicksort.
class SortedItems {
 public:
  SortedItems(ItemPages& items, int keyLen) : items_(items), inMemory_(items) {
    if (items.count() < 2) return;
    if (!items.spilled()) {
      fast_ = std::make_unique<FastOrder>(inMemory_, keyLen);
      if (fast_->sort()) {
        fast_->gatherInOrder();
        if (fast_->gathered()) items.release();
        return;
      }
      fast_.reset();
      quickSort(inMemory_, keyLen);
      return;
    }
    quickSort(items, keyLen);
  }
  const uint8_t* at(int64_t i) { return fast_ ? fast_->at(i) : items_.at(i); }
  int64_t count() const { return items_.count(); }
  size_t itemSize() const { return items_.itemSize(); }
  // With every item in memory an item is read without paging, so several
  // threads may read at once.
  bool inMemory() const { return !items_.spilled(); }
  const uint8_t* inMemoryAt(int64_t i) const { return fast_ ? fast_->at(i) : inMemory_.at(i); }

 private:
  ItemPages& items_;
  ItemsInMemory inMemory_;
  std::unique_ptr<FastOrder> fast_;
};

// Collects the nodes, which the tree build writes in an order far from
// their numbers, in chunks of consecutive records held in memory and
// written out whole when a chunk is needed for other nodes, so the file is
// written in few large writes with little memory. A chunk that was written
// out once is not held again: its late nodes go to the file one by one,
// so no write ever covers a node with the zeros of a chunk's gap. Every
// node is written exactly once; the bytes are those of node-by-node
// writes.
class NodeSink {
 public:
  NodeSink(RawFile& file, int keyLen, int64_t nodes, const std::string& name)
      : file_(file), keyLen_(keyLen), nodeSize_(size_t(keyLen) + NodeOverhead), nodes_(nodes), name_(name) {
    perChunk_ = std::max<size_t>(1, ChunkBytes / nodeSize_);
    size_t chunks = size_t((nodes + int64_t(perChunk_) - 1) / int64_t(perChunk_));
    size_t slots = std::min(MaxChunkSlots, chunks);
    while (slots > 0) {
      memory_ = MemReservation(slots * perChunk_ * nodeSize_);
      if (memory_.ok()) break;
      slots /= 2;
    }
    slots_.resize(slots);
    for (Slot& s : slots_) s.bytes.resize(perChunk_ * nodeSize_);
    state_.assign(chunks, NotSeen);
    slotOfChunk_.assign(chunks, 0);
#ifdef VX_STATE_CHECKS
    put_.assign(size_t(nodes), false);
#endif
  }
  // Pre: node numbers 1..nodes, each put exactly once.
  void put(const Node& node) {
    VX_EXPECT(node.nodeNo >= 1 && node.nodeNo <= nodes_);
    size_t index = size_t(node.nodeNo - 1);
#ifdef VX_STATE_CHECKS
    VX_EXPECT(!put_[index]);
    put_[index] = true;
#endif
    size_t chunk = index / perChunk_;
    uint8_t* out = slots_.empty() ? nullptr : slotFor(chunk);
    if (!out) {
      uint8_t buf[NodeImageSize];
      node.encode(buf, keyLen_);
      write(uint64_t(node.nodeNo) * nodeSize_, buf, nodeSize_);
      return;
    }
    node.encode(out + (index % perChunk_) * nodeSize_, keyLen_);
  }
  void finish() {
#ifdef VX_STATE_CHECKS
    VX_EXPECT(std::find(put_.begin(), put_.end(), false) == put_.end());
#endif
    for (Slot& s : slots_)
      if (s.chunk >= 0) flush(s);
  }

 private:
  static constexpr size_t ChunkBytes = 65536;
  static constexpr size_t MaxChunkSlots = 64;
  static_assert(MaxChunkSlots <= 256, "slot numbers are kept in bytes");
  enum : uint8_t { NotSeen, Held, Written };
  struct Slot {
    int64_t chunk = -1;
    uint64_t lastUse = 0;
    std::vector<uint8_t> bytes;
  };

  // The chunk's bytes in a slot, or nullptr when it was written out before.
  uint8_t* slotFor(size_t chunk) {
    if (state_[chunk] == Written) return nullptr;
    ++clock_;
    if (state_[chunk] == Held) {
      Slot& s = slots_[slotOfChunk_[chunk]];
      s.lastUse = clock_;
      return s.bytes.data();
    }
    Slot* victim = &slots_[0];
    for (Slot& s : slots_) {
      if (s.chunk < 0) {
        victim = &s;
        break;
      }
      if (s.lastUse < victim->lastUse) victim = &s;
    }
    if (victim->chunk >= 0) flush(*victim);
    victim->chunk = int64_t(chunk);
    victim->lastUse = clock_;
    slotOfChunk_[chunk] = uint8_t(victim - slots_.data());
    std::fill(victim->bytes.begin(), victim->bytes.end(), 0);
    state_[chunk] = Held;
    return victim->bytes.data();
  }
  void flush(Slot& s) {
    size_t first = size_t(s.chunk) * perChunk_;
    size_t count = std::min<size_t>(perChunk_, size_t(nodes_) - first);
    write(uint64_t(first + 1) * nodeSize_, s.bytes.data(), count * nodeSize_);
    state_[size_t(s.chunk)] = Written;
    s.chunk = -1;
  }
  void write(uint64_t offset, const uint8_t* p, size_t n) {
    if (int rc = file_.writeAt(offset, p, n)) fail(rc, "Error writing index file: " + name_ + " (" + LastFileFailure().reason + ") [Index_On]");
  }

  RawFile& file_;
  int keyLen_;
  size_t nodeSize_;
  int64_t nodes_;
  std::string name_;
  size_t perChunk_ = 1;
  std::vector<Slot> slots_;
  std::vector<uint8_t> state_;
  std::vector<uint8_t> slotOfChunk_;  // the slot of each Held chunk
  uint64_t clock_ = 0;
  MemReservation memory_;
#ifdef VX_STATE_CHECKS
  std::vector<bool> put_;  // by node number - 1
#endif
};

bool sameKey(const uint8_t* a, const uint8_t* b, int keyLen) {
  return std::memcmp(a + ItemKeyOffset, b + ItemKeyOffset, size_t(keyLen)) == 0;
}

// The first item of [lo, mid] with mid's key: equal keys are contiguous
// after the sort, so a binary search finds the same item as stepping back
// one by one, without the quadratic cost on long runs.
template <class Items>
int64_t firstOfRun(Items& items, int64_t lo, int64_t mid, int keyLen) {
  const uint8_t* p = items.at(mid);
  std::vector<uint8_t> key(p, p + items.itemSize());
  int64_t a = lo, b = mid;  // the answer lies in [a, b]
  while (a < b) {
    int64_t m = a + (b - a) / 2;
    if (sameKey(items.at(m), key.data(), keyLen))
      b = m;
    else
      a = m + 1;
  }
  return a;
}

// Items are numbered 1..N here, in sorted order. The nodes are numbered as
// a recursive BuildTree(lo, hi, node, parent) numbers them: the root is
// node 1 and both children of a node get consecutive numbers before its
// left subtree is numbered. An explicit stack stands for the recursion so
// that long chains of equal keys cannot exhaust the process stack.
template <class Items>
void buildTree(Items& items, int keyLen, NodeSink& sink, const std::string& name) {
  struct Frame {
    int64_t lo, hi;
    int32_t node, parent;
  };
  std::vector<Frame> stack;
  MemReservation stackMemory;
  auto push = [&](Frame f) {
    if (stack.size() == stack.capacity()) {
      size_t more = std::max<size_t>(64, stack.capacity());
      MemReservation grown((stack.capacity() + more) * sizeof(Frame));
      if (!grown.ok()) fail(Err::NoMemory, "Stack too small to build index " + name + ". [Index_On]");
      stack.reserve(stack.capacity() + more);
      stackMemory = std::move(grown);
    }
    stack.push_back(f);
  };
  auto item = [&](int64_t k) -> const uint8_t* {
    if (k < 1) fail(Err::Internal, "Sequence Number less than 0 [MakeIndex/IndexOn]");
    if (k > items.count()) fail(Err::Internal, "Sequence Number greater than Max [MakeIndex/IndexOn]");
    return items.at(k - 1);
  };

  std::vector<uint8_t> current(items.itemSize());
  int32_t counter = 1;
  push({1, items.count(), 1, 0});
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    if (f.lo > f.hi) continue;
    int64_t mid = (f.lo + f.hi) / 2;
    std::memcpy(current.data(), item(mid), current.size());
    if (mid > f.lo && sameKey(item(mid - 1), current.data(), keyLen)) {
      mid = firstOfRun(items, f.lo - 1, mid - 1, keyLen) + 1;
      std::memcpy(current.data(), item(mid), current.size());
    }
    // Pre: the items arrive sorted. Every pair of neighbours is checked
    // in the first frame that holds both.
    VX_EXPECT(mid == f.lo || compareItems(item(mid - 1), current.data(), size_t(keyLen) + ItemSerialBytes) <= 0);
    VX_EXPECT(mid == f.hi || compareItems(current.data(), item(mid + 1), size_t(keyLen) + ItemSerialBytes) <= 0);
    int32_t left = mid - 1 < f.lo ? 0 : ++counter;
    int32_t right = mid + 1 > f.hi ? 0 : ++counter;
    const uint8_t* it = current.data();
    Node node;
    node.recordNo = getInt32(it);
    node.nodeNo = f.node;
    node.right = right;
    node.left = left;
    node.parent = f.parent;
    node.setKey({reinterpret_cast<const char*>(it + ItemKeyOffset), size_t(keyLen)});
    sink.put(node);
    ActivityTick();
    if (right) push({mid + 1, f.hi, right, f.node});
    if (left) push({f.lo, mid - 1, left, f.node});
  }
  sink.finish();
}

// The tree of a build whose keys all differ, straight into an image of
// the file's nodes on several threads, then written in one piece. With
// each key greater than the one before, no run of equal keys moves a
// split: every range's node is its middle item, so the numbering of
// buildTree is fixed by the count alone. There a range of m items is
// numbered with m - 1 consecutive numbers for the nodes below its own,
// right after those handed out before it; each range's numbers are known
// before it is visited, and ranges are built apart. The nodes are those
// buildTree writes, byte for byte. False, with nothing written, when two
// neighbours are not in strictly increasing key order or memory is short:
// buildTree builds the file then.
template <class Items>
bool writeTreeImage(const Items& items, int keyLen, RawFile& out, const std::string& name) {
  const int64_t n = items.count();
  const size_t nodeSize = size_t(keyLen) + NodeOverhead;
  if (!items.inMemory() || n < 2) return false;
  auto key = [&](int64_t i) { return items.inMemoryAt(i) + ItemKeyOffset; };
  std::atomic<bool> increasing{true};
  inSlices(size_t(n - 1), [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end && increasing.load(std::memory_order_relaxed); ++i)
      if (std::memcmp(key(int64_t(i)), key(int64_t(i) + 1), size_t(keyLen)) >= 0) increasing = false;
  });
  if (!increasing) return false;
  MemReservation memory(size_t(n) * nodeSize);
  if (!memory.ok()) return false;
  LargeBlock image(size_t(n) * nodeSize);  // every byte is a node's
  if (!image.ok()) return false;

  // Items lo..hi (1-based), their node numbered `node` under `parent`;
  // `counter` is the last number handed out before the range's children.
  struct Range {
    int64_t lo, hi;
    int32_t node, parent, counter;
  };
  // Puts the range's node into the image; its two parts (either may be
  // empty) into below.
  auto place = [&](const Range& r, Node& node, Range below[2]) {
    const int64_t mid = (r.lo + r.hi) / 2;
    int32_t counter = r.counter;
    const int32_t left = mid - 1 < r.lo ? 0 : ++counter;
    const int32_t right = mid + 1 > r.hi ? 0 : ++counter;
    const uint8_t* item = items.inMemoryAt(mid - 1);
    node.recordNo = getInt32(item);
    node.nodeNo = r.node;
    node.right = right;
    node.left = left;
    node.parent = r.parent;
    node.setKey({reinterpret_cast<const char*>(item + ItemKeyOffset), size_t(keyLen)});
    node.encode(image.data() + size_t(r.node - 1) * nodeSize, keyLen);
    below[0] = {r.lo, mid - 1, left, r.node, counter};
    below[1] = {mid + 1, r.hi, right, r.node, counter + (left ? int32_t(mid - r.lo - 1) : 0)};
  };
  // The top of the tree on this thread, until there are ranges enough to
  // share out.
  std::vector<Range> ranges{{1, n, 1, 0, 1}};
  const size_t wanted = size_t(sortThreads()) * 8;
  Node node;
  for (size_t i = 0; ranges.size() - i < wanted && i < ranges.size(); ++i) {
    Range below[2];
    place(ranges[i], node, below);
    for (const Range& b : below)
      if (b.lo <= b.hi) ranges.push_back(b);
    ranges[i].lo = 1, ranges[i].hi = 0;  // placed
  }
  // The nodes below a range that is shared out are numbered one after
  // another (from its counter on): each such run goes to the file as soon
  // as its range is done, while the other ranges are still being encoded.
  // What is left (the top of the tree, the ranges' own nodes) goes last.
  struct Run {
    int64_t first, last;  // node numbers
  };
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  std::vector<Run> doneRuns;
  size_t finished = 0;
  std::atomic<size_t> taken{0};
  auto work = [&] {
    Node mine;
    std::vector<Range> stack;
    for (size_t k; (k = taken.fetch_add(1)) < ranges.size();) {
      const Range top = ranges[k];
      if (top.lo <= top.hi) stack.push_back(top);
      while (!stack.empty()) {
        const Range r = stack.back();
        stack.pop_back();
        Range below[2];
        place(r, mine, below);
        if (below[1].lo <= below[1].hi) stack.push_back(below[1]);
        if (below[0].lo <= below[0].hi) stack.push_back(below[0]);
      }
      const std::lock_guard<std::mutex> lock(doneMutex);
      if (top.hi > top.lo) doneRuns.push_back({int64_t(top.counter) + 1, int64_t(top.counter) + (top.hi - top.lo)});
      ++finished;
      doneSignal.notify_one();
    }
  };
  constexpr int64_t MinPerThread = 4096;
  const size_t workers = size_t(std::max<int64_t>(1, std::min<int64_t>(sortThreads(), n / MinPerThread)));
  std::vector<std::thread> helpers;
  for (size_t t = 0; t < workers; ++t) helpers.emplace_back(work);

  int rc = 0;
  auto writeNodes = [&](int64_t first, int64_t last) {
    if (rc == 0 && first <= last)
      rc = out.writeAt(uint64_t(first) * nodeSize, image.data() + size_t(first - 1) * nodeSize,
                       size_t(last - first + 1) * nodeSize);
  };
  std::vector<Run> written;
  {
    std::unique_lock<std::mutex> lock(doneMutex);
    for (;;) {
      doneSignal.wait(lock, [&] { return !doneRuns.empty() || finished == ranges.size(); });
      if (doneRuns.empty()) break;
      std::vector<Run> ready;
      ready.swap(doneRuns);
      lock.unlock();
      for (const Run& r : ready) writeNodes(r.first, r.last);
      written.insert(written.end(), ready.begin(), ready.end());
      lock.lock();
    }
  }
  for (std::thread& t : helpers) t.join();
  std::sort(written.begin(), written.end(), [](const Run& x, const Run& y) { return x.first < y.first; });
  int64_t next = 1;
  for (const Run& r : written) {
    writeNodes(next, r.first - 1);
    next = r.last + 1;
  }
  writeNodes(next, n);
  ActivityTick();
  if (rc) fail(rc, "Error writing index file: " + name + " (" + LastFileFailure().reason + ") [Index_On]");
  return true;
}

// The entries of an open index as the sort items of a build, in key
// order, taken from an in-order walk of its nodes (keys and record
// numbers read through the file's read cache) instead of the table. A
// build over the table sorts exactly these items when the index is in
// step with the table and no two keys are equal: the sorted sequence is
// then the one sequence in key order, and the tree written from it is the
// file a build over the table writes, byte for byte. The walk is taken
// only when the index holds one entry for each record 1..RecCount() (a
// build indexes every record, deleted or not) and every key is strictly
// greater than the one before it; otherwise, and on any read problem or
// shortage of memory, there are no items and the build reads the table.
//
// After a pack the walk renumbers: the pack keeps the order of the records
// it leaves, so the packed table's entries are the index's own, less those
// of the records removed, each record number lowered by the number of
// removed records before it. Where a key ends in its record number (right-
// aligned, as the customer keys end), the number in the key is renumbered
// too; that is taken only when every key of the index ends in its own
// record number and the key maker, asked for a few records of the packed
// table (among them every record whose number loses a digit), gives the
// renumbered keys. An index whose keys do not end in their record numbers,
// or a Soundex or descending one, is built from the table.
class WalkedItems {
 public:
  // Pre: ic is open in the current area. False: nothing is kept.
  bool walk(IndexControl& ic) {
    removed_ = nullptr;
    return kept(walkInto(ic));
  }
  // The same after a pack that removed the records `removed` (ascending
  // record numbers of the table before the pack).
  bool walkPacked(IndexControl& ic, const std::vector<uint32_t>& removed) {
    removed_ = &removed;
    if (ic.soundex || ic.descending) return kept(false);
    return kept(walkInto(ic) && keysAgreeWithTable(ic));
  }

  const uint8_t* at(int64_t i) const { return items_.get() + size_t(i) * size_; }
  // As the sorted items of a build whose items are all in memory.
  bool inMemory() const { return true; }
  const uint8_t* inMemoryAt(int64_t i) const { return at(i); }
  int64_t count() const { return count_; }
  size_t itemSize() const { return size_; }
  int keyLen() const { return keyLen_; }

 private:
  bool kept(bool ok) {
    if (ok) return true;
    items_.reset();
    memory_ = MemReservation();
    count_ = 0;
    shortened_.clear();
    return false;
  }

  // The record number after the pack of a record the index holds; 0 for a
  // record the pack removed.
  uint32_t packedNumber(uint32_t r) const {
    if (!removed_) return r;
    const auto at = std::lower_bound(removed_->begin(), removed_->end(), r);
    if (at != removed_->end() && *at == r) return 0;
    return r - uint32_t(at - removed_->begin());
  }

  static int digitCount(uint32_t r) {
    int d = 1;
    for (; r >= 10; r /= 10) ++d;
    return d;
  }

  // The key of record r renumbered as record `to` (to <= r): the digits of
  // r that end it give way to those of `to`, right-aligned, blanks before.
  // False when the key does not end in r.
  static bool renumberKey(uint8_t* key, int keyLen, uint32_t r, uint32_t to) {
    const int d = digitCount(r);
    if (d > keyLen) return false;
    uint8_t* end = key + keyLen;
    for (uint32_t v = r, i = 1; i <= uint32_t(d); ++i, v /= 10)
      if (end[-int(i)] != uint8_t('0' + v % 10)) return false;
    for (int i = 1; i <= d; ++i, to /= 10) end[-i] = i == 1 || to != 0 ? uint8_t('0' + to % 10) : uint8_t(' ');
    return true;
  }

  // The key maker's keys of a few packed records, against the walked ones.
  bool keysAgreeWithTable(IndexControl& ic) {
    if (!ic.keyMaker) return false;
    std::vector<int64_t> probes = shortened_;  // item positions
    constexpr int64_t Spread = 32;
    for (int64_t i = 0; i < Spread; ++i) probes.push_back(i * (count_ - 1) / (Spread - 1));
    const uint32_t here = RecNo();
    bool agree = true;
    for (int64_t i : probes) {
      const uint8_t* item = at(i);
      engineLoad(uint32_t(getInt32(item)));
      const std::string key = ic.keyMaker();
      if (key.size() != size_t(keyLen_) || std::memcmp(key.data(), item + ItemKeyOffset, key.size()) != 0) {
        agree = false;
        break;
      }
    }
    if (here != 0 && here <= RecCount()) engineLoad(here);
    return agree;
  }

  bool walkInto(IndexControl& ic) {
    const uint32_t count = RecCount();
    const uint32_t held = count + uint32_t(removed_ ? removed_->size() : 0);
    keyLen_ = ic.keyLen;
    if (count == 0 || keyLen_ < 1 || keyLen_ > MaxKeyLen) return false;
    // A file of another size, or a node freed and not yet taken again,
    // cannot hold one node for each record.
    if (int64_t(ic.header.entryCount) != int64_t(held) || int64_t(ic.fileRecords) != int64_t(held) + 1) return false;
    if (engine().recycledNode != 0 && engine().recycledOwner == &ic) return false;
    size_ = size_t(keyLen_) + ItemKeyOffset + ItemSerialBytes;
    const size_t seenBytes = size_t(held) / 8 + 1;
    memory_ = MemReservation(size_t(count) * size_ + seenBytes);
    if (!memory_.ok()) return false;
    items_.reset(new uint8_t[size_t(count) * size_]);
    std::vector<uint8_t> seen(seenBytes, 0);  // by record number

    // The nodes whose left subtree is being walked, as read: each node is
    // read once.
    std::vector<Node> stack;
    MemReservation stackMemory;
    Node node;
    int64_t visited = 0;
    int32_t n = 1;
    while (n != 0 || !stack.empty()) {
      for (; n != 0; n = node.left) {
        if (stack.size() >= size_t(held)) return false;  // a cycle of left links
        if (stack.size() == stack.capacity()) {
          const size_t more = std::max<size_t>(64, stack.capacity());
          MemReservation grown((stack.capacity() + more) * sizeof(Node));
          if (!grown.ok()) return false;
          stack.reserve(stack.capacity() + more);
          stackMemory = std::move(grown);
        }
        if (!read(ic, n, node)) return false;
        stack.push_back(node);
      }
      node = stack.back();
      stack.pop_back();
      const int32_t old = node.recordNo;
      if (old < 1 || uint32_t(old) > held) return false;
      if (seen[size_t(old) / 8] & (1u << (old % 8))) return false;
      seen[size_t(old) / 8] |= uint8_t(1u << (old % 8));
      const int32_t r = int32_t(packedNumber(uint32_t(old)));
      if (r == 0) {
        n = node.right;
        continue;
      }
      if (visited == int64_t(count)) return false;
      uint8_t* item = items_.get() + size_t(visited) * size_;
      putInt32(item, r);
      item[ItemRecordBytes] = uint8_t(keyLen_ + ItemSerialBytes);
      std::memcpy(item + ItemKeyOffset, node.key, size_t(keyLen_));
      if (removed_) {
        if (!renumberKey(item + ItemKeyOffset, keyLen_, uint32_t(old), uint32_t(r))) return false;
        // A record whose number loses a digit is where a key maker that
        // pads its numbers otherwise would differ: the key maker is asked.
        if (digitCount(uint32_t(r)) != digitCount(uint32_t(old))) {
          if (shortened_.size() >= MaxShortenedProbes) return false;
          shortened_.push_back(visited);
        }
      }
      item[ItemKeyOffset + size_t(keyLen_)] = uint8_t(uint32_t(r) >> 8);
      item[ItemKeyOffset + size_t(keyLen_) + 1] = uint8_t(r);
      if (visited > 0 && compareKeys(keyAt(item - size_), keyAt(item)) >= 0) return false;
      ++visited;
      ActivityRecordRead(uint32_t(visited), count);  // the progress scale, as a build's table read moves it
      n = node.right;
    }
    if (visited != int64_t(count)) return false;
    count_ = visited;
    return true;
  }

  std::string_view keyAt(const uint8_t* item) const {
    return {reinterpret_cast<const char*>(item + ItemKeyOffset), size_t(keyLen_)};
  }
  // The node as it is in the file (every node write reaches the file at
  // once); false when it cannot be read or is not numbered n.
  static bool read(IndexControl& ic, int32_t n, Node& node) {
    if (n < 1 || n >= ic.fileRecords) return false;
    ++engine().nodeReads;
    const uint64_t offset = uint64_t(n) * uint64_t(ic.nodeSize);
    if (const uint8_t* p = ic.file.view(offset, size_t(ic.nodeSize))) {
      node.decodeFrom(p, ic.keyLen);
    } else {
      uint8_t buf[NodeImageSize];
      size_t got = 0;
      if (ic.file.readAt(offset, buf, size_t(ic.nodeSize), &got) != 0 || got != size_t(ic.nodeSize)) return false;
      node.decodeFrom(buf, ic.keyLen);
    }
    return node.nodeNo == n;
  }

  std::unique_ptr<uint8_t[]> items_;
  MemReservation memory_;
  const std::vector<uint32_t>* removed_ = nullptr;
  std::vector<int64_t> shortened_;  // items whose record number lost a digit
  // Beyond this many the table is read by a build instead.
  static constexpr size_t MaxShortenedProbes = 4096;
  int64_t count_ = 0;
  size_t size_ = 0;
  int keyLen_ = 0;
};

std::string buildKey(const KeyMaker& keyMaker, const Spec& spec) {
  std::string key = keyMaker();
  if (spec.soundex) return Soundex(key);
  if (spec.descending) return Complement(key);
  return key;
}

[[noreturn]] void buildKeyLengthError(int keyLen, const std::string& key, const std::string& name) {
  IndexControl shown;
  shown.keyLen = keyLen;
  shown.name = name;
  fail(Err::InvalidSize, keyLengthMessage(shown, key) + " [Index_On]");
}

bool openAnywhere(const std::string& name) {
  for (Area& a : engine().areas)
    for (auto& ic : a.opening)
      if (ic && UpperAscii(ic->name) == UpperAscii(name)) return true;
  return false;
}

// A build, its items taken from `walked` when that holds the entries of
// this very build (the same count and key length), else from the table.
void makeIndexFrom(const std::string& spec, KeyMaker keyMaker, const WalkedItems* walked) {
  if (TrimRight(spec).empty()) fail(Err::InvalidParameter, "Index filename not specified. [Index_On/MakeIndex]");
  const Spec parsed = parseSpec(spec);
  const std::string name = completeName(parsed.name);
  if (!TableOpen())
    fail(Err::NoDatabase, "Database not open attempting to index to " + name + ". [Index_On/MakeIndex]");
  if (openAnywhere(name)) fail(Err::FileInUse, name + "  [MakeIndex/INDEX_ON]");
  // The new file replaces the old one by rename: a program that has the
  // old one open would go on changing a file nobody reads any more. Its
  // shared open lock keeps the build out; this one keeps openers out
  // until the new file is in place.
  File old;
  if (FileExists(name) && old.open(name, FileMode::ReadWrite) == 0 &&
      LockRange(old, IndexOpenLockByte, 1, LockKind::Exclusive, false) == Err::FileInUse)
    fail(Err::FileInUse, "Index " + name + " is open in another program; it is not built again now [MakeIndex/INDEX_ON]");
  if (!keyMaker) fail(Err::InvalidParameter, "Attempt to index with NIL KeyMaker. [Index_On/MakeIndex]");

  const int keyLen = parsed.soundex ? SoundexLength : int(keyMaker().size());
  // The node image has room for 100 key bytes; a longer key cannot be
  // stored, and an empty one orders nothing.
  if (keyLen < 1 || keyLen > MaxKeyLen)
    fail(Err::InvalidSize, "Key length " + std::to_string(keyLen) + " out of range (1 to 100) for index " + name +
                               ". [Index_On/MakeIndex]");

  MemReservation control(sizeof(IndexControl));
  if (!control.ok()) fail(Err::NoMemory, "Insufficient memory to create index " + name + ". [Index_On/MakeIndex]");

  NewIndexFile newFile(name);
  RawFile& out = newFile.file;
  if (int rc = newFile.create())
    fail(rc, "Error creating index file: " + name + " (" + LastFileFailure().reason + ") [Index_On]");
  const size_t nodeSize = size_t(keyLen) + NodeOverhead;
  const uint32_t count = RecCount();
  Header header;
  header.keyLen = keyLen;
  header.entryCount = int32_t(count);
  auto writeHeaderRecord = [&] {
    std::vector<uint8_t> rec(nodeSize, 0);
    header.encode(rec.data());
    if (int rc = out.writeAt(0, rec.data(), rec.size())) fail(rc, "Error writing index file: " + name + " (" + LastFileFailure().reason + ") [Index_On]");
  };
  writeHeaderRecord();

  const uint32_t here = RecNo();
  if (count == 0) {
    Node placeholder;
    placeholder.nodeNo = 1;
    placeholder.keyLen = uint8_t(keyLen);
    uint8_t buf[NodeImageSize];
    placeholder.encode(buf, keyLen);
    if (int rc = out.writeAt(nodeSize, buf, nodeSize)) fail(rc, "Error writing index file: " + name + " (" + LastFileFailure().reason + ") [Index_On]");
  } else if (walked && walked->count() == int64_t(count) && walked->keyLen() == keyLen) {
    if (!writeTreeImage(*walked, keyLen, out, name)) {
      NodeSink sink(out, keyLen, count, name);
      buildTree(*walked, keyLen, sink, name);
    }
    header.firstRec = getInt32(walked->at(0));
    header.lastRec = getInt32(walked->at(int64_t(count) - 1));
  } else {
    SortPlan plan = planSort(keyLen, MemAvail());
    if (plan.itemsPerPage == 0) fail(Err::NoMemory, "Insufficient memory to sort keys: [Index_On]");
    ItemPages items(plan, count, name);
    std::vector<uint8_t> item(plan.itemSize);
    for (uint32_t r = 1; r <= count; ++r) {
      engineLoad(r);
      std::string key = buildKey(keyMaker, parsed);
      if (key.size() != size_t(keyLen)) buildKeyLengthError(keyLen, key, name);
      putInt32(item.data(), int32_t(r));
      item[ItemRecordBytes] = uint8_t(keyLen + ItemSerialBytes);
      std::memcpy(item.data() + ItemKeyOffset, key.data(), size_t(keyLen));
      item[ItemKeyOffset + size_t(keyLen)] = uint8_t(r >> 8);
      item[ItemKeyOffset + size_t(keyLen) + 1] = uint8_t(r);
      items.append(int64_t(r) - 1, item.data());
    }
    items.generationDone();
    SortedItems sorted(items, keyLen);
    if (!writeTreeImage(sorted, keyLen, out, name)) {
      NodeSink sink(out, keyLen, count, name);
      buildTree(sorted, keyLen, sink, name);
    }
    header.firstRec = getInt32(sorted.at(0));
    header.lastRec = getInt32(sorted.at(int64_t(count) - 1));
    if (here != 0) engineLoad(here);
  }
  writeHeaderRecord();
  if (int rc = newFile.putInPlace(name))
    fail(rc, "Error closing index file: " + name + " (" + LastFileFailure().reason + ") [Index_On]");
}

}  // namespace

void setSortThreads(unsigned threads) { sortThreadSetting = threads; }

void makeIndex(const std::string& spec, KeyMaker keyMaker) { makeIndexFrom(spec, keyMaker, nullptr); }

std::string NewIndexFileName(const std::string& indexName) {
  // The extension's last letter becomes '$': VENDALUX.IND is built as
  // VENDALUX.IN$ (8.3 names stay 8.3).
  std::string ext = FileExtension(indexName);
  if (ext.size() < 2 || ext.back() == '$') return indexName + "$";
  return indexName.substr(0, indexName.size() - 1) + "$";
}

void removeBuildLeftovers(const std::string& spec) {
  const std::string name = completeName(parseSpec(spec).name);
  // Only files: a link planted at such a name stays, and the next build
  // refuses it, naming it.
  if (IsRegularFile(NewIndexFileName(name))) RemoveFile(NewIndexFileName(name));
  if (IsRegularFile(WorkFileName)) RemoveFile(WorkFileName);
}

// Rebuilds the index in the slot (of the current arrangement) and reopens
// it there with its options; with `removed`, after a pack that removed
// those records, from its own entries renumbered where it can.
static void reindexSlot(int s, bool fromOpenIndexes, const std::vector<uint32_t>* removed = nullptr) {
  IndexControl* ic = slotIndex(s);
  const bool cached = s == 1 && area().cache != nullptr;
  const bool soundex = ic->soundex;
  const bool descending = ic->descending;
  const KeyMaker keyMaker = ic->keyMaker;
  std::string spec = ic->name;
  if (soundex) spec += " SOUNDEX";
  if (descending) spec += " DESCENDING";
  {
    WalkedItems walked;
    const bool haveItems =
        fromOpenIndexes && !ic->outOfStep && (removed ? walked.walkPacked(*ic, *removed) : walked.walk(*ic));
    closeSlot(s);
    makeIndexFrom(spec, keyMaker, haveItems ? &walked : nullptr);
  }
  if (!cached) spec += " NOCACHE";
  setIndexTo(spec, keyMaker, s);
}

static void reindexAll(bool fromOpenIndexes, const std::vector<uint32_t>* removed) {
  if (!TableOpen()) fail(Err::NoDatabase, "No database open in current work area [REINDEX]");
  if (currentOrder() == 0) fail(Err::IndexNotOpen, "No open indexes with " + TableFileName() + " [REINDEX]");
  const int order = currentOrder();
  // Every index back in the slot it was opened into. Without an index in
  // slot 1 there is no order to change, and the rebuild goes on instead
  // of failing (after a pack that would leave the indexes stale).
  if (slotIndex(1)) setOrderTo(1);
  ClearError();
  for (int s = 1; s <= MaxIndexSlots; ++s)
    if (slotIndex(s)) reindexSlot(s, fromOpenIndexes, removed);
  if (slotIndex(1)) setOrderTo(order);
}

void reindex(bool fromOpenIndexes) { reindexAll(fromOpenIndexes, nullptr); }

void reindexAfterPack(const std::vector<uint32_t>& removed) { reindexAll(true, &removed); }

void reindexControlling(bool controllingToo) {
  if (!TableOpen()) fail(Err::NoDatabase, "No database open in current work area [REINDEX]");
  if (currentOrder() == 0) fail(Err::IndexNotOpen, "No open indexes with " + TableFileName() + " [REINDEX]");
  const int order = currentOrder();
  if (slotIndex(1)) setOrderTo(1);
  ClearError();
  for (int s = 1; s <= MaxIndexSlots; ++s)
    if (IndexControl* ic = slotIndex(s); ic && ((controllingToo && s == order) || ic->outOfStep)) reindexSlot(s, false);
  if (slotIndex(1)) setOrderTo(order);
}

}  // namespace vx::ind
