// The append batch (append_batch.h).
//
// JOURNAL (NAME.AP$ beside the table), little-endian, 40 bytes:
//
//   0   4  "VXAP"
//   4   4  the table's record count at the start
//   8   8  the table file's length at the start
//   16  8  the memo file's length at the start (0: no memo file)
//   24  4  the memo file's next free block at the start
//   28  4  the identity file's rows at the start
//   32  3  the table's date of the last update at the start, then a zero
//   36  4  FNV-1a of bytes 0..35
//
// It is written as NAME.AP~ and renamed, so a journal is whole or absent.
// While it exists the files may hold more than it says; putting them back
// cuts each to its old length and writes its old count, which is safe to
// repeat, and the journal goes last.
#include "platform/table/append_batch.h"

#include <cstring>
#include <string>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/identity.h"
#include "platform/table/identity_hooks.h"

namespace vx {

namespace {

constexpr char Magic[4] = {'V', 'X', 'A', 'P'};
constexpr size_t JournalSize = 40;
constexpr size_t OffCount = 4, OffTableSize = 8, OffMemoSize = 16, OffMemoNext = 24, OffIdentities = 28,
                 OffDate = 32, OffCheck = 36;
constexpr const char* JournalExtension = ".AP$";
constexpr const char* PartialExtension = ".AP~";

struct State {
  uint32_t count = 0;
  uint64_t tableSize = 0, memoSize = 0;
  uint32_t memoNext = 0, identities = 0;
  unsigned char date[3] = {};
};

bool batchOpen[MaxAreas + 1];

void put64(unsigned char* p, uint64_t v) {
  dbf::put32(p, uint32_t(v));
  dbf::put32(p + 4, uint32_t(v >> 32));
}
uint64_t get64(const unsigned char* p) { return dbf::get32(p) | uint64_t(dbf::get32(p + 4)) << 32; }

uint32_t check(const unsigned char* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

std::string journalOf(const detail::Area& a) { return ChangeExtension(a.path, JournalExtension); }

bool readJournal(const std::string& path, State& s) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes) || bytes.size() != JournalSize) return false;
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(p, Magic, sizeof Magic) != 0 || dbf::get32(p + OffCheck) != check(p, OffCheck)) return false;
  s.count = dbf::get32(p + OffCount);
  s.tableSize = get64(p + OffTableSize);
  s.memoSize = get64(p + OffMemoSize);
  s.memoNext = dbf::get32(p + OffMemoNext);
  s.identities = dbf::get32(p + OffIdentities);
  std::memcpy(s.date, p + OffDate, sizeof s.date);
  return true;
}

bool fail(const detail::Area& a, const char* routine) {
  detail::FileError("Error writing the append journal of", a.path, routine);
  return false;
}

// The table, its memo file and its identities as the journal says.
bool putBack(detail::Area& a, const State& s) {
  a.readAhead.drop();
  a.memoCacheBlock = UINT64_MAX;
  a.memoCache.clear();
  unsigned char c[4];
  dbf::put32(c, s.count);
  if (a.file.truncate(s.tableSize) != 0 || a.file.writeAt(dbf::OffDate, s.date, sizeof s.date) != 0 ||
      a.file.writeAt(dbf::OffRecCount, c, sizeof c) != 0 || a.file.flush() != 0)
    return false;
  a.count = s.count;
  // The first append wrote its record over the end mark.
  const uint64_t end = a.headerLen + uint64_t(s.count) * a.recordLen;
  const char mark = char(dbf::FileEnd);
  if (s.tableSize > end && (a.file.writeAt(end, &mark, 1) != 0 || a.file.flush() != 0)) return false;
  if (a.memo.isOpen() && s.memoSize > 0) {
    dbf::put32(c, s.memoNext);
    if (a.memo.truncate(s.memoSize) != 0 || a.memo.writeAt(dbf::MemoOffNextFree, c, sizeof c) != 0 ||
        a.memo.flush() != 0)
      return false;
  }
  return detail::CutIdentities(a.path, s.identities);
}

}  // namespace

bool BeginAppendBatch() {
  detail::Area* ap = detail::NeedTable("BeginAppendBatch");
  if (!ap) return false;
  detail::Area& a = *ap;
  if (a.readOnly || a.damaged) {
    RaiseError(Err::AccessDenied, "Table " + a.path + " is not written [BeginAppendBatch]");
    return false;
  }
  // Beside other programs the batch holds the header lock to its end: its
  // records can be cut away again only if nobody appended after them, and
  // nobody opening the table takes an unfinished batch for an abandoned one.
  if (!detail::takeHeaderForAppend(a, "BeginAppendBatch")) return false;
  detail::refreshCount(a);
  if (a.shared) a.headerBusy = true;
  unsigned char j[JournalSize] = {};
  std::memcpy(j, Magic, sizeof Magic);
  int64_t size = detail::sizeOf(a.file);
  int64_t memoSize = a.memo.isOpen() ? detail::sizeOf(a.memo) : 0;
  unsigned char next[4] = {};
  if (size < 0 || memoSize < 0 || detail::readBytes(a.file, j + OffDate, 3, dbf::OffDate) != 3 ||
      (a.memo.isOpen() && detail::readBytes(a.memo, next, sizeof next, dbf::MemoOffNextFree) != long(sizeof next)))
    return fail(a, "BeginAppendBatch");
  dbf::put32(j + OffCount, a.count);
  put64(j + OffTableSize, uint64_t(size));
  put64(j + OffMemoSize, uint64_t(memoSize));
  std::memcpy(j + OffMemoNext, next, sizeof next);
  dbf::put32(j + OffIdentities, detail::IdentityRows(CurrentArea()));
  dbf::put32(j + OffCheck, check(j, OffCheck));
  std::string partial = ChangeExtension(a.path, PartialExtension);
  File f;
  if (f.open(partial, FileMode::Create) != 0 || f.writeAt(0, j, sizeof j) != 0 || f.flush() != 0 ||
      f.close() != 0 || !RenameFile(partial, journalOf(a)))
    return fail(a, "BeginAppendBatch");
  batchOpen[CurrentArea()] = true;
  return true;
}

bool AppendBatchOpen() { return batchOpen[CurrentArea()]; }

bool CommitAppendBatch() {
  detail::Area* ap = detail::NeedTable("CommitAppendBatch");
  if (!ap) return false;
  detail::Area& a = *ap;
  if (!detail::IdentitiesFlushed(CurrentArea()) || a.file.flush() != 0 || (a.memo.isOpen() && a.memo.flush() != 0))
    return fail(a, "CommitAppendBatch");
  std::string identities = IdentityFileOf(a.path);
  if (FileExists(identities)) {
    File f;
    if (f.open(identities, FileMode::ReadWrite) != 0 || f.flush() != 0) return fail(a, "CommitAppendBatch");
  }
  if (!RemoveFile(ResolveFileName(journalOf(a)))) return fail(a, "CommitAppendBatch");
  batchOpen[CurrentArea()] = false;
  a.headerBusy = false;  // the lease may go now
  return true;
}

bool AbandonAppendBatch() {
  detail::Area* ap = detail::NeedTable("AbandonAppendBatch");
  if (!ap) return false;
  batchOpen[CurrentArea()] = false;
  struct LetGo {
    detail::Area& a;
    ~LetGo() { a.headerBusy = false; }
  } letGo{*ap};
  detail::IdentitiesFlushed(CurrentArea());  // written, then cut back with the rest
  std::string notice;
  if (!detail::UndoUnfinishedBatch(*ap, notice)) return false;
  detail::IdentitiesOpened(CurrentArea(), *ap);
  GoTop();
  return true;
}

namespace detail {

bool UndoUnfinishedBatch(Area& a, std::string& notice) {
  std::string partial = ChangeExtension(a.path, PartialExtension);
  if (FileExists(partial) && !a.readOnly) RemoveFile(ResolveFileName(partial));
  std::string journal = journalOf(a);
  if (!FileExists(journal) || a.readOnly) return true;
  journal = ResolveFileName(journal);
  State s;
  // Other programs have the table open: they may have appended after the
  // stopped import, and cutting it away would take their records too. It
  // is kept as far as it got.
  if (a.shared && RangeLockedElsewhere(a.file, OpenLockByte, 1, LockKind::Exclusive)) {
    if (readJournal(journal, s) && s.count < a.count) {
      std::string file = a.path.substr(a.path.rfind('/') == std::string::npos ? 0 : a.path.rfind('/') + 1);
      notice = "An import into " + file + " that did not finish is kept as far as it got (" +
               std::to_string(a.count - s.count) + " records): other programs have the table open.";
    }
    return RemoveFile(journal);
  }
  if (readJournal(journal, s) && s.count <= a.count) {
    if (!putBack(a, s)) {
      FileError("Unable to undo an unfinished import in", a.path, "USE");
      return false;
    }
    a.damaged = false;
    std::string file = a.path.substr(a.path.rfind('/') == std::string::npos ? 0 : a.path.rfind('/') + 1);
    notice = "An import into " + file + " that did not finish was undone.";
  }
  return RemoveFile(journal);
}

}  // namespace detail

}  // namespace vx
