// The dBase III files, as this layer writes them (strictly) and reads them
// (tolerantly). Internal to the table layer.
//
// TABLE (.DBF), little-endian:
//
//   offset  size  contents
//   0       1     version: 0x03, or 0x83 when the table has a memo field
//   1       3     date of the last update: year - 1900, month, day
//   4       4     record count
//   8       2     header length = 32 + 32 x fields + 1
//   10      2     record length = 1 + the field lengths
//   12      17    reserved, zero; bytes 16 to 27 hold the mark of a pack
//                 in progress (below), which other dBase readers ignore
//   29      1     language (code page): 0x01, code page 437, in tables
//                 this layer creates; kept as found in others
//   30      2     reserved, zero
//   32      32xN  field descriptors:
//                   0  11  name, upper case, NUL-filled (10 characters at most)
//                   11  1  type: C text, N number, D date, L logical, M memo
//                   12  4  reserved (some writers put the field's address)
//                   16  1  length
//                   17  1  decimals (0 except for N)
//                   18 14  reserved, zero
//   32+32N  1     terminator 0x0D
//   header length: the records, each `record length` bytes: a deletion
//                  mark (' ' live, '*' deleted), then the fields in order
//   after the last record: one 0x1A
//
// Field contents: C left-aligned, blank-padded; N right-aligned with fixed
// decimals; D YYYYMMDD or blanks; L T or F (blank for none; Y/N and lower
// case are read too); M the first block of the memo right-aligned in 10
// characters, blanks for none.
//
// Invariants kept when writing: record bytes and the trailing 0x1A are
// written before the header's count, so a table cut short by a crash
// opens with the count it had. Readers take the header's count, and a
// table whose file is shorter than that count is opened but never written.
//
// PACK. Pack writes the packed table beside the old one, NAME.PK$ (the
// header with the new count and date, the live records in order, the end
// mark), syncs it to the disk and renames it over the table: a kill or a
// power cut at any moment leaves the old table whole or the packed one,
// and a NAME.PK$ without a mark in the table's header is a leftover that
// the next open removes.
//
// PACK IN PROGRESS, as tables packed in place have it (older releases
// moved the live records towards the front a block at a time and wrote
// the count last; such a pack is finished at the next open). While it
// ran, header bytes 16 to 27 said how far it got:
//
//   16  2  "PK"
//   18  4  S: the first record, in the old numbering, not yet moved
//   22  4  K: records 1..K are the packed table's first K records
//   26  2  check: the low 16 bits of S + K + 0x4B50
//
// Records S..count are as they were before the pack, but where a step is
// about to write over some of them (the step's records land on places
// it has not read yet): those are first saved in the journal beside the
// table, NAME.PK$, little-endian:
//
//   0   4  "VXPK"
//   4   4  S and 8 4 K, the mark of the step
//   12  4  n, the records saved: the old records S..S+n-1
//   16  4  hash of bytes 4..15 and of the records: FNV-1a over 8-byte
//          little-endian words (a last short word padded with zeros),
//          each part on its own, folded to 32 bits (high ^ low)
//   20     the n records
//
// At the next open a mark means an interrupted pack: records saved in a
// whole journal of the same S and K are written back, and the pack goes
// on from S with K records kept. S = count + 1 is the last phase: the end
// mark after record K, the file cut there, then the count and the mark
// cleared, each step safe to repeat. The journal goes last.
//
// MEMO FILE (.DBT): blocks of 512 bytes.
//
//   block 0, offset 0   4  the next free block number
//   block 0, offset 16  1  0x03 (dBase III)
//   block n             a memo: its text, ended by 0x1A 0x1A, padded to
//                       the next block boundary
//
// A memo is read from its first block up to its first 0x1A. Tables of
// dBase IV (version 0x8B) are read too, never written, with their own
// memo file layout:
//
//   block 0, offset 20  2  the block size (0: 512)
//   block n             FF FF 08 00, the memo's length in 4 bytes (these
//                       8 bytes included), the text
//
// so their memos are found at block x block size and read by their
// length (a memo without the mark is read up to its 0x1A, as in dBase
// III). A changed memo is written as a new memo at the end; the old
// blocks stay unused.
// "The end" is the file's last block: the header's next-free block is
// kept up to date for other tools but never trusted for where to write.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::dbf {

constexpr uint8_t VersionPlain = 0x03;
constexpr uint8_t VersionWithMemo = 0x83;
constexpr uint8_t Dbase4MemoBit = 0x08;  // 0x8B: dBase IV with memo

constexpr size_t HeaderSize = 32;
constexpr size_t OffVersion = 0;
constexpr size_t OffDate = 1;
constexpr size_t OffRecCount = 4;
constexpr size_t OffHeaderLen = 8;
constexpr size_t OffRecordLen = 10;
constexpr size_t OffLanguage = 29;
constexpr uint8_t LanguageCp437 = 0x01;
constexpr size_t OffPackMark = 16;
constexpr size_t PackMarkSize = 12;
constexpr uint16_t PackCheckBase = 0x4B50;
constexpr size_t PackJournalHeader = 20;

constexpr size_t DescriptorSize = 32;
constexpr size_t DescName = 0;
constexpr size_t DescNameSize = 11;
constexpr size_t DescType = 11;
constexpr size_t DescLength = 16;
constexpr size_t DescDecimals = 17;

constexpr uint8_t HeaderEnd = 0x0D;
constexpr uint8_t FileEnd = 0x1A;
constexpr char LiveMark = ' ';
constexpr char DeletedMark = '*';

constexpr size_t MaxRecordLength = 4000;  // dBase III's limit
// dBase III's limit on records; a larger count is damage (and would not
// leave room for the end-of-file position RecCount + 1).
constexpr uint32_t MaxRecords = 1000000000;
constexpr int MaxCharLength = 254;
constexpr int MaxNumLength = 19;
constexpr int DateLength = 8;
constexpr int LogicalLength = 1;
constexpr int MemoLength = 10;

constexpr size_t MemoBlock = 512;
constexpr size_t MemoOffNextFree = 0;
constexpr size_t MemoOffVersion = 16;
constexpr uint8_t MemoEnd = 0x1A;
constexpr uint8_t SoftReturn = 141;
constexpr unsigned char Memo4Mark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr size_t Memo4HeaderSize = 8;
constexpr size_t Memo4OffBlockSize = 20;

inline uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
inline void put32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void put16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace vx::dbf
