/*
 * Turns lock requests into fcntl calls on a File's descriptor and records refusals as the file
 * layer's last failure. Locking, unlocking and querying share one request builder; RangeLock
 * remembers a granted range so that it can undo it, and SharedFileLock pairs one with a File of
 * its own. The list of idle releases and the probe switch are shared by the whole process.
 */
#include "platform/core/locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/error.h"

namespace vx {

namespace {

bool locksDisabled = false;

// A len of 0 would mean everything from start to the end of the file, however far it grows.
struct flock rangeOf(short type, uint64_t start, uint64_t len) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(start);
  fl.l_len = off_t(len);
  fl.l_pid = 0;  // open-file-description locks want 0 here
  return fl;
}

// POSIX lets a conflicting lock be reported as either EAGAIN or EACCES, so both mean that another
// holder is in the way.
int lockFailure(int err) {
  if (err == EAGAIN || err == EACCES) return SetFileFailure(Err::FileInUse, "locked by another program");
  return SetFileFailure(Err::AccessDenied, std::string("no locks on this file system (") + std::strerror(err) + ")");
}

std::vector<void (*)()>& idleReleases() {
  // Built at first use, so registration works even from another file's static initialiser.
  static std::vector<void (*)()> releases;
  return releases;
}

}  // namespace

void AddIdleRelease(void (*release)()) {
  for (auto r : idleReleases())
    if (r == release) return;
  idleReleases().push_back(release);
}

uint32_t activityTicks = 0;

void ReleaseIdleLocks() {
  for (auto r : idleReleases()) r();
}

int LockRange(File& file, uint64_t start, uint64_t len, LockKind kind, bool wait) {
  if (!file.isOpen()) return SetFileFailure(Err::FileNotOpen, "File not open");
  if (wait) ReleaseIdleLocks();
  struct flock fl = rangeOf(kind == LockKind::Shared ? F_RDLCK : F_WRLCK, start, len);
  for (;;) {
    if (::fcntl(file.handle(), wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    // A signal can interrupt the wait; the same request is then made again.
    if (errno != EINTR) return lockFailure(errno);
  }
}

int UnlockRange(File& file, uint64_t start, uint64_t len) {
  if (!file.isOpen()) return 0;
  struct flock fl = rangeOf(F_UNLCK, start, len);
  return ::fcntl(file.handle(), F_OFD_SETLK, &fl) == 0 ? 0 : lockFailure(errno);
}

bool RangeLockedElsewhere(File& file, uint64_t start, uint64_t len, LockKind kind) {
  if (!file.isOpen()) return false;
  struct flock fl = rangeOf(kind == LockKind::Shared ? F_RDLCK : F_WRLCK, start, len);
  if (::fcntl(file.handle(), F_OFD_GETLK, &fl) != 0) return false;
  // The query overwrites fl with a conflicting lock, or sets only its type to F_UNLCK when the
  // range is free.
  return fl.l_type != F_UNLCK;
}

bool RangeLocksWork(File& file, std::string_view name) {
  if (locksDisabled || !file.isOpen()) return false;
  constexpr uint64_t ProbeByte = LockRegion + 3;
  // A shared lock needs only read access, and two copies probing at once can both have it.
  if (LockRange(file, ProbeByte, 1, LockKind::Shared, false) != 0) return false;
  File other;
  bool works = other.open(name, FileMode::Read) == 0 && RangeLockedElsewhere(other, ProbeByte, 1, LockKind::Exclusive);
  UnlockRange(file, ProbeByte, 1);
  return works;
}

bool StillNamed(File& file, std::string_view name) {
  struct stat open {}, named {};
  if (!file.isOpen() || ::fstat(file.handle(), &open) != 0) return false;
  if (::stat(ResolveFileName(name).c_str(), &named) != 0) return false;
  // Inode numbers are unique only within one device, so both must match.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void SetRangeLocksDisabled(bool disabled) { locksDisabled = disabled; }

int RangeLock::acquire(File& file, uint64_t start, uint64_t len, LockKind kind, bool wait) {
  release();
  int rc = LockRange(file, start, len, kind, wait);
  if (rc != 0) return rc;
  // Kept by address: the File must outlive this lock and not be moved meanwhile.
  file_ = &file;
  start_ = start;
  len_ = len;
  return 0;
}

void RangeLock::release() {
  if (!file_) return;
  UnlockRange(*file_, start_, len_);
  file_ = nullptr;
}

SharedFileLock::SharedFileLock(SharedFile which) {
  if (locksDisabled) return;
  const FileFailure before = LastFileFailure();
  // An exclusive lock needs a writable descriptor, hence ReadWrite. CallMemos (1) locks the byte
  // at LockRegion + 9.
  if (FileExists(DirectoryLockFile) && file_.open(DirectoryLockFile, FileMode::ReadWrite) == 0)
    lock_.acquire(file_, SharedFileLockBase + uint64_t(which), 1, LockKind::Exclusive, true);
  // A lock that cannot be had is no failure of the caller's own work.
  SetFileFailure(before.code, before.reason);
}

}  // namespace vx
