// Work areas, opening and creating tables, movement and record writes.
// The file layouts are described in dbf_format.h.
#include "platform/table/table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/core/activity.h"
#include "platform/core/console.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/identity_hooks.h"
#include "platform/table/index_hooks.h"

namespace vx {

using detail::Area;
using detail::InvalidFormat;
using detail::PackMark;

namespace {

Area areas[MaxAreas + 1];  // 1-based
int current = 1;
bool deletedHidden = false;
IndexHooks* hooks = nullptr;
// Pack moves records in blocks of about this size: few system calls, and
// little memory whatever the table's size.
constexpr size_t PackBlockBytes = size_t(1) << 20;

std::string withExtension(std::string_view name, std::string_view ext) {
  std::string n(name);
  if (FileExtension(n).empty()) n += ext;
  return n;
}

std::string baseName(std::string_view name) {
  std::string n(name);
  size_t slash = n.rfind('/');
  if (slash != std::string::npos) n = n.substr(slash + 1);
  std::string ext = FileExtension(n);
  return n.substr(0, n.size() - ext.size());
}

// The index engine's hooks, when slot 1 of the current area holds an index.
IndexHooks* activeIndex() { return hooks && hooks->indexActive() ? hooks : nullptr; }
IndexHooks* anyIndex() { return hooks && hooks->anyIndexOpen() ? hooks : nullptr; }

// With write-through on, a write counts as done only once it is on the
// disk: a failed flush stops the operation before anything that depends
// on it (the header's count after a record) is written.
bool flushIfWanted(Area& a, int fd, const char* routine) {
  if (!Settings().tableFlush || FlushToDisk(fd)) return true;
  detail::FileError(errno, "Error flushing table", a.path, routine);
  return false;
}

// ---- reading records ------------------------------------------------------

// Record n's bytes (recordLen of them): in the read-ahead window when the
// reads run in order, otherwise read into spare. nullptr after reporting.
const char* recordAt(Area& a, uint32_t n, char* spare, const char* routine) {
  uint64_t pos = a.headerLen + uint64_t(n - 1) * a.recordLen;
  const char* p = a.readAhead.find(pos, a.recordLen);
  if (!p) {
    if (a.lastRead != 0 && n == a.lastRead + 1)
      p = a.readAhead.fill(a.fd, pos, a.recordLen);
    else if (a.readAhead.holding())
      a.readAhead.drop();
  }
  a.lastRead = n;
  if (!p) {
    long got = ReadAt(a.fd, spare, a.recordLen, pos);
    if (got < 0) {
      detail::FileError(errno, "Error reading table", a.path, routine);
      return nullptr;
    }
    ActivityTick();
    ActivityRecordRead(n, a.count);
    if (static_cast<uint32_t>(got) != a.recordLen) {
      RaiseError(Err::UnexpectedEof, "Record " + std::to_string(n) + " of " + a.path +
                                         " is missing: the file is shorter than its header says [" +
                                         routine + "]");
      return nullptr;
    }
    return spare;
  }
  ActivityTick();
  ActivityRecordRead(n, a.count);
  return p;
}

// Reads record n into buf (recordLen bytes). False after reporting.
// Records first .. first + n - 1 in one read, past the read-ahead.
bool readRecords(Area& a, uint32_t first, uint32_t n, char* buf) {
  const size_t bytes = size_t(n) * a.recordLen;
  long got = ReadAt(a.fd, buf, bytes, a.headerLen + uint64_t(first - 1) * a.recordLen);
  if (got < 0) {
    detail::FileError(errno, "Error reading table", a.path, "Pack");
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

bool readRecord(Area& a, uint32_t n, char* buf, const char* routine) {
  const char* p = recordAt(a, n, buf, routine);
  if (p && p != buf) std::memcpy(buf, p, a.recordLen);
  return p != nullptr;
}

// Makes record n current and loads it into the record variable, without
// the index or the callback (the caller finishes the move).
bool load(Area& a, uint32_t n, const char* routine) {
  if (a.spare.size() != a.recordLen) a.spare.assign(a.recordLen, ' ');
  const char* p = recordAt(a, n, a.spare.data(), routine);
  if (!p) return false;
  a.recNo = n;
  a.eof = false;
  if (a.record) {
    if (a.record->size() != a.recordLen) a.record->setLayout(a.layout);
    std::memcpy(a.record->data(), p, a.recordLen);
  }
  return true;
}

void toEnd(Area& a) {
  a.recNo = a.count + 1;
  a.eof = true;
  if (a.record) a.record->clear();
}

bool visible(Area& a) {
  if (a.eof) return false;
  if (deletedHidden && a.record && a.record->deleted()) return false;
  if (a.filter && !a.filter()) return false;
  return true;
}

// The rules of CheckWorkArea that need no look at the file, cheap enough
// for every move. Pre: the area is open.
std::string positionFinding(const Area& a) {
  if (a.recNo > a.count + 1)
    return "record pointer " + std::to_string(a.recNo) + " past the end of file (" + std::to_string(a.count + 1) +
           ")";
  const bool atEnd = a.recNo == a.count + 1 || a.recNo == 0;
  if (a.eof != atEnd)
    return std::string("end-of-file flag ") + (a.eof ? "set" : "clear") + " at record " + std::to_string(a.recNo) +
           " of " + std::to_string(a.count);
  if (a.record && a.record->size() != a.recordLen)
    return "record variable of " + std::to_string(a.record->size()) + " bytes for records of " +
           std::to_string(a.recordLen);
  return {};
}

// The end of every positioning: the index captures its keys and the
// area's callback runs with the engine's Found kept as it was.
void finishMove(Area& a) {
#ifdef VX_STATE_CHECKS
  // A move that breaks the area's rules is a fault of the layer: stopping
  // here names it, where going on would read or write the wrong record.
  if (std::string finding = positionFinding(a); !finding.empty()) {
    std::fprintf(stderr, "work area %d broken after a move: %s\n", int(&a - areas), finding.c_str());
    std::abort();
  }
#endif
  if (IndexHooks* h = anyIndex()) h->captureKeys();
  if (a.afterMove && !a.inCallback) {
    bool found = hooks ? hooks->found() : false;
    a.inCallback = true;
    MoveCallback cb = a.afterMove;
    cb();
    a.inCallback = false;
    if (hooks) hooks->setFound(found);
  }
}

// A walk over invisible records in index order. No walk takes more steps
// than the table has records, plus the one that finds the end; an index
// whose order comes back to entries it has passed (a damaged file) would
// otherwise keep it going for ever.
class IndexWalk {
 public:
  IndexWalk(const Area& a, const char* routine) : a_(a), routine_(routine) {}
  bool step() {
    if (++steps_ <= uint64_t(a_.count) + 1) return true;
    RaiseError(Err::CorruptIndex, "The index order of " + a_.path +
                                      " passes records more than once: the index is damaged [" +
                                      routine_ + "]");
    return false;
  }

 private:
  const Area& a_;
  const char* routine_;
  uint64_t steps_ = 0;
};

// End of file reached while moving: position, tell the index.
void reachEnd(Area& a, IndexHooks* idx) {
  toEnd(a);
  if (idx) {
    idx->syncIndex();
    idx->setEof();
  }
}

// ---- writing ------------------------------------------------------------

bool writable(Area& a, const char* routine) {
  if (a.damaged) {
    RaiseError(InvalidFormat, "Table " + a.path +
                                  " is damaged (the file holds fewer records than its header "
                                  "counts) and is not written [" + routine + "]");
    return false;
  }
  if (a.readOnly) {
    RaiseError(Err::AccessDenied, "Table " + a.path + " is not written: " + a.readOnlyWhy + " [" +
                                      std::string(routine) + "]");
    return false;
  }
  return true;
}

void todayBytes(unsigned char* p) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  p[0] = static_cast<unsigned char>(tm.tm_year);  // years since 1900
  p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  p[2] = static_cast<unsigned char>(tm.tm_mday);
}

// Every write of the table file goes through here, so the read-ahead
// window keeps the file's bytes.
bool writeBytes(Area& a, const void* p, size_t n, uint64_t pos, const char* routine) {
  bool ok = WriteAt(a.fd, p, n, pos);
  a.readAhead.wrote(pos, p, n, ok);
  if (!ok) {
    detail::FileError(errno, "Error writing table", a.path, routine);
    return false;
  }
  return true;
}

// The header's date and count, written after the records they describe.
bool writeCount(Area& a, uint32_t count, const char* routine) {
  unsigned char h[7];
  todayBytes(h);
  dbf::put32(h + 3, count);
  if (!writeBytes(a, h, sizeof h, dbf::OffDate, routine)) return false;
  a.dateWritten = true;
  return flushIfWanted(a, a.fd, routine);
}

bool touchDate(Area& a, const char* routine) {
  if (a.dateWritten) return true;
  unsigned char d[3];
  todayBytes(d);
  if (!writeBytes(a, d, sizeof d, dbf::OffDate, routine)) return false;
  a.dateWritten = true;
  return true;
}

std::string recordBytes(const Area& a) {
  std::string bytes = a.record->bytes();
  bytes.resize(a.recordLen, ' ');
  if (bytes[0] != dbf::DeletedMark) bytes[0] = dbf::LiveMark;
  return bytes;
}

bool needRecord(Area& a, const char* routine) {
  if (a.record) return true;
  RaiseError(Err::NoDatabase, "No record variable bound to " + a.name + " [" + routine + "]");
  return false;
}

// The record variable still has the table's shape: one given another
// table's record (or a fresh one) since USE would be written cut or
// padded, and the written bytes would not fit it.
bool recordFits(Area& a, const char* routine) {
  if (a.record->size() == a.recordLen) return true;
  RaiseError(Err::InvalidSize, "Database record/buffer size mismatch: table " + a.path +
                                   " has records of " + std::to_string(a.recordLen) +
                                   " bytes, the record variable now has " +
                                   std::to_string(a.record->size()) + "; nothing written [" +
                                   routine + "]");
  return false;
}

bool needCurrent(Area& a, const char* routine) {
  if (!a.eof && a.recNo >= 1 && a.recNo <= a.count) return true;
  RaiseError(Err::BeyondRange,
             "No current record in " + a.name + " (end of file) [" + std::string(routine) + "]");
  return false;
}

// ---- opening ----------------------------------------------------------------

void closeArea(Area& a) {
  if (!a.open()) return;
  if (hooks) hooks->closeIndexes();
  detail::IdentitiesClosed(int(&a - areas));
  if (a.memoFd >= 0) ::close(a.memoFd);
  ::close(a.fd);  // releases the lock
  a = Area{};
}

std::vector<std::string> openNotices;

void markReadOnly(Area& a, const std::string& why) {
  if (a.readOnly) return;
  a.readOnly = true;
  a.readOnlyWhy = why;
  openNotices.push_back(baseName(a.path) + FileExtension(a.path) + " is opened read-only: " + why + ".");
}

// A file nobody may write, as DOS's read-only attribute: honoured even
// where the system would let this user write it (root).
bool writeProtected(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (st.st_mode & 0222) == 0;
}

// ---- pack ------------------------------------------------------------------
// The mark and the journal are described in dbf_format.h.

void encodeMark(unsigned char* p, const PackMark& m) {
  p[0] = 'P';
  p[1] = 'K';
  dbf::put32(p + 2, m.s);
  dbf::put32(p + 6, m.k);
  dbf::put16(p + 10, static_cast<uint16_t>(m.s + m.k + dbf::PackCheckBase));
}

bool decodeMark(const unsigned char* p, PackMark& m) {
  if (p[0] != 'P' || p[1] != 'K') return false;
  m.s = dbf::get32(p + 2);
  m.k = dbf::get32(p + 6);
  return dbf::get16(p + 10) == static_cast<uint16_t>(m.s + m.k + dbf::PackCheckBase) && m.s >= 1 &&
         m.k < m.s;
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

std::string journalPath(const Area& a) { return ChangeExtension(a.path, ".PK$"); }

// flush: as the table's writes are (the steps of a pack are not flushed).
bool writeMark(Area& a, const PackMark* m, bool flush, const char* routine) {
  unsigned char b[dbf::PackMarkSize] = {};
  if (m) encodeMark(b, *m);
  return writeBytes(a, b, sizeof b, dbf::OffPackMark, routine) && (!flush || flushIfWanted(a, a.fd, routine));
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
         flushIfWanted(a, a.fd, "USE");
}

// The last phase: the end mark after record K, the file cut there, the
// count, the mark cleared, the journal removed. Each step may be repeated.
bool finishPack(Area& a, uint32_t kept, const char* routine) {
  uint64_t end = a.headerLen + uint64_t(kept) * a.recordLen;
  char eofMark = static_cast<char>(dbf::FileEnd);
  if (!writeBytes(a, &eofMark, 1, end, routine) || !flushIfWanted(a, a.fd, routine)) return false;
  if (::ftruncate(a.fd, static_cast<off_t>(end + 1)) != 0) {
    int err = errno;
    a.readAhead.drop();
    detail::FileError(err, "Error shortening table", a.path, routine);
    return false;
  }
  a.readAhead.truncated(end + 1);
  if (!writeCount(a, kept, routine) || !writeMark(a, nullptr, true, routine)) return false;
  a.count = kept;
  a.packInterrupted = false;
  RemoveFile(ResolveFileName(journalPath(a)));
  return true;
}

// Moves the live records of S..count to K+1.. a block at a time and
// finishes the pack. A block is read whole before the kept records of it
// are written, always at or before where it was read; where the write
// would cover records of the block not yet read back, they are saved in
// the journal first, so that a stop at any moment leaves the mark and
// records from which the pack can go on.
bool movePacked(Area& a, PackMark m, bool marked, const char* routine) {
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
    if (!marked && m.k + 1 == m.s && out == n) {  // the leading run stays where it is
      m = next;
      continue;
    }
    if (!marked && !openJournal()) return false;
    if (!marked && !writeMark(a, &m, false, routine)) {
      journal.close();
      RemoveFile(ResolveFileName(journalPath(a)));
      return false;
    }
    marked = true;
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
  if (!marked) return true;  // nothing was deleted
  journal.close();
  return finishPack(a, m.k, routine);
}

// An interrupted pack found at open (the mark in the header) is finished
// before the table is used.
bool finishInterruptedPack(Area& a, const PackMark& m) {
  const std::string file = baseName(a.path) + FileExtension(a.path);
  if (a.readOnly) {
    a.damaged = true;
    openNotices.push_back(file + " was being packed when the program stopped; it is read-only, so the pack "
                                 "cannot be finished and the table is not written.");
    return true;
  }
  // A stop after the count was written and before the mark was cleared
  // leaves S past the new count: only the last phase is left to do.
  if (m.k > a.count) {
    RaiseError(InvalidFormat, "Table " + a.path + ": the mark of an interrupted pack is impossible [USE]");
    return false;
  }
  if (!replayJournal(a, m) || !movePacked(a, m, true, "USE")) return false;
  openNotices.push_back("A pack of " + file + " that was interrupted has been finished.");
  return true;
}

bool fail(int code, const std::string& path, const std::string& what) {
  RaiseError(code, "Table " + path + ": " + what + " [USE]");
  return false;
}

// Why a table of another kind is refused: what its version byte says it
// is, so that the user knows which program to ask.
std::string refusedVersion(uint8_t version) {
  const char* kind = nullptr;
  switch (version) {
    case 0x02: kind = "a FoxBASE table"; break;
    case 0x04:
    case 0x8C: kind = "a dBase 7 table"; break;
    case 0x05: kind = "a dBase 5 table"; break;
    case 0x30:
    case 0x31:
    case 0x32: kind = "a Visual FoxPro table"; break;
    case 0xE5: kind = "a Clipper (SIx driver) table"; break;
    case 0xF5: kind = "a FoxPro table"; break;
    default: break;
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", version);
  return std::string(kind ? kind : "an unknown kind of file") + " (version byte " + hex +
         "), not dBase III";
}

// Reads and checks the header; fills a.layout and the lengths.
bool readHeader(Area& a) {
  int64_t size = FileSize(a.fd);
  if (size < 0) return fail(DosErrorFromErrno(errno), a.path, "cannot read its size");
  if (size < static_cast<int64_t>(dbf::HeaderSize + dbf::DescriptorSize + 1))
    return fail(InvalidFormat, a.path, "header too short (" + std::to_string(size) + " bytes)");
  unsigned char h[dbf::HeaderSize];
  if (ReadAt(a.fd, h, sizeof h, 0) != static_cast<long>(sizeof h))
    return fail(Err::DiskRead, a.path, "cannot read the header");
  a.version = h[dbf::OffVersion];
  if ((a.version & 0x07) != 0x03) return fail(InvalidFormat, a.path, refusedVersion(a.version));
  a.count = dbf::get32(h + dbf::OffRecCount);
  if (a.count > dbf::MaxRecords)
    return fail(InvalidFormat, a.path, "impossible record count " + std::to_string(a.count));
  a.headerLen = dbf::get16(h + dbf::OffHeaderLen);
  a.recordLen = dbf::get16(h + dbf::OffRecordLen);
  if (a.headerLen < dbf::HeaderSize + dbf::DescriptorSize + 1 || a.headerLen > size)
    return fail(InvalidFormat, a.path,
                "impossible header length " + std::to_string(a.headerLen));
  if (a.recordLen < 2) return fail(InvalidFormat, a.path,
                                   "impossible record length " + std::to_string(a.recordLen));

  std::string desc(a.headerLen - dbf::HeaderSize, '\0');
  if (ReadAt(a.fd, desc.data(), desc.size(), dbf::HeaderSize) != static_cast<long>(desc.size()))
    return fail(Err::DiskRead, a.path, "cannot read the field descriptors");
  std::vector<FieldInfo> fields;
  std::set<std::string> names;
  size_t p = 0;
  bool terminated = false;
  while (p < desc.size()) {
    if (static_cast<unsigned char>(desc[p]) == dbf::HeaderEnd) {
      terminated = true;
      break;
    }
    if (p + dbf::DescriptorSize > desc.size()) break;
    const auto* d = reinterpret_cast<const unsigned char*>(desc.data() + p);
    FieldInfo f;
    for (size_t i = 0; i < dbf::DescNameSize && d[i]; ++i) f.name += static_cast<char>(d[i]);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.name = UpperAscii(f.name.substr(0, MaxFieldNameLen));
    f.type = static_cast<char>(std::toupper(d[dbf::DescType]));
    f.length = d[dbf::DescLength];
    f.decimals = f.type == 'N' || f.type == 'F' ? d[dbf::DescDecimals] : 0;
    std::string no = "field " + std::to_string(fields.size() + 1);
    if (f.name.empty()) return fail(InvalidFormat, a.path, no + " has no name");
    if (std::string_view("CNDLMF").find(f.type) == std::string_view::npos)
      return fail(InvalidFormat, a.path, no + " (" + f.name + ") has unknown type " +
                                             std::to_string(static_cast<unsigned char>(f.type)));
    if (f.length == 0) return fail(InvalidFormat, a.path, no + " (" + f.name + ") has length 0");
    if (f.decimals >= f.length && f.decimals > 0)
      return fail(InvalidFormat, a.path, no + " (" + f.name + ") has impossible decimals");
    names.insert(f.name);
    fields.push_back(std::move(f));
    p += dbf::DescriptorSize;
  }
  if (!terminated) return fail(InvalidFormat, a.path, "field descriptors not terminated");
  if (fields.empty()) return fail(InvalidFormat, a.path, "no fields");
  auto layout = std::make_shared<TableLayout>(std::move(fields));
  if (layout->recordLength() != a.recordLen)
    return fail(InvalidFormat, a.path,
                "record length " + std::to_string(a.recordLen) + " does not match its fields (" +
                    std::to_string(layout->recordLength()) + ")");
  a.layout = layout;
  a.packInterrupted = decodeMark(h + dbf::OffPackMark, a.packMark);
  uint64_t room = (static_cast<uint64_t>(size) - a.headerLen) / a.recordLen;
  a.damaged = room < a.count && !a.packInterrupted;
  if (a.damaged)
    openNotices.push_back(baseName(a.path) + FileExtension(a.path) + " is damaged: its header counts " +
                          std::to_string(a.count) + " records, the file holds " + std::to_string(room) +
                          "; it is opened read-only.");
  return true;
}

// What lies past the counted records, looked at when the table opens:
// nothing or the end mark is the rule; exactly one whole record (with or
// without its end mark) is an append that was stopped before its count
// was written, and is counted again; a piece shorter than a record is a
// write that was stopped part-way, and is cut away; anything else is
// damage, and the table is not written.
bool inspectTail(Area& a) {
  if (a.damaged) return true;
  // A journal without a mark is left by a pack stopped after its count.
  if (!a.readOnly && !a.packInterrupted && FileExists(journalPath(a))) RemoveFile(ResolveFileName(journalPath(a)));
  int64_t size = FileSize(a.fd);
  if (size < 0) return fail(DosErrorFromErrno(errno), a.path, "cannot read its size");
  const uint64_t end = a.headerLen + uint64_t(a.count) * a.recordLen;
  const uint64_t tail = uint64_t(size) - end;
  if (tail == 0) return true;
  std::string bytes(size_t(std::min<uint64_t>(tail, a.recordLen + 1)), '\0');
  if (ReadAt(a.fd, bytes.data(), bytes.size(), end) != long(bytes.size()))
    return fail(Err::DiskRead, a.path, "cannot read its last records");
  const bool endMarked = static_cast<uint8_t>(bytes.back()) == dbf::FileEnd;
  if (tail == 1 && endMarked) return true;
  const std::string file = baseName(a.path) + FileExtension(a.path);
  const bool oneRecord = (tail == a.recordLen || (tail == a.recordLen + 1 && endMarked)) &&
                         (bytes[0] == dbf::LiveMark || bytes[0] == dbf::DeletedMark) &&
                         a.count < dbf::MaxRecords;
  if (oneRecord) {
    openNotices.push_back("1 record recovered after an interruption in " + file + ".");
    if (a.readOnly) {
      ++a.count;
      return true;
    }
    char eofMark = static_cast<char>(dbf::FileEnd);
    if (!endMarked && !writeBytes(a, &eofMark, 1, end + a.recordLen, "USE")) return false;
    if (!flushIfWanted(a, a.fd, "USE") || !writeCount(a, a.count + 1, "USE")) return false;
    ++a.count;
    return true;
  }
  if (tail < a.recordLen) {
    openNotices.push_back("A piece of an unfinished record (" + std::to_string(tail) +
                          " bytes) was cut away from the end of " + file + ".");
    if (a.readOnly) return true;
    char eofMark = static_cast<char>(dbf::FileEnd);
    if (::ftruncate(a.fd, static_cast<off_t>(end)) != 0 || !WriteAt(a.fd, &eofMark, 1, end) ||
        !FlushToDisk(a.fd))
      return fail(DosErrorFromErrno(errno), a.path, "cannot cut away a piece of a record at its end");
    a.readAhead.drop();
    return true;
  }
  markReadOnly(a, "it holds " + std::to_string(tail) + " bytes past its " + std::to_string(a.count) +
                      " records that are no record it wrote, so it is damaged");
  return true;
}

// An import that never committed adds nothing: undone before the table's
// end is looked at, so its last record is not taken for a stopped append.
bool undoUnfinishedBatch(Area& a) {
  std::string notice;
  if (!detail::UndoUnfinishedBatch(a, notice)) return false;
  if (!notice.empty()) openNotices.push_back(notice);
  return true;
}

bool openMemo(Area& a) {
  std::string want = ChangeExtension(a.path, ".DBT");
  if (!FileExists(want)) return fail(Err::FileNotFound, a.path, "its memo file " + want + " is missing");
  a.memoPath = ResolveFileName(want);
  a.memoFd = a.readOnly ? -1 : OpenFile(a.memoPath, O_RDWR);
  if (!a.readOnly && (a.memoFd < 0 ? errno == EACCES || errno == EROFS : writeProtected(a.memoFd))) {
    if (a.memoFd >= 0) ::close(a.memoFd);
    a.memoFd = -1;
    markReadOnly(a, "its memo file " + a.memoPath + " is read-only");
  }
  if (a.memoFd < 0) a.memoFd = OpenFile(a.memoPath, O_RDONLY);
  if (a.memoFd < 0) return fail(DosErrorFromErrno(errno), a.path, "cannot open its memo file " + a.memoPath);
  int64_t size = FileSize(a.memoFd);
  if (size < 4) return fail(InvalidFormat, a.path, "its memo file " + a.memoPath + " is too short");
  // dBase IV keeps its block size in the memo file's header.
  a.memoBlockSize = dbf::MemoBlock;
  unsigned char b[2];
  if ((a.version & dbf::Dbase4MemoBit) &&
      ReadAt(a.memoFd, b, sizeof b, dbf::Memo4OffBlockSize) == static_cast<long>(sizeof b) &&
      dbf::get16(b) != 0)
    a.memoBlockSize = dbf::get16(b);
  return true;
}

}  // namespace

namespace detail {

Area& CurArea() { return areas[current]; }

Area* NeedTable(const char* routine) {
  Area& a = areas[current];
  if (a.open()) return &a;
  RaiseError(Err::NoDatabase, "No database in use in area " + std::to_string(current) + " [" +
                                  routine + "]");
  return nullptr;
}

void FileError(int err, const std::string& what, const std::string& file, const char* routine) {
  int code = DosErrorFromErrno(err);
  if (code == 0) code = Err::DiskWrite;
  RaiseError(code, what + ": " + file + " (" + std::strerror(err) + ") [" + routine + "]");
}

}  // namespace detail

void SetIndexHooks(IndexHooks* h) { hooks = h; }
IndexHooks* GetIndexHooks() { return hooks; }

// ---- work areas ------------------------------------------------------------------

void Select(int area) {
  if (area < 1 || area > MaxAreas) {
    RaiseError(Err::InvalidParameter,
               "Work area " + std::to_string(area) + " out of range 1.." +
                   std::to_string(MaxAreas) + " [Select]");
    return;
  }
  current = area;
}

int CurrentArea() { return current; }

int FirstFreeArea() {
  for (int i = 1; i <= MaxAreas; ++i)
    if (!areas[i].open()) return i;
  return 0;
}

bool TableOpen() { return areas[current].open(); }

bool AnyTableOpen() {
  for (int i = 1; i <= MaxAreas; ++i)
    if (areas[i].open()) return true;
  return false;
}

const std::vector<std::string>& OpenNotices() { return openNotices; }
bool TableReadOnly() { return areas[current].open() && (areas[current].readOnly || areas[current].damaged); }

std::string TableName() { return areas[current].name; }
std::string TableFileName() { return areas[current].path; }
std::string MemoFileName() { return areas[current].memoPath; }
bool HasMemoFile() { return areas[current].memoFd >= 0; }
std::shared_ptr<const TableLayout> CurrentLayout() { return areas[current].layout; }
Record* CurrentRecord() { return areas[current].record; }

void USE(std::string_view name) {
  std::string_view n = name;
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  if (!n.empty()) {
    RaiseError(Err::InvalidParameter, "USE of " + std::string(n) + " needs a record variable [USE]");
    return;
  }
  closeArea(areas[current]);
}

void USE(std::string_view name, Record& record) {
  std::string n(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  while (!n.empty() && n.front() == ' ') n.erase(0, 1);
  closeArea(areas[current]);
  openNotices.clear();
  if (n.empty()) return;

  std::string want = withExtension(n, ".DBF");
  if (!FileExists(want)) {
    RaiseError(Err::FileNotFound, "Table not found: " + want + " [USE]");
    return;
  }
  Area a;
  a.name = baseName(n);
  a.path = ResolveFileName(want);
  for (int i = 1; i <= MaxAreas; ++i)
    if (areas[i].open() && areas[i].path == a.path) {
      RaiseError(Err::FileInUse, "Table " + a.path + " is already open in area " +
                                     std::to_string(i) + " [USE]");
      return;
    }
  a.fd = OpenFile(a.path, O_RDWR);
  if (a.fd < 0 ? errno == EACCES || errno == EROFS : writeProtected(a.fd)) {
    if (a.fd >= 0) ::close(a.fd);
    markReadOnly(a, "the file is read-only");
    a.fd = OpenFile(a.path, O_RDONLY);
  }
  if (a.fd < 0) {
    detail::FileError(errno, "Unable to open table", a.path, "USE");
    return;
  }
  // One program at a time on a directory's tables: a second copy would
  // overwrite the first one's appends.
  if (::flock(a.fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(a.fd);
    if (err == EWOULDBLOCK)
      RaiseError(Err::FileInUse, "Table " + a.path +
                                     " is in use by another program; nothing was changed [USE]");
    else
      detail::FileError(err, "Unable to lock table", a.path, "USE");
    return;
  }
  if (!readHeader(a) || (a.layout->hasMemo() && !openMemo(a)) ||
      (a.packInterrupted && !finishInterruptedPack(a, a.packMark)) || !undoUnfinishedBatch(a) ||
      !inspectTail(a)) {
    if (a.memoFd >= 0) ::close(a.memoFd);
    ::close(a.fd);
    return;
  }
  if (record.declaredSize() != 0 && record.declaredSize() != a.recordLen) {
    RaiseError(Err::InvalidSize, "Database record/buffer size mismatch: table " + a.path +
                                     " has records of " + std::to_string(a.recordLen) +
                                     " bytes, the record variable has " +
                                     std::to_string(record.declaredSize()) + " [USE]");
    if (a.memoFd >= 0) ::close(a.memoFd);
    ::close(a.fd);
    return;
  }
  record.setLayout(a.layout);
  a.record = &record;
  areas[current] = std::move(a);
  if (std::string notice = detail::IdentitiesOpened(current, areas[current]); !notice.empty())
    openNotices.push_back(notice);
  GoTop();
}

void CloseDatabases() {
  for (int i = 1; i <= MaxAreas; ++i) {
    if (!areas[i].open()) continue;
    current = i;
    closeArea(areas[i]);
  }
  current = 1;
}

void CreateDbf(std::string_view name, int fieldCount, const FieldSpec* fields) {
  CreateDbf(name, std::vector<FieldSpec>(fields, fields + (fieldCount > 0 ? fieldCount : 0)));
}

void CreateDbf(std::string_view name, const std::vector<FieldSpec>& specs) {
  std::string n(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  auto bad = [&](const std::string& what) {
    RaiseError(Err::InvalidParameter, "Cannot create " + n + ": " + what + " [CreateDbf]");
  };
  if (n.empty()) return bad("no name");
  if (specs.empty() || specs.size() > static_cast<size_t>(MaxFields))
    return bad(std::to_string(specs.size()) + " fields");

  std::vector<FieldInfo> fields;
  std::set<std::string> names;
  for (const auto& s : specs) {
    FieldInfo f;
    f.name = UpperAscii(s.name.substr(0, MaxFieldNameLen));
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(s.type)));
    f.length = s.length;
    f.decimals = s.decimals;
    if (f.name.empty() || f.name.find_first_of(" \0", 0, 2) != std::string::npos)
      return bad("field name \"" + s.name + "\"");
    if (!names.insert(f.name).second) return bad("field " + f.name + " twice");
    bool ok = false;
    switch (f.type) {
      case 'C': ok = f.length >= 1 && f.length <= dbf::MaxCharLength && f.decimals == 0; break;
      case 'N': ok = f.length >= 1 && f.length <= dbf::MaxNumLength && f.decimals >= 0 &&
                     (f.decimals == 0 || f.decimals <= f.length - 2); break;
      case 'D': ok = f.length == dbf::DateLength && f.decimals == 0; break;
      case 'L': ok = f.length == dbf::LogicalLength && f.decimals == 0; break;
      case 'M': ok = f.length == dbf::MemoLength && f.decimals == 0; break;
    }
    if (!ok)
      return bad("field " + f.name + " of type " + std::string(1, f.type) + " with length " +
                 std::to_string(f.length) + "," + std::to_string(f.decimals));
    fields.push_back(f);
  }
  TableLayout layout(fields);
  if (layout.recordLength() > dbf::MaxRecordLength)
    return bad("record of " + std::to_string(layout.recordLength()) + " bytes");

  std::string path = ResolveFileName(withExtension(n, ".DBF"));
  for (int i = 1; i <= MaxAreas; ++i)
    if (areas[i].open() && areas[i].path == path) {
      RaiseError(Err::FileInUse, "Cannot create " + path + ": it is open in area " +
                                     std::to_string(i) + " [CreateDbf]");
      return;
    }

  // Header, descriptors, terminator and the end-of-file mark.
  std::string img(dbf::HeaderSize + dbf::DescriptorSize * fields.size() + 2, '\0');
  auto* h = reinterpret_cast<unsigned char*>(img.data());
  h[dbf::OffVersion] = layout.hasMemo() ? dbf::VersionWithMemo : dbf::VersionPlain;
  // Readers that honour the language byte decode the text as CP437; with
  // 0 they guess, and most guess another code page.
  h[dbf::OffLanguage] = dbf::LanguageCp437;
  todayBytes(h + dbf::OffDate);
  dbf::put32(h + dbf::OffRecCount, 0);
  dbf::put16(h + dbf::OffHeaderLen, static_cast<uint16_t>(img.size() - 1));
  dbf::put16(h + dbf::OffRecordLen, static_cast<uint16_t>(layout.recordLength()));
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = h + dbf::HeaderSize + i * dbf::DescriptorSize;
    std::memcpy(d + dbf::DescName, fields[i].name.data(), fields[i].name.size());
    d[dbf::DescType] = static_cast<unsigned char>(fields[i].type);
    d[dbf::DescLength] = static_cast<unsigned char>(fields[i].length);
    d[dbf::DescDecimals] = static_cast<unsigned char>(fields[i].decimals);
  }
  img[img.size() - 2] = static_cast<char>(dbf::HeaderEnd);
  img[img.size() - 1] = static_cast<char>(dbf::FileEnd);

  // Refuse to replace a table another program holds open, before either
  // of its files is touched: the memo file is not locked on its own.
  bool existed = FileExists(path);
  int fd = OpenFile(path, O_RDWR | O_CREAT, 0644);
  if (fd < 0) {
    detail::FileError(errno, "Unable to create", path, "CreateDbf");
    return;
  }
  auto giveUp = [&] {
    ::close(fd);
    if (!existed) RemoveFile(path);
  };
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    giveUp();
    RaiseError(Err::FileInUse, "Cannot create " + path + ": it is in use by another program [CreateDbf]");
    return;
  }
  auto replaceBytes = [](int file, const std::string& bytes) {
    return ::ftruncate(file, 0) == 0 && WriteAt(file, bytes.data(), bytes.size(), 0) &&
           FlushToDisk(file);
  };
  // The memo file first: a table never exists without the memo file it names.
  if (layout.hasMemo()) {
    std::string memo(dbf::MemoBlock, '\0');
    auto* m = reinterpret_cast<unsigned char*>(memo.data());
    dbf::put32(m + dbf::MemoOffNextFree, 1);
    m[dbf::MemoOffVersion] = 0x03;
    std::string memoPath = ResolveFileName(ChangeExtension(path, ".DBT"));
    int mfd = OpenFile(memoPath, O_RDWR | O_CREAT, 0644);
    bool ok = mfd >= 0 && replaceBytes(mfd, memo);
    int err = errno;
    if (mfd >= 0) ::close(mfd);
    if (!ok) {
      giveUp();
      detail::FileError(err, "Error writing", memoPath, "CreateDbf");
      return;
    }
  }
  bool ok = replaceBytes(fd, img);
  int err = errno;
  ::close(fd);
  if (!ok) detail::FileError(err, "Error writing", path, "CreateDbf");
}

// ---- movement ----------------------------------------------------------------------

bool RecordVisible() {
  Area& a = areas[current];
  return a.open() && visible(a);
}

void SetDeletedHidden(bool hidden) { deletedHidden = hidden; }
bool DeletedHidden() { return deletedHidden; }

void Set_Filter_To(FilterFunc filter) { areas[current].filter = std::move(filter); }
bool FilterActive() { return static_cast<bool>(areas[current].filter); }

void SetAfterMove(MoveCallback callback) { areas[current].afterMove = std::move(callback); }
MoveCallback GetAfterMove() { return areas[current].afterMove; }

namespace {

// GoTop and GoBottom: the first visible record from one end of the
// current order; end of file (and Bof) when there is none.
void goToEnd(bool top) {
  const char* routine = top ? "GoTop" : "GoBottom";
  Area* ap = detail::NeedTable(routine);
  if (!ap) return;
  Area& a = *ap;
  a.bof = false;
  IndexHooks* idx = activeIndex();
  bool any = false;
  if (a.count > 0) {
    if (idx) {
      uint32_t r = top ? idx->goTop() : idx->goBottom();
      if (r >= 1 && r <= a.count && !(top && idx->eof())) {
        if (!load(a, r, routine)) return;
        IndexWalk walk(a, routine);
        while (!(any = visible(a))) {
          if (!walk.step()) return;
          r = top ? idx->skipNext() : idx->skipPrev();
          if ((top ? idx->eof() : idx->bof()) || r < 1 || r > a.count) break;
          if (!load(a, r, routine)) return;
        }
      }
    } else {
      for (uint32_t k = 0; k < a.count; ++k) {
        if (!load(a, top ? k + 1 : a.count - k, routine)) return;
        if ((any = visible(a))) break;
      }
    }
  }
  if (!any) {
    reachEnd(a, idx);
    a.bof = true;
    if (idx) idx->setBof();
  }
  finishMove(a);
}

}  // namespace

void GoTop() { goToEnd(true); }
void GoBottom() { goToEnd(false); }

namespace {

// One step forward to the next visible record; false at end of file.
bool stepForward(Area& a, IndexHooks* idx) {
  if (a.eof) return false;
  IndexWalk walk(a, "SKIP");
  for (;;) {
    uint32_t r;
    if (idx) {
      if (!walk.step()) return false;
      r = idx->skipNext();
      if (idx->eof() || r < 1 || r > a.count) break;
    } else {
      r = a.recNo + 1;
      if (r > a.count) break;
    }
    if (!load(a, r, "SKIP")) return false;
    if (visible(a)) return true;
  }
  reachEnd(a, idx);
  return false;
}

// One step back to the previous visible record. At the top the table
// stays on the visible record it came from and Bof is set.
bool stepBack(Area& a, IndexHooks* idx) {
  uint32_t from = a.recNo;
  bool fromEnd = a.eof;
  uint32_t r = a.eof ? a.count + 1 : a.recNo;
  IndexWalk walk(a, "SKIP");
  for (;;) {
    if (idx) {
      if (!walk.step()) return false;
      r = idx->skipPrev();
      if (idx->bof() || r < 1 || r > a.count) break;
    } else {
      if (r <= 1) break;
      --r;
    }
    if (!load(a, r, "SKIP")) return false;
    if (visible(a)) return true;
  }
  if (fromEnd) {
    reachEnd(a, idx);  // nothing visible at all
  } else {
    if (!load(a, from, "SKIP")) return false;
    if (idx) idx->syncIndex();
  }
  a.bof = true;
  if (idx) idx->setBof();
  return false;
}

}  // namespace

void SKIP(int n) {
  Area* ap = detail::NeedTable("SKIP");
  if (!ap) return;
  Area& a = *ap;
  IndexHooks* idx = activeIndex();
  if (n == 0) {
    if (a.eof || a.recNo < 1 || a.recNo > a.count) {
      toEnd(a);
    } else if (!load(a, a.recNo, "SKIP")) {
      return;
    }
    finishMove(a);
    return;
  }
  if (a.count == 0) {
    toEnd(a);
    a.bof = true;
    finishMove(a);
    return;
  }
  a.bof = false;
  if (n > 0) {
    for (int i = 0; i < n; ++i)
      if (!stepForward(a, idx)) break;
  } else {
    for (int i = 0; i < -static_cast<long>(n); ++i)
      if (!stepBack(a, idx)) break;
  }
  finishMove(a);
}

void GO(uint32_t recNo) {
  if (!LoadRecord(recNo)) return;
  if (IndexHooks* idx = activeIndex()) idx->syncIndex();
  finishMove(areas[current]);
}

bool LoadRecord(uint32_t recNo) {
  Area* ap = detail::NeedTable("GO");
  if (!ap) return false;
  Area& a = *ap;
  if (recNo < 1 || recNo > a.count + 1) {
    RaiseError(Err::BeyondRange, "Record " + std::to_string(recNo) + " out of range 1.." +
                                     std::to_string(a.count + 1) + " in " + a.name + " [GO]");
    return false;
  }
  a.bof = false;
  if (recNo == a.count + 1) {
    toEnd(a);
    return true;
  }
  return load(a, recNo, "GO");
}

namespace {
char decimalSep = '.', thousandsSep = ',';
}  // namespace

char DecimalSeparator() { return decimalSep; }
char ThousandsSeparator() { return thousandsSep; }
void SetNumberSeparators(char decimal, char thousands) {
  decimalSep = decimal;
  thousandsSep = thousands;
}

bool dEOF() {
  const Area& a = areas[current];
  return !a.open() || a.eof;
}

bool dBOF() {
  const Area& a = areas[current];
  return !a.open() || a.bof;
}

std::string CheckWorkArea(int area) {
  if (area < 1 || area > MaxAreas) return "work area " + std::to_string(area) + " does not exist";
  const Area& a = areas[area];
  if (!a.open()) return {};
  if (std::string finding = positionFinding(a); !finding.empty()) return finding;
  int64_t bytes = FileSize(a.fd);
  if (!a.damaged && bytes >= 0 && uint64_t(bytes) < a.headerLen + uint64_t(a.count) * a.recordLen)
    return "header counts " + std::to_string(a.count) + " records, more than the file holds";
  return {};
}

uint32_t RecNo() {
  const Area& a = areas[current];
  return a.open() ? a.recNo : 0;
}

uint32_t RecCount() {
  const Area& a = areas[current];
  return a.open() ? a.count : 0;
}

// ---- changing records -----------------------------------------------------------

void SetWriteThrough(bool on) { Settings().tableFlush = on; }
bool WriteThrough() { return Settings().tableFlush; }

namespace {

// The table's bytes that a write is about to change, so that a failed
// write can put them back: the file's length, what lies from pos to its
// end (the end mark after the last record) or the n bytes at pos, and the
// header's date and count.
struct SavedBytes {
  int64_t size = -1;
  uint64_t pos = 0;
  std::string bytes;
  unsigned char head[7] = {};
};

SavedBytes saveBytes(Area& a, uint64_t pos, size_t n) {
  SavedBytes s;
  s.size = FileSize(a.fd);
  s.pos = pos;
  if (s.size < 0) return s;
  if (n == 0 && uint64_t(s.size) > pos) n = size_t(std::min<uint64_t>(uint64_t(s.size) - pos, a.recordLen + 1));
  s.bytes.resize(n);
  long got = n ? ReadAt(a.fd, s.bytes.data(), n, pos) : 0;
  s.bytes.resize(got > 0 ? size_t(got) : 0);
  if (ReadAt(a.fd, s.head, sizeof s.head, dbf::OffDate) != long(sizeof s.head)) s.size = -1;
  return s;
}

// After a failed write: the file as it was, the reported error kept.
void restoreBytes(Area& a, const SavedBytes& s) {
  a.readAhead.drop();
  if (s.size < 0) return;
  int err = errno;
  if (uint64_t(s.size) <= s.pos + s.bytes.size()) (void)!::ftruncate(a.fd, static_cast<off_t>(s.size));
  if (!s.bytes.empty()) WriteAt(a.fd, s.bytes.data(), s.bytes.size(), s.pos);
  WriteAt(a.fd, s.head, sizeof s.head, dbf::OffDate);
  FlushToDisk(a.fd);
  errno = err;
}

}  // namespace

void Append() {
  Area* ap = detail::NeedTable("Append");
  if (!ap || !needRecord(*ap, "Append") || !recordFits(*ap, "Append") ||
      !writable(*ap, "Append"))
    return;
  Area& a = *ap;
  uint32_t n = a.count + 1;
  std::string bytes = recordBytes(a);
  bytes += static_cast<char>(dbf::FileEnd);
  uint64_t pos = a.headerLen + uint64_t(a.count) * a.recordLen;
  // A write that fails part-way (a full disk) leaves no piece of a record
  // after the last one, where other readers would count it.
  const SavedBytes before = saveBytes(a, pos, 0);
  if (!writeBytes(a, bytes.data(), bytes.size(), pos, "Append") || !flushIfWanted(a, a.fd, "Append") ||
      !writeCount(a, n, "Append")) {
    restoreBytes(a, before);
    return;
  }
  ActivityTick();
  a.count = n;
  a.recNo = n;
  a.eof = a.bof = false;
  std::memcpy(a.record->data(), bytes.data(), a.recordLen);
  detail::IdentityAppended(current, a);
  if (IndexHooks* h = anyIndex()) h->appendHook();
  finishMove(a);
}

void Replace() {
  Area* ap = detail::NeedTable("Replace");
  if (!ap || !needRecord(*ap, "Replace") || !recordFits(*ap, "Replace") ||
      !needCurrent(*ap, "Replace") || !writable(*ap, "Replace"))
    return;
  Area& a = *ap;
  std::string bytes = recordBytes(a);
  uint64_t pos = a.headerLen + uint64_t(a.recNo - 1) * a.recordLen;
  const SavedBytes before = saveBytes(a, pos, a.recordLen);
  if (!writeBytes(a, bytes.data(), bytes.size(), pos, "Replace") || !touchDate(a, "Replace") ||
      !flushIfWanted(a, a.fd, "Replace")) {
    restoreBytes(a, before);
    a.dateWritten = false;
    return;
  }
  ActivityTick();
  if (IndexHooks* h = anyIndex()) {
    h->replaceHook();
    h->captureKeys();
  }
}

namespace {
void writeMark(char mark, const char* routine) {
  Area* ap = detail::NeedTable(routine);
  if (!ap || !needCurrent(*ap, routine) || !writable(*ap, routine)) return;
  Area& a = *ap;
  uint64_t pos = a.headerLen + uint64_t(a.recNo - 1) * a.recordLen;
  if (!writeBytes(a, &mark, 1, pos, routine)) return;
  if (!touchDate(a, routine)) return;
  if (!flushIfWanted(a, a.fd, routine)) return;
  ActivityTick();
  if (a.record && a.record->size() > 0) a.record->data()[0] = mark;
}
}  // namespace

void DeleteRec() { writeMark(dbf::DeletedMark, "DeleteRec"); }
void RecallRec() { writeMark(dbf::LiveMark, "RecallRec"); }

void Pack() {
  Area* ap = detail::NeedTable("Pack");
  if (!ap || !writable(*ap, "Pack")) return;
  Area& a = *ap;
  if (!detail::IdentitiesBeforePack(current, a)) {
    detail::FileError(errno, "Unable to mark the identities of the records removed from", a.path, "Pack");
    return;
  }
  if (!movePacked(a, PackMark{1, 0}, false, "Pack")) {
    // Records moved and the count not yet written: the table holds some
    // records twice until the next open finishes the pack.
    if (a.packInterrupted) {
      a.damaged = true;
      a.readOnly = true;
      a.readOnlyWhy = "its pack was interrupted and is finished at the next open";
    }
    return;
  }
  a.recNo = 0;
  a.eof = true;
  detail::IdentitiesPacked(current, a);
  if (IndexHooks* h = anyIndex()) h->reindex();
  GoTop();
}

void ClearRecord() {
  Area* ap = detail::NeedTable("ClearRecord");
  if (!ap || !needRecord(*ap, "ClearRecord")) return;
  if (ap->record->size() != ap->recordLen) ap->record->setLayout(ap->layout);
  ap->record->clear();
}

// ---- reading without moving ---------------------------------------------------

namespace {

// Esc typed while a long walk runs (only when Esc is to end searches).
// Other keys typed meanwhile are kept and given back afterwards, in order.
class EscWatch {
 public:
  ~EscWatch() {
    if (!HaveConsole()) return;
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) TheConsole().unreadKey(*it);
  }
  bool pressed() {
    if (!Settings().escEndsEntry || !HaveConsole()) return false;
    Console& con = TheConsole();
    while (con.keyPressed()) {
      Key k = con.readKey();
      if (k.ch == 27) return true;
      kept_.push_back(k);
    }
    return false;
  }

 private:
  std::vector<Key> kept_;
};

// What one search looks at in a record: the bytes upper-cased once, then
// each field's piece alone, so that a match never spans two fields.
class RecordMatcher {
 public:
  explicit RecordMatcher(std::string needle) : needle_(std::move(needle)), emptyDate_(EmptyDate()) {}

  bool holds(const Record& rec) {
    const TableLayout* layout = rec.layout().get();
    if (!layout || rec.size() != layout->recordLength()) return false;
    upper_.assign(rec.bytes());
    for (char& c : upper_)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::string_view all(upper_);
    for (int k = 1; k <= layout->fieldCount(); ++k) {
      const FieldInfo& f = layout->field(k);
      if (f.type == 'M') continue;
      std::string_view piece = all.substr(size_t(f.offset), size_t(f.length));
      if (f.type == 'D') {
        // Dates are compared as shown; a blank one shows the empty date.
        date_ = isDateDigits(piece) ? DateDisplay(piece) : emptyDate_;
        piece = date_;
      }
      if (piece.find(needle_) != std::string_view::npos) return true;
    }
    return false;
  }

 private:
  static bool isDateDigits(std::string_view s) {
    if (s.size() != 8) return false;
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  }

  std::string needle_, emptyDate_, upper_, date_;
};

}  // namespace

// Search compares without regard to the case of the letters A-Z, field by
// field (a match never spans two fields; dates are compared as shown;
// memo texts are not searched). It sees only visible records: the filter
// and hidden deleted records apply, as they do to movement.
bool Search(std::string_view text, bool fromTop) {
  Area* ap = detail::NeedTable("Search");
  if (!ap || !needRecord(*ap, "Search")) return false;
  Area& a = *ap;
  std::string needle = UpperAscii(text);
  if (needle.empty()) return false;
  uint32_t home = a.eof ? a.count + 1 : a.recNo;
  uint32_t start = fromTop ? 1 : (a.eof ? a.count + 1 : a.recNo + 1);
  uint32_t hit = 0;
  EscWatch esc;
  RecordMatcher matcher(needle);
  for (uint32_t r = start; r <= a.count; ++r) {
    if ((r & 63) == 0 && esc.pressed()) break;
    if (!load(a, r, "Search")) return false;
    if (visible(a) && matcher.holds(*a.record)) {
      hit = r;
      break;
    }
  }
  GO(hit ? hit : (home >= 1 ? home : a.count + 1));
  return hit != 0;
}

std::string Peek(int field, uint32_t recNo) {
  Area* ap = detail::NeedTable("Peek");
  if (!ap) return {};
  Area& a = *ap;
  if (field < 1 || field > a.layout->fieldCount()) {
    RaiseError(Err::InvalidParameter, "Field number " + std::to_string(field) +
                                          " out of range in " + a.name + " [Peek]");
    return {};
  }
  if (recNo < 1 || recNo > a.count) {
    RaiseError(Err::BeyondRange, "Record " + std::to_string(recNo) + " out of range 1.." +
                                     std::to_string(a.count) + " in " + a.name + " [Peek]");
    return {};
  }
  std::string buf(a.recordLen, ' ');
  if (!readRecord(a, recNo, buf.data(), "Peek")) return {};
  const FieldInfo& f = a.layout->field(field);
  return buf.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
}

namespace {
const FieldInfo* fieldOf(int k, const char* routine) {
  Area* ap = detail::NeedTable(routine);
  if (!ap) return nullptr;
  if (k < 1 || k > ap->layout->fieldCount()) {
    RaiseError(Err::InvalidParameter, "Field number " + std::to_string(k) + " out of range in " +
                                          ap->name + " [" + routine + "]");
    return nullptr;
  }
  return &ap->layout->field(k);
}
}  // namespace

int FieldCount() {
  const Area& a = areas[current];
  return a.open() ? a.layout->fieldCount() : 0;
}

std::string Field(int k) {
  const FieldInfo* f = fieldOf(k, "Field");
  return f ? f->name : std::string();
}

char FieldType(int k) {
  const FieldInfo* f = fieldOf(k, "FieldType");
  return f ? f->type : '\0';
}

int FieldLen(int k) {
  const FieldInfo* f = fieldOf(k, "FieldLen");
  return f ? f->length : 0;
}

int FieldDec(int k) {
  const FieldInfo* f = fieldOf(k, "FieldDec");
  return f ? f->decimals : 0;
}

FieldValue FieldAddress(int k) {
  FieldValue v;
  const FieldInfo* f = fieldOf(k, "FieldAddress");
  if (!f) return v;
  Area& a = areas[current];
  if (!needRecord(a, "FieldAddress")) return v;
  const Record& rec = *a.record;
  v.type = f->type;
  switch (f->type) {
    case 'D': v.text = rec.date(k); break;
    case 'N':
    case 'F':
      v.real = rec.number(k);
      v.integer = rec.integer(k);
      v.text = rec.raw(k);
      break;
    case 'L': v.logical = rec.logical(k); v.text = rec.raw(k); break;
    case 'M': v.memo = rec.memo(k); v.text = rec.raw(k); break;
    default: v.text = rec.raw(k); break;
  }
  return v;
}

bool Deleted() {
  const Area& a = areas[current];
  return a.open() && !a.eof && a.record && a.record->deleted();
}

}  // namespace vx
