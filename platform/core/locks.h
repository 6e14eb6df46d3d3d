// Byte-range locks of open files, the locks several copies of the program
// on one shared directory use to keep out of each other's way (LOCKING.md
// at the top of the source tree says who locks what, and when).
//
// The locks are the system's open-file-description locks: they belong to
// the open File, not to the process, so closing another descriptor of
// the same file in this program never drops them, and two Files of one
// file in this program conflict as two programs would. They are advisory
// (they keep out only those who ask) and end with the File or the
// process, however it ends. Network file systems that carry POSIX locks
// (NFSv4, SMB with its POSIX extensions or byte-range locking) pass them
// to the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/files.h"

namespace vx {

enum class LockKind { Shared, Exclusive };

// Where the locks lie: a range this far into a file is past any data a
// table or index can hold, so a lock there never stands for bytes.
constexpr uint64_t LockRegion = uint64_t(1) << 40;

// Locks len bytes at start of the open file. wait: until the lock can be
// had (a holder that dies loses its lock); otherwise at once or not at
// all. 0 on success; Err::FileInUse when another holds a conflicting lock
// (and wait was false); Err::AccessDenied where the file system gives no
// locks. A lock already held on those bytes by this File is changed to
// the kind asked for (a refused change keeps the old one).
int LockRange(File& file, uint64_t start, uint64_t len, LockKind kind, bool wait);
int UnlockRange(File& file, uint64_t start, uint64_t len);
// Another open file holds a lock on those bytes that keeps out `kind`.
bool RangeLockedElsewhere(File& file, uint64_t start, uint64_t len, LockKind kind);

// The lock probe: the file system of the file's directory gives locks
// that keep a second open file out. A file system without locks, or with
// locks that each open file gets regardless of the others (some FUSE and
// cloud-drive folders), says no. `name` is the file's name, opened a
// second time for the test.
bool RangeLocksWork(File& file, std::string_view name);

// Locks held past their operation only to spare system calls (a reader's
// lease on an index) are let go before the program waits: for a key, for
// a delay, or for any lock (so that two programs never wait for each
// other's leases). Their owners register how to let them go.
void AddIdleRelease(void (*release)());
void ReleaseIdleLocks();

// The open file is still the one the name stands for (a file put in its
// place by rename, as a pack does, is another one).
bool StillNamed(File& file, std::string_view name);

// For tests: the probe says no, as on a file system without locks.
void SetRangeLocksDisabled(bool disabled);

// A range held for a scope: released when the object goes.
class RangeLock {
 public:
  RangeLock() = default;
  RangeLock(File& file, uint64_t start, uint64_t len, LockKind kind, bool wait) {
    acquire(file, start, len, kind, wait);
  }
  ~RangeLock() { release(); }
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;
  int acquire(File& file, uint64_t start, uint64_t len, LockKind kind, bool wait);
  void release();
  bool held() const { return file_ != nullptr; }

 private:
  File* file_ = nullptr;
  uint64_t start_ = 0, len_ = 0;
};

// The small files every copy writes (LASTINV.DAT, MiniMemo.Dat,
// CCFILE.CCF) are replaced or appended whole, so their own inode is no
// place for a lock: each has a byte of the customer table VENDALUX.DBF
// in the working directory (far past its records, beside the table's own
// locks), held exclusively while the file is read and written.
enum class SharedFile { LastInvoice = 0, CallMemos = 1, DistributionList = 2 };
constexpr std::string_view DirectoryLockFile = "VENDALUX.DBF";
constexpr uint64_t SharedFileLockBase = LockRegion + 8;

// Holds the lock of one shared file for a scope, waiting for it. Where
// there is no customer table to lock (a directory of the tools alone), it
// cannot be written, or the file system gives no locks, it holds nothing
// and the work goes on as by one copy.
class SharedFileLock {
 public:
  explicit SharedFileLock(SharedFile which);
  ~SharedFileLock() = default;
  SharedFileLock(const SharedFileLock&) = delete;
  SharedFileLock& operator=(const SharedFileLock&) = delete;
  bool held() const { return lock_.held(); }

 private:
  File file_;
  RangeLock lock_;
};

}  // namespace vx
