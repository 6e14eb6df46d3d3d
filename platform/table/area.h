// The state of one work area, shared by the table layer's source files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/locks.h"
#include "platform/table/read_ahead.h"
#include "platform/table/table.h"

namespace vx {
class IndexHooks;
}

namespace vx::detail {

// How far a pack got (the header's pack mark, dbf_format.h).
struct PackMark {
  uint32_t s = 0, k = 0;
};

// The table's locks (LOCKING.md): bytes far past any record, so that a
// lock never stands for data.
constexpr uint64_t OpenLockByte = LockRegion;        // shared by every user, exclusive for a pack
constexpr uint64_t HeaderLockByte = LockRegion + 1;  // exclusive while the count changes
constexpr uint64_t MemoLockByte = LockRegion + 2;    // exclusive while a memo is added
constexpr uint64_t RecordLockBase = LockRegion + 16; // + n: record n while it is changed

struct Area {
  File file;  // the DBF, locked while open
  std::string name;      // as opened, without extension ("VENDALUX")
  std::string path;      // the DBF as found on disk
  std::shared_ptr<const TableLayout> layout;
  uint8_t version = 0;
  uint32_t headerLen = 0;
  uint32_t recordLen = 0;
  uint32_t count = 0;
  // The file holds fewer records than the header counts: reads of the
  // missing ones fail and nothing is ever written.
  bool damaged = false;
  // Opened without write access (the table or its memo file is read-only,
  // or the file is damaged): why, for the refusal of every write.
  bool readOnly = false;
  std::string readOnlyWhy;
  bool dateWritten = false;
  // A pack stopped after it moved records (its mark is in the header);
  // the mark as read at open.
  bool packInterrupted = false;
  PackMark packMark;  // last-update date written this session

  File memo;  // the DBT, when the table has memo fields
  std::string memoPath;
  // Where memo block n starts: n x memoBlockSize (512 but in some
  // dBase IV memo files).
  uint32_t memoBlockSize = 512;
  // The memo block last read byte by byte (MemoReadByte); dropped
  // whenever the memo file is written.
  uint64_t memoCacheBlock = UINT64_MAX;
  std::string memoCache;

  // Sequential record reads are served from the read-ahead window;
  // lastRead (0: none yet) tells when reads run in order.
  ReadAhead readAhead;
  uint32_t lastRead = 0;
  std::string spare;  // a record read outside the window

  uint32_t recNo = 0;
  bool eof = true;
  bool bof = true;
  Record* record = nullptr;
  FilterFunc filter;
  MoveCallback afterMove;
  bool inCallback = false;

  // Opened with byte-range locks: other programs may have the table open
  // and change it (off: the whole file is locked, one program alone).
  bool shared = false;
  uint32_t lockedRecord = 0;  // the record this program holds locked (0: none)
  // The header lock kept after an append for the appends that follow (an
  // import takes it once, not once a record), for a few milliseconds and
  // never while the program waits; nobody else appends meanwhile, so the
  // count needs no reading. busy: an append is using it.
  bool headerLeased = false;
  bool headerBusy = false;
  int64_t headerLeaseStart = 0;

  bool open() const { return file.isOpen(); }
};

Area& CurArea();
// Reports "[routine]" error 215 and returns nullptr when no table is open.
Area* NeedTable(const char* routine);
// Raises the file layer's last failure (LastFileFailure()) for the
// area's memo or table file: "WHAT: FILE (REASON) [ROUTINE]".
void FileError(const std::string& what, const std::string& file, const char* routine);
// File::readAt as a count: the bytes read (short only at the end of the
// file), or -1 after a failure.
long readBytes(File& f, void* buf, size_t n, uint64_t pos);
// The file's size, or -1 after a failure.
int64_t sizeOf(File& f);

constexpr int InvalidFormat = Err::InvalidFormat;

// The table layer's shared state and helpers, for its source files alone
// (table.cpp: work areas; table_open.cpp, table_move.cpp, table_write.cpp,
// table_share.cpp
// The header's count read again, for a table other programs append to;
// false after reporting a count the file has no room for.
bool refreshCount(Area& a);
// The header lock for an append: the lease when it is held and young,
// else taken (waiting) and the count read again. False after reporting.
bool takeHeaderForAppend(Area& a, const char* routine);
// The first lock of a table being opened: with working byte-range locks
// the header lock (held in `header` until the opening is done), else the
// whole file's lock of one program alone. False after reporting.
bool lockForOpening(Area& a, RangeLock& header);
// The open lock: shared, or exclusive when the table must be had alone
// (an interrupted pack is finished). False after reporting.
bool takeOpenLock(Area& a, bool alone);
// The exclusive open lock of a pack, and back to shared afterwards.
bool takeTableAlone(Area& a, const char* routine);
void shareAgain(Area& a);

// table_pack.cpp).
Area& AreaAt(int area);
int AreaNumber(const Area& a);
// What the last USE found and the user should be told.
std::vector<std::string>& Notices();
IndexHooks* Hooks();
// The index engine's hooks, when slot 1 of the current area holds an
// index (activeIndex) or any slot does (anyIndex).
IndexHooks* activeIndex();
IndexHooks* anyIndex();
// The name with ext added when it has no extension; the last component
// without its extension.
std::string withExtension(std::string_view name, std::string_view ext);
std::string baseName(std::string_view name);

// table_open.cpp
void closeArea(Area& a);
void markReadOnly(Area& a, const std::string& why);

// table_move.cpp
const char* recordAt(Area& a, uint32_t n, char* spare, const char* routine);
bool readRecord(Area& a, uint32_t n, char* buf, const char* routine);
bool load(Area& a, uint32_t n, const char* routine);
void toEnd(Area& a);
bool visible(Area& a);
std::string positionFinding(const Area& a);
void finishMove(Area& a);
void reachEnd(Area& a, IndexHooks* idx);

// table_write.cpp
bool flushIfWanted(Area& a, const char* routine);
bool writable(Area& a, const char* routine);
void todayBytes(unsigned char* p);
bool writeBytes(Area& a, const void* p, size_t n, uint64_t pos, const char* routine);
bool writeCount(Area& a, uint32_t count, const char* routine);
bool touchDate(Area& a, const char* routine);
std::string recordBytes(const Area& a);
bool needRecord(Area& a, const char* routine);
bool recordFits(Area& a, const char* routine);
bool needCurrent(Area& a, const char* routine);

// table_share.cpp
// The header's count read again, for a table other programs append to;
// false after reporting a count the file has no room for.
bool refreshCount(Area& a);
// The header lock for an append: the lease when it is held and young,
// else taken (waiting) and the count read again. False after reporting.
bool takeHeaderForAppend(Area& a, const char* routine);
// The first lock of a table being opened: with working byte-range locks
// the header lock (held in `header` until the opening is done), else the
// whole file's lock of one program alone. False after reporting.
bool lockForOpening(Area& a, RangeLock& header);
// The open lock: shared, or exclusive when the table must be had alone
// (an interrupted pack is finished). False after reporting.
bool takeOpenLock(Area& a, bool alone);
// The exclusive open lock of a pack, and back to shared afterwards.
bool takeTableAlone(Area& a, const char* routine);
void shareAgain(Area& a);

// table_pack.cpp
// The header's pack mark; false when there is none (or it is not whole).
bool decodeMark(const unsigned char* p, PackMark& m);
std::string journalPath(const Area& a);
bool finishInterruptedPack(Area& a, const PackMark& m);

}  // namespace vx::detail
