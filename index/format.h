// The index file (default extension .IND): a binary search tree over the
// records of one dBase III table, one key per node, one node per record.
//
// The file is a sequence of fixed-size records of K + 21 bytes, K being the
// key length (1..100). Record n starts at n * (K + 21). Record 0 is the
// header, records 1 and up are nodes. A file of N nodes is exactly
// (N + 1) * (K + 21) bytes. Integers are little-endian signed 32-bit.
//
// Header (record 0); only the first 21 bytes carry information:
//   off  size  field
//     0     2  Signature   "1T" (0x31 0x54)
//     2     4  FirstRec    record number of the entry that sorts first (0: empty)
//     6     4  LastRec     record number of the entry that sorts last (0: empty)
//    10     1  KeyLen      K
//    11     2  -           unused, written as zero, ignored on reading
//    13     4  EntryCount  records covered; equals the table's record count
//    17     4  Changes     a change counter: every change made while other
//                          programs may have the file open adds one, so
//                          that they know their cached nodes are old.
//                          Other readers of the format ignore it (it was
//                          written as zero and ignored on reading).
//    21     K  -           filler, written as zero, ignored on reading
//
// Node (record n >= 1):
//   off  size  field
//     0     4  RecordNo    table record whose key this is (0 only in the
//                          placeholder root of an empty index)
//     4     4  NodeNo      n itself, never 0 on disk
//     8     4  Right       right child, 0 = none
//    12     4  Left        left child, 0 = none
//    16     4  Parent      parent, 0 for the root
//    20     1  KeyLength   always K
//    21     K  Key         the transformed key
//
// Invariants every writer keeps:
//   - the root is node 1; an empty index holds only the placeholder node 1
//     (RecordNo 0, no links, K zero bytes);
//   - one node per covered record; EntryCount counts them;
//   - links agree: a node's parent names it as its left or right child;
//   - keys compare as unsigned bytes; a left subtree is strictly smaller
//     than its node, a right subtree greater or equal, so equal keys lie to
//     the right of one another in the order they were inserted;
//   - FirstRec and LastRec are the RecordNo of the leftmost and rightmost
//     nodes;
//   - nodes are slots: entries may move between nodes but nodes are never
//     renumbered, and the file never shrinks or has holes.
//
// In memory a node is a fixed 121-byte image; only K + 21 bytes reach the
// file, which is what bounds K at 100. The key options (SOUNDEX,
// DESCENDING) are not recorded in the file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vx::ind {

constexpr uint8_t Signature0 = 0x31;  // '1'
constexpr uint8_t Signature1 = 0x54;  // 'T'

constexpr size_t HeaderInfoSize = 21;
constexpr size_t HeaderSignature = 0;
constexpr size_t HeaderFirstRec = 2;
constexpr size_t HeaderLastRec = 6;
constexpr size_t HeaderKeyLen = 10;
constexpr size_t HeaderEntryCount = 13;
constexpr size_t HeaderChanges = 17;

constexpr size_t NodeRecordNo = 0;
constexpr size_t NodeNodeNo = 4;
constexpr size_t NodeRight = 8;
constexpr size_t NodeLeft = 12;
constexpr size_t NodeParent = 16;
constexpr size_t NodeKeyLength = 20;
constexpr size_t NodeKey = 21;

constexpr size_t NodeOverhead = 21;  // record size is K + NodeOverhead
constexpr int MaxKeyLen = 100;
constexpr size_t NodeImageSize = NodeOverhead + MaxKeyLen;  // 121

// The node number that stands for the position after the last entry.
constexpr int32_t EndNodeNo = -1;

inline int32_t getInt32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline void putInt32(uint8_t* p, int32_t v) {
  uint32_t u = uint32_t(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}

struct Header {
  bool signatureOk = true;
  int32_t firstRec = 0;
  int32_t lastRec = 0;
  int keyLen = 0;
  int32_t entryCount = 0;
  uint32_t changes = 0;

  void encode(uint8_t* p) const {  // HeaderInfoSize bytes
    std::memset(p, 0, HeaderInfoSize);
    p[HeaderSignature] = Signature0;
    p[HeaderSignature + 1] = Signature1;
    putInt32(p + HeaderFirstRec, firstRec);
    putInt32(p + HeaderLastRec, lastRec);
    p[HeaderKeyLen] = uint8_t(keyLen);
    putInt32(p + HeaderEntryCount, entryCount);
    putInt32(p + HeaderChanges, int32_t(changes));
  }
  static Header decode(const uint8_t* p) {
    Header h;
    h.signatureOk = p[HeaderSignature] == Signature0 && p[HeaderSignature + 1] == Signature1;
    h.firstRec = getInt32(p + HeaderFirstRec);
    h.lastRec = getInt32(p + HeaderLastRec);
    h.keyLen = p[HeaderKeyLen];
    h.entryCount = getInt32(p + HeaderEntryCount);
    h.changes = uint32_t(getInt32(p + HeaderChanges));
    return h;
  }
};

// A copy of n <= MaxKeyLen key bytes: decoding is the innermost step of
// every walk, and the compiler copies an unknown length that small byte by
// byte. Keys of 8 to 32 bytes go as two overlapping fixed-size copies.
inline void copyKeyBytes(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n > 16 && n <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else {
    std::memcpy(to, from, n);
  }
}

struct Node {
  int32_t recordNo = 0;
  int32_t nodeNo = 0;
  int32_t right = 0;
  int32_t left = 0;
  int32_t parent = 0;
  uint8_t keyLen = 0;
  uint8_t key[MaxKeyLen] = {};

  std::string_view keyView() const {
    return {reinterpret_cast<const char*>(key), keyLen <= MaxKeyLen ? keyLen : size_t(MaxKeyLen)};
  }
  void setKey(std::string_view k) {
    keyLen = uint8_t(k.size());
    std::memcpy(key, k.data(), k.size());
  }
  // Writes the K + 21 bytes of the record.
  void encode(uint8_t* p, int k) const {
    if (k > MaxKeyLen) k = MaxKeyLen;
    putInt32(p + NodeRecordNo, recordNo);
    putInt32(p + NodeNodeNo, nodeNo);
    putInt32(p + NodeRight, right);
    putInt32(p + NodeLeft, left);
    putInt32(p + NodeParent, parent);
    p[NodeKeyLength] = uint8_t(k);
    std::memcpy(p + NodeKey, key, size_t(k));
  }
  // Reads a record of K + 21 bytes (K at most MaxKeyLen, the room of the
  // image); the stored length byte is kept as it is so that the integrity
  // check can see a wrong one.
  static Node decode(const uint8_t* p, int k) {
    Node n;
    n.decodeFrom(p, k);
    return n;
  }
  // As decode, into this image; key bytes past K keep what they held.
  void decodeFrom(const uint8_t* p, int k) {
    if (k > MaxKeyLen) k = MaxKeyLen;
    if (k < 0) k = 0;
    recordNo = getInt32(p + NodeRecordNo);
    nodeNo = getInt32(p + NodeNodeNo);
    right = getInt32(p + NodeRight);
    left = getInt32(p + NodeLeft);
    parent = getInt32(p + NodeParent);
    keyLen = p[NodeKeyLength];
    copyKeyBytes(key, p + NodeKey, size_t(k));
  }
};

// Keys compare as unsigned bytes, eight at a time: every step of a walk
// compares keys, which are too short to be worth a call of memcmp.
inline int compareKeys(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  const auto* p = reinterpret_cast<const unsigned char*>(a.data());
  const auto* q = reinterpret_cast<const unsigned char*>(b.data());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, q + i, 8);
    if (x != y) {
      x = __builtin_bswap64(x);  // the first byte decides: most significant
      y = __builtin_bswap64(y);
      return x < y ? -1 : 1;
    }
  }
  for (; i < n; ++i)
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "compareKeys reads words as little-endian");

}  // namespace vx::ind
