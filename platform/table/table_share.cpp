// Several programs on one table: the opening locks, the header lock of
// appends, record locks, and reading again what other programs wrote.
// LOCKING.md at the top of the source tree describes the discipline.
#include <chrono>
#include <cstring>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/locks.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"

namespace vx {

using namespace detail;

namespace detail {

namespace {

constexpr int64_t HeaderLeaseNanoseconds = 5'000'000;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void dropHeaderLease(Area& a) {
  if (!a.headerLeased || a.headerBusy) return;
  a.headerLeased = false;
  if (a.open()) UnlockRange(a.file, HeaderLockByte, 1);
}

void dropHeaderLeases() {
  for (int i = 1; i <= MaxAreas; ++i) dropHeaderLease(AreaAt(i));
}

}  // namespace

bool takeHeaderForAppend(Area& a, const char* routine) {
  if (!a.shared) return true;
  if (a.headerLeased && nowNs() - a.headerLeaseStart < HeaderLeaseNanoseconds) return true;
  dropHeaderLease(a);
  AddIdleRelease(dropHeaderLeases);
  if (LockRange(a.file, HeaderLockByte, 1, LockKind::Exclusive, true) != 0) {
    detail::FileError("Unable to lock table", a.path, routine);
    return false;
  }
  refreshCount(a);  // before the lease is marked: with it the count is not read
  a.headerLeased = true;
  a.headerLeaseStart = nowNs();
  return true;
}

bool refreshCount(Area& a) {
  if (!a.shared || a.damaged || a.headerLeased) return true;
  unsigned char b[4];
  if (readBytes(a.file, b, sizeof b, dbf::OffRecCount) != long(sizeof b)) return true;  // the next read tells
  const uint32_t n = dbf::get32(b);
  // Only a pack makes a table shorter, and none runs while this program
  // has the table open.
  if (n <= a.count || n > dbf::MaxRecords) return true;
  int64_t size = sizeOf(a.file);
  if (size < 0 || uint64_t(size) < a.headerLen + uint64_t(n) * a.recordLen) return true;
  const bool atEnd = a.eof && a.recNo == a.count + 1;
  a.count = n;
  if (atEnd) a.recNo = n + 1;
  a.readAhead.drop();
  return true;
}

bool lockForOpening(Area& a, RangeLock& header) {
  if (RangeLocksWork(a.file, a.path)) {
    a.shared = true;
    // Serializes openers with appenders: what lies past the counted
    // records is looked at and mended only while nobody appends.
    int rc = header.acquire(a.file, HeaderLockByte, 1, a.readOnly ? LockKind::Shared : LockKind::Exclusive, true);
    if (rc != 0) {
      detail::FileError("Unable to lock table", a.path, "USE");
      return false;
    }
    return true;
  }
  // No working locks: one program alone, as the whole file's lock says.
  if (int locked = a.file.lock(); locked != 0) {
    if (locked == Err::FileInUse)
      RaiseError(Err::FileInUse, "Table " + a.path + " is in use by another program; nothing was changed [USE]");
    else
      detail::FileError("Unable to lock table", a.path, "USE");
    return false;
  }
  Notices().push_back("The file system of " + baseName(a.path) + FileExtension(a.path) +
                      " gives no working locks: the program uses it alone, and a second copy is refused.");
  return true;
}

bool takeOpenLock(Area& a, bool alone) {
  if (!a.shared) return true;
  const LockKind kind = alone && !a.readOnly ? LockKind::Exclusive : LockKind::Shared;
  int rc = LockRange(a.file, OpenLockByte, 1, kind, false);
  if (rc == 0) return true;
  if (rc != Err::FileInUse) {
    detail::FileError("Unable to lock table", a.path, "USE");
    return false;
  }
  if (kind == LockKind::Exclusive)
    RaiseError(Err::FileInUse, "Table " + a.path +
                                   " was being packed and is open in another program; the pack is finished when it "
                                   "is opened alone. Nothing was changed [USE]");
  else
    RaiseError(Err::FileInUse, "Table " + a.path + " is being packed by another program; nothing was changed [USE]");
  return false;
}

void shareAgain(Area& a) {
  if (a.shared) LockRange(a.file, OpenLockByte, 1, LockKind::Shared, false);
}

bool takeTableAlone(Area& a, const char* routine) {
  if (!a.shared) return true;
  int rc = LockRange(a.file, OpenLockByte, 1, LockKind::Exclusive, false);
  if (rc == 0) return true;
  if (rc == Err::FileInUse)
    RaiseError(Err::FileInUse, "Table " + a.path + " is open in another program and cannot be packed now [" +
                                   routine + "]");
  else
    detail::FileError("Unable to lock table", a.path, routine);
  return false;
}

}  // namespace detail

bool TableShared() {
  Area& a = CurArea();
  return a.open() && a.shared;
}

bool TableOpenElsewhere() {
  Area& a = CurArea();
  return a.open() && a.shared && RangeLockedElsewhere(a.file, OpenLockByte, 1, LockKind::Exclusive);
}

bool LockRecord(uint32_t recNo) {
  Area* ap = NeedTable("LockRecord");
  if (!ap) return false;
  Area& a = *ap;
  if (!a.shared) return true;
  if (a.lockedRecord == recNo) return true;
  UnlockRecord();
  if (recNo < 1) return false;
  if (LockRange(a.file, RecordLockBase + recNo, 1, a.readOnly ? LockKind::Shared : LockKind::Exclusive, false) != 0) {
    ReleaseIdleLocks();  // whoever holds it may be waiting for this program's leases
    return false;
  }
  a.lockedRecord = recNo;
  return true;
}

void UnlockRecord() {
  Area& a = CurArea();
  if (!a.open() || a.lockedRecord == 0) return;
  UnlockRange(a.file, RecordLockBase + a.lockedRecord, 1);
  a.lockedRecord = 0;
}

bool RecordLockedElsewhere(uint32_t recNo) {
  Area& a = CurArea();
  return a.open() && a.shared && recNo >= 1 &&
         RangeLockedElsewhere(a.file, RecordLockBase + recNo, 1, LockKind::Shared);
}

void RefreshFromFile() {
  Area* ap = NeedTable("RefreshFromFile");
  if (!ap || !ap->shared) return;
  Area& a = *ap;
  refreshCount(a);
  a.readAhead.drop();
  a.lastRead = 0;
  if (a.eof || a.recNo < 1 || a.recNo > a.count || !a.record) return;
  // Read past the read-ahead window, and not counted as the activity of
  // a walk: it is no step of one.
  std::string bytes(a.recordLen, ' ');
  if (readBytes(a.file, bytes.data(), a.recordLen, a.headerLen + uint64_t(a.recNo - 1) * a.recordLen) !=
      long(a.recordLen))
    return;  // the next move reports it
  if (a.record->size() != a.recordLen) a.record->setLayout(a.layout);
  std::memcpy(a.record->data(), bytes.data(), a.recordLen);
  finishMove(a);
}

bool StoredRecord(uint32_t recNo, std::string& bytes) {
  Area* ap = NeedTable("StoredRecord");
  if (!ap) return false;
  Area& a = *ap;
  if (recNo > a.count) refreshCount(a);
  if (recNo < 1 || recNo > a.count) return false;
  bytes.assign(a.recordLen, ' ');
  long got = readBytes(a.file, bytes.data(), a.recordLen, a.headerLen + uint64_t(recNo - 1) * a.recordLen);
  return got == long(a.recordLen);
}

AppendsPaused::AppendsPaused() {
  Area& a = CurArea();
  if (!a.open() || !a.shared || a.headerLeased) return;  // the lease keeps appends out already
  if (LockRange(a.file, HeaderLockByte, 1, LockKind::Shared, true) != 0) return;
  area_ = CurrentArea();
  refreshCount(a);
}

AppendsPaused::~AppendsPaused() {
  if (area_ == 0) return;
  Area& a = AreaAt(area_);
  if (a.open()) UnlockRange(a.file, HeaderLockByte, 1);
}

}  // namespace vx
