// Pack: the live records moved down over the deleted ones a block at a
// time, with the header's mark and a journal so that an interrupted pack
// is finished at the next open. The mark and the journal are described in
// dbf_format.h.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/core/activity.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/index_hooks.h"
#include "platform/table/identity_hooks.h"
#include "platform/table/table.h"

namespace vx {

using namespace detail;

namespace {

// Pack moves records in blocks of about this size: few system calls, and
// little memory whatever the table's size.
constexpr size_t PackBlockBytes = size_t(1) << 20;

// Records first .. first + n - 1 in one read, past the read-ahead.
bool readRecords(Area& a, uint32_t first, uint32_t n, char* buf) {
  const size_t bytes = size_t(n) * a.recordLen;
  long got = readBytes(a.file,  buf, bytes, a.headerLen + uint64_t(first - 1) * a.recordLen);
  if (got < 0) {
    detail::FileError("Error reading table", a.path, "Pack");
    return false;
  }
  if (static_cast<size_t>(got) != bytes) {
    uint32_t missing = first + uint32_t(size_t(got) / a.recordLen);
    RaiseError(Err::UnexpectedEof, "Record " + std::to_string(missing) + " of " + a.path +
                                       " is missing: the file is shorter than its header says [Pack]");
    return false;
  }
  return true;
}

void encodeMark(unsigned char* p, const PackMark& m) {
  p[0] = 'P';
  p[1] = 'K';
  dbf::put32(p + 2, m.s);
  dbf::put32(p + 6, m.k);
  dbf::put16(p + 10, static_cast<uint16_t>(m.s + m.k + dbf::PackCheckBase));
}

// A word at a time: a journal holds up to a megabyte a step, hashed on
// the way in and again when it is replayed.
uint64_t wordHash(const unsigned char* p, size_t n, uint64_t h) {
  constexpr uint64_t Prime = 0x100000001B3ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    h = (h ^ w) * Prime;
  }
  if (i < n) {
    uint64_t w = 0;
    for (size_t b = n; b > i; --b) w = w << 8 | p[b - 1];
    h = (h ^ w) * Prime;
  }
  return h;
}

uint32_t journalHash(const unsigned char* head, const unsigned char* records, size_t n) {
  const uint64_t h = wordHash(records, n, wordHash(head, 12, 0xCBF29CE484222325ull));
  return uint32_t(h ^ (h >> 32));
}

// flush: as the table's writes are (the steps of a pack are not flushed).
bool writeMark(Area& a, const PackMark* m, bool flush, const char* routine) {
  unsigned char b[dbf::PackMarkSize] = {};
  if (m) encodeMark(b, *m);
  return writeBytes(a, b, sizeof b, dbf::OffPackMark, routine) && (!flush || flushIfWanted(a, routine));
}

// The journal of one step: the old records S..S+n-1 before the step
// writes over them.
bool writeJournal(Area& a, File& journal, const PackMark& m, const char* records, uint32_t n,
                  const char* routine) {
  unsigned char head[dbf::PackJournalHeader];
  std::memcpy(head, "VXPK", 4);
  dbf::put32(head + 4, m.s);
  dbf::put32(head + 8, m.k);
  dbf::put32(head + 12, n);
  const size_t len = size_t(n) * a.recordLen;
  dbf::put32(head + 16, journalHash(head + 4, reinterpret_cast<const unsigned char*>(records), len));
  // The records, then the head that vouches for them.
  int rc = journal.writeAt(dbf::PackJournalHeader, records, len);
  if (rc == 0) rc = journal.writeAt(0, head, sizeof head);
  if (rc == 0) return true;
  RaiseError(rc, "Error writing the pack journal " + journalPath(a) + " [" + routine + "]");
  return false;
}

// Puts back the records a whole journal of the mark's step saved.
bool replayJournal(Area& a, const PackMark& m) {
  std::string bytes;
  if (!ReadWholeFile(ResolveFileName(journalPath(a)), bytes) || bytes.size() < dbf::PackJournalHeader) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint32_t n = dbf::get32(p + 12);
  if (std::memcmp(p, "VXPK", 4) != 0 || dbf::get32(p + 4) != m.s || dbf::get32(p + 8) != m.k ||
      n > a.count || bytes.size() < dbf::PackJournalHeader + size_t(n) * a.recordLen)
    return true;  // a journal of another step, or one cut short: the step never wrote
  const size_t len = size_t(n) * a.recordLen;
  if (dbf::get32(p + 16) != journalHash(p + 4, p + dbf::PackJournalHeader, len)) return true;
  return writeBytes(a, p + dbf::PackJournalHeader, len, a.headerLen + uint64_t(m.s - 1) * a.recordLen, "USE") &&
         flushIfWanted(a, "USE");
}

// The last phase: the end mark after record K, the file cut there, the
// count, the mark cleared, the journal removed. Each step may be repeated.
bool finishPack(Area& a, uint32_t kept, const char* routine) {
  uint64_t end = a.headerLen + uint64_t(kept) * a.recordLen;
  char eofMark = static_cast<char>(dbf::FileEnd);
  if (!writeBytes(a, &eofMark, 1, end, routine) || !flushIfWanted(a, routine)) return false;
  if (a.file.truncate(end + 1) != 0) {
    a.readAhead.drop();
    detail::FileError("Error shortening table", a.path, routine);
    return false;
  }
  a.readAhead.truncated(end + 1);
  if (!writeCount(a, kept, routine) || !writeMark(a, nullptr, true, routine)) return false;
  a.count = kept;
  a.packInterrupted = false;
  RemoveFile(ResolveFileName(journalPath(a)));
  return true;
}

// Goes on with a pack in place that an older release left half-done (the
// mark in the header): moves the live records of S..count to K+1.. a
// block at a time and finishes it. A block is read whole before the kept
// records of it are written, always at or before where it was read; where
// the write would cover records of the block not yet read back, they are
// saved in the journal first, so that a stop at any moment leaves the
// mark and records from which the pack can go on.
bool movePacked(Area& a, PackMark m, const char* routine) {
  if (a.readAhead.holding()) a.readAhead.drop();
  const uint32_t perBlock = std::max<uint32_t>(1, uint32_t(PackBlockBytes / a.recordLen));
  std::vector<char> block(size_t(perBlock) * a.recordLen);
  File journal;
  auto openJournal = [&]() -> bool {
    if (journal.isOpen()) return true;
    // Room for the largest step is taken before any record moves: a full
    // disk stops the pack while nothing has changed.
    int rc = journal.open(journalPath(a), FileMode::Create);
    const uint32_t most = std::min(perBlock, a.count);
    std::string zeros(dbf::PackJournalHeader + size_t(most) * a.recordLen, '\0');
    if (rc == 0) rc = journal.writeAt(0, zeros.data(), zeros.size());
    if (rc == 0) return true;
    journal.close();
    RemoveFile(ResolveFileName(journalPath(a)));
    RaiseError(rc, "Error writing the pack journal " + journalPath(a) + " [" + routine + "]");
    return false;
  };
  // A kill stops the program, not the machine: what the steps write is
  // found again in the order it was written without a flush per step (a
  // flush per step of journal, records and mark took four times as long
  // as rewriting the file). Under write-through finishPack flushes the
  // moved records once, before the count and the mark change.
  while (m.s <= a.count) {
    const uint32_t n = std::min(perBlock, a.count - m.s + 1);
    if (!readRecords(a, m.s, n, block.data())) return false;
    uint32_t out = 0;
    for (uint32_t i = 0; i < n; ++i)
      if (block[size_t(i) * a.recordLen] != dbf::DeletedMark) ++out;
    ActivityTick();
    ActivityRecordRead(m.s + n - 1, a.count);
    const PackMark next{m.s + n, m.k + out};
    a.packInterrupted = true;
    if (out > 0) {
      // Records of this block the write lands on: the write covers places
      // K+1..K+out, the block starts at S.
      const uint32_t covered = m.k + out >= m.s ? m.k + out - m.s + 1 : 0;
      if (covered > 0 && (!openJournal() || !writeJournal(a, journal, m, block.data(), covered, routine)))
        return false;
      uint32_t w = 0;
      for (uint32_t i = 0; i < n; ++i) {
        const char* rec = block.data() + size_t(i) * a.recordLen;
        if (rec[0] == dbf::DeletedMark) continue;
        if (w != i) std::memmove(block.data() + size_t(w) * a.recordLen, rec, a.recordLen);
        ++w;
      }
      uint64_t pos = a.headerLen + uint64_t(m.k) * a.recordLen;
      if (!writeBytes(a, block.data(), size_t(out) * a.recordLen, pos, routine)) return false;
    }
    m = next;
    if (!writeMark(a, &m, false, routine)) return false;
  }
  journal.close();
  return finishPack(a, m.k, routine);
}

}  // namespace

namespace detail {

bool decodeMark(const unsigned char* p, PackMark& m) {
  if (p[0] != 'P' || p[1] != 'K') return false;
  m.s = dbf::get32(p + 2);
  m.k = dbf::get32(p + 6);
  return dbf::get16(p + 10) == static_cast<uint16_t>(m.s + m.k + dbf::PackCheckBase) && m.s >= 1 &&
         m.k < m.s;
}

std::string journalPath(const Area& a) { return ChangeExtension(a.path, ".PK$"); }

// An interrupted pack found at open (the mark in the header) is finished
// before the table is used.
bool finishInterruptedPack(Area& a, const PackMark& m) {
  const std::string file = baseName(a.path) + FileExtension(a.path);
  if (a.readOnly) {
    a.damaged = true;
    Notices().push_back(file + " was being packed when the program stopped; it is read-only, so the pack "
                                 "cannot be finished and the table is not written.");
    return true;
  }
  // A stop after the count was written and before the mark was cleared
  // leaves S past the new count: only the last phase is left to do.
  if (m.k > a.count) {
    RaiseError(InvalidFormat, "Table " + a.path + ": the mark of an interrupted pack is impossible [USE]");
    return false;
  }
  if (!replayJournal(a, m) || !movePacked(a, m, "USE")) return false;
  Notices().push_back("A pack of " + file + " that was interrupted has been finished.");
  return true;
}

}  // namespace detail

namespace {

// The packed table written beside the old one and renamed over it (the
// layout's PACK paragraph): the file the area has open is then the new
// one, locked again. False after reporting; on a failure before the
// rename the table is as it was and no work file is left.
bool copyPacked(Area& a, const char* routine, std::vector<uint32_t>& removed) {
  if (a.readAhead.holding()) a.readAhead.drop();
  const std::string work = journalPath(a);
  std::string head(a.headerLen, '\0');
  if (readBytes(a.file, head.data(), head.size(), 0) != long(head.size())) {
    detail::FileError("Error reading table", a.path, routine);
    return false;
  }
  File out;
  if (out.open(work, FileMode::Create) != 0) {
    detail::FileError("Error writing the packed table", work, routine);
    return false;
  }
  auto giveUp = [&](const char* what, const std::string& file) {
    const FileFailure why = LastFileFailure();
    out.close();
    RemoveFile(work);
    SetFileFailure(why);
    detail::FileError(what, file, routine);
    return false;
  };
  const uint32_t perBlock = std::max<uint32_t>(1, uint32_t(PackBlockBytes / a.recordLen));
  std::vector<char> block(size_t(perBlock) * a.recordLen);
  uint32_t kept = 0;
  bool anyDeleted = false;
  for (uint32_t s = 1; s <= a.count;) {
    const uint32_t n = std::min(perBlock, a.count - s + 1);
    if (!readRecords(a, s, n, block.data())) {
      out.close();
      RemoveFile(work);
      return false;
    }
    uint32_t w = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const char* rec = block.data() + size_t(i) * a.recordLen;
      if (rec[0] == dbf::DeletedMark) {
        anyDeleted = true;
        removed.push_back(s + i);
        continue;
      }
      if (w != i) std::memmove(block.data() + size_t(w) * a.recordLen, rec, a.recordLen);
      ++w;
    }
    if (w > 0 && out.writeAt(a.headerLen + uint64_t(kept) * a.recordLen, block.data(), size_t(w) * a.recordLen) != 0)
      return giveUp("Error writing the packed table", work);
    kept += w;
    s += n;
    ActivityTick();
    ActivityRecordRead(s - 1, a.count);
  }
  if (!anyDeleted) {  // nothing to pack: the table stays as it is
    out.close();
    RemoveFile(work);
    return true;
  }
  auto* h = reinterpret_cast<unsigned char*>(head.data());
  todayBytes(h + dbf::OffDate);
  dbf::put32(h + dbf::OffRecCount, kept);
  std::memset(h + dbf::OffPackMark, 0, dbf::PackMarkSize);
  const char eofMark = static_cast<char>(dbf::FileEnd);
  // The packed file whole on the disk before it takes the table's name.
  if (out.writeAt(a.headerLen + uint64_t(kept) * a.recordLen, &eofMark, 1) != 0 ||
      out.writeAt(0, head.data(), head.size()) != 0 || out.flush() != 0 || out.close() != 0)
    return giveUp("Error writing the packed table", work);
  if (PutInPlace(work, a.path) != 0) return giveUp("Error replacing table", a.path);
  // The area goes on with the packed file, locked as the old one was.
  File packed;
  int rc = packed.open(a.path, FileMode::ReadWrite);
  // Shared, the packed file is had alone again at once (its indexes are
  // rebuilt next); a copy that opened it in between keeps it shared.
  if (rc == 0 && a.shared && LockRange(packed, OpenLockByte, 1, LockKind::Exclusive, false) != 0)
    rc = LockRange(packed, OpenLockByte, 1, LockKind::Shared, false);
  else if (rc == 0 && !a.shared)
    rc = packed.lock();
  if (rc != 0) {
    a.damaged = true;  // nothing more is written through the old file
    detail::FileError("Unable to open the packed table", a.path, routine);
    return false;
  }
  a.file = std::move(packed);
  a.count = kept;
  a.lastRead = 0;
  a.dateWritten = true;
  return true;
}

}  // namespace

void Pack() {
  Area* ap = detail::NeedTable("Pack");
  if (!ap || !writable(*ap, "Pack")) return;
  Area& a = *ap;
  // Nobody else may have the table open while it is packed, and nobody
  // may open it until the pack is done.
  if (!takeTableAlone(a, "Pack")) return;
  struct SharedAfterwards {
    Area& area;
    ~SharedAfterwards() { detail::shareAgain(area); }
  } sharedAfterwards{a};
  UnlockRecord();
  if (!detail::IdentitiesBeforePack(CurrentArea(), a)) {
    detail::FileError("Unable to mark the identities of the records removed from", a.path, "Pack");
    return;
  }
  std::vector<uint32_t> removed;  // the index engine renumbers its entries from these
  if (!copyPacked(a, "Pack", removed)) return;
  a.recNo = 0;
  a.eof = true;
  detail::IdentitiesPacked(CurrentArea(), a);
  if (IndexHooks* h = anyIndex()) h->packed(removed);
  GoTop();
}

}  // namespace vx
