// The identity file beside a table (identity.h), kept in step by the
// table layer through the entry points in identity_hooks.h.
//
// IDENTITY FILE (NAME.UID): a dBase III table, little-endian.
//
//   offset  size  contents
//   0       1     0x03
//   1       3     date of the last update
//   4       4     row count
//   8       2     header length, 65
//   10      2     row length, 65
//   12      20    zero
//   32      32    the field: "IDENTITY", type C, length 64
//   64      1     0x0D
//   65            the rows: a mark (' ', or '*' while a pack of the table
//                 is under way: the row of a record the pack removes),
//                 the identity padded with blanks
//   after the last row: 0x1A
//
// Rows are written before the count, as in the table. Row n is the
// identity of record n. A pack writes the compacted rows into NAME.UI$
// and renames it over the file, so a stopped pack leaves the old rows
// whole, their marks telling which to drop.
#include "platform/table/identity.h"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/table/append_batch.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/identity_hooks.h"

namespace vx {

namespace {

constexpr uint32_t HeaderLength = 65;
constexpr uint32_t RowLength = 1 + MaxIdentityLength;
constexpr uint32_t OffCount = 4;
constexpr uint32_t OffHeaderLength = 8;
constexpr uint32_t OffRowLength = 10;
constexpr uint32_t OffField = 32;
constexpr uint32_t OffFieldType = OffField + 11;
constexpr uint32_t OffFieldLength = OffField + 16;
constexpr const char* FieldName = "IDENTITY";
constexpr unsigned char Version = 0x03;
constexpr unsigned char HeaderEnd = 0x0D;
constexpr char EndMark = 0x1A;
constexpr char LiveMark = ' ';
constexpr char DroppedMark = '*';
constexpr uint32_t ChunkRows = 4096;  // rows moved or read at a time
constexpr const char* Extension = ".UID";
constexpr const char* PackedExtension = ".UI$";

struct IdentityFile {
  File file;
  std::string path;
  uint32_t count = 0;
  bool writable = false;
  std::string next;  // SetNextIdentity
  // Rows of an append batch not yet written: written a chunk at a time,
  // and before anything else reads or writes the file.
  std::string pending;
  uint32_t pendingRows = 0;
  // The rows last read, for walks in record order.
  uint32_t cacheFirst = 0;
  std::string cache;
};

IdentityFile files[MaxAreas + 1];
std::vector<std::string> keptNames;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

uint64_t rowAt(uint32_t n) { return HeaderLength + uint64_t(n - 1) * RowLength; }

std::string headerBytes(uint32_t count) {
  std::string h(HeaderLength, '\0');
  h[0] = char(Version);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = char(tm.tm_year), h[2] = char(tm.tm_mon + 1), h[3] = char(tm.tm_mday);
  dbf::put32(reinterpret_cast<unsigned char*>(h.data()) + OffCount, count);
  h[OffHeaderLength] = char(HeaderLength & 0xFF), h[OffHeaderLength + 1] = char(HeaderLength >> 8);
  h[OffRowLength] = char(RowLength & 0xFF), h[OffRowLength + 1] = char(RowLength >> 8);
  std::memcpy(h.data() + OffField, FieldName, std::strlen(FieldName));
  h[OffFieldType] = 'C';
  h[OffFieldLength] = char(MaxIdentityLength);
  h[HeaderLength - 1] = char(HeaderEnd);
  return h;
}

std::string rowBytes(std::string_view id, char mark = LiveMark) {
  std::string r(RowLength, ' ');
  r[0] = mark;
  std::memcpy(r.data() + 1, id.data(), std::min(id.size(), size_t(MaxIdentityLength)));
  return r;
}

std::string identityOfRow(std::string_view row) {
  std::string id(row.substr(1));
  while (!id.empty() && id.back() == ' ') id.pop_back();
  return id;
}

bool writeCount(IdentityFile& f, uint32_t count) {
  unsigned char c[4];
  dbf::put32(c, count);
  if (f.file.writeAt(OffCount, c, sizeof c) != 0) return false;
  if (WriteThrough() && f.file.flush() != 0) return false;
  f.count = count;
  return true;
}

// Rows appended after the last, then the end mark, then the count.
bool appendRows(IdentityFile& f, const std::string& rows, uint32_t n) {
  std::string bytes = rows + EndMark;
  if (f.file.writeAt(rowAt(f.count + 1), bytes.data(), bytes.size()) != 0) return false;
  if (WriteThrough() && f.file.flush() != 0) return false;
  f.cache.clear();
  return writeCount(f, f.count + n);
}

bool appendNewIdentities(IdentityFile& f, uint32_t upTo) {
  while (f.count < upTo) {
    uint32_t n = std::min(ChunkRows, upTo - f.count);
    std::string rows;
    for (uint32_t i = 0; i < n; ++i) rows += rowBytes(NewIdentity());
    if (!appendRows(f, rows, n)) return false;
  }
  return true;
}

bool readRows(File& file, uint32_t first, uint32_t n, std::string& out) {
  out.resize(size_t(n) * RowLength);
  size_t got = 0;
  return file.readAt(rowAt(first), out.data(), out.size(), &got) == 0 && got == out.size();
}

// A file that could not be written whole is not left behind.
bool createFile(const std::string& path, File& file) {
  std::string bytes = headerBytes(0) + EndMark;
  if (file.open(path, FileMode::Create) == 0 && file.writeAt(0, bytes.data(), bytes.size()) == 0 &&
      file.flush() == 0)
    return true;
  file.close();
  RemoveFile(path);
  return false;
}

// The header is one this layer wrote; its count.
bool readHeader(File& file, uint32_t& count) {
  unsigned char h[HeaderLength];
  size_t got = 0;
  if (file.readAt(0, h, sizeof h, &got) != 0 || got != sizeof h) return false;
  if (h[0] != Version || dbf::get16(h + OffHeaderLength) != HeaderLength ||
      dbf::get16(h + OffRowLength) != RowLength || h[OffFieldType] != 'C' || h[OffFieldLength] != MaxIdentityLength ||
      std::memcmp(h + OffField, FieldName, std::strlen(FieldName)) != 0)
    return false;
  count = dbf::get32(h + OffCount);
  uint64_t size = 0;
  if (file.size(&size) != 0 || size < rowAt(count + 1)) return false;
  return true;
}

// The rows not marked dropped, counted.
bool countLive(IdentityFile& f, uint32_t& live) {
  live = 0;
  std::string rows;
  for (uint32_t first = 1; first <= f.count; first += ChunkRows) {
    uint32_t n = std::min(ChunkRows, f.count - first + 1);
    if (!readRows(f.file, first, n, rows)) return false;
    for (uint32_t i = 0; i < n; ++i) live += rows[size_t(i) * RowLength] != DroppedMark;
  }
  return true;
}

// Writes the rows not marked dropped into NAME.UI$ and puts it in place.
bool compact(IdentityFile& f) {
  std::string packed = ChangeExtension(f.path, PackedExtension);
  File out;
  std::string header = headerBytes(0);
  if (out.open(packed, FileMode::Create) != 0 || out.writeAt(0, header.data(), header.size()) != 0) return false;
  uint32_t kept = 0;
  std::string rows, keep;
  for (uint32_t first = 1; first <= f.count; first += ChunkRows) {
    uint32_t n = std::min(ChunkRows, f.count - first + 1);
    if (!readRows(f.file, first, n, rows)) return false;
    keep.clear();
    for (uint32_t i = 0; i < n; ++i)
      if (rows[size_t(i) * RowLength] != DroppedMark) keep.append(rows, size_t(i) * RowLength, RowLength);
    if (!keep.empty() && out.writeAt(rowAt(kept + 1), keep.data(), keep.size()) != 0) return false;
    kept += uint32_t(keep.size() / RowLength);
  }
  header = headerBytes(kept);
  char end = EndMark;
  if (out.writeAt(rowAt(kept + 1), &end, 1) != 0 || out.writeAt(0, header.data(), header.size()) != 0 ||
      out.flush() != 0 || out.close() != 0)
    return false;
  f.file.close();
  if (!RenameFile(packed, f.path)) return false;
  f.cache.clear();
  if (f.file.open(f.path, FileMode::ReadWrite) != 0) return false;
  f.count = kept;
  return true;
}

bool flushPending(IdentityFile& f) {
  if (f.pendingRows == 0) return true;
  std::string rows;
  rows.swap(f.pending);
  uint32_t n = f.pendingRows;
  f.pendingRows = 0;
  return appendRows(f, rows, n);
}

// Every row replaced by a new identity.
bool renew(IdentityFile& f, uint32_t count) {
  f.file.close();
  if (!createFile(f.path, f.file)) return false;
  f.count = 0;
  f.cache.clear();
  return appendNewIdentities(f, count);
}

}  // namespace

void KeepIdentitiesFor(std::string_view tableName) {
  std::string n = upper(tableName);
  if (std::find(keptNames.begin(), keptNames.end(), n) == keptNames.end()) keptNames.push_back(n);
}

std::string IdentityFileOf(std::string_view tablePath) { return ChangeExtension(tablePath, Extension); }

bool ValidIdentity(std::string_view id) {
  if (id.empty() || id.size() > MaxIdentityLength || id[0] == '.') return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          std::string_view("-_.@:+=").find(c) != std::string_view::npos))
      return false;
  return true;
}

std::string NewIdentity() {
  // Random bytes fetched for many identities at once: an import of a
  // million cards asks the system a few thousand times, not a million.
  static unsigned char pool[16 * 256];
  static size_t left = 0;
  // A child of fork must not hand out its parent's next identities.
  static const bool forkWatched = pthread_atfork(nullptr, nullptr, [] { left = 0; }) == 0;
  if (left < 16 || !forkWatched) {
    size_t got = 0;
    while (got < sizeof pool) {
      ssize_t n = getrandom(pool + got, sizeof pool - got, 0);
      if (n > 0) got += size_t(n);
    }
    left = sizeof pool;
  }
  unsigned char b[16];
  std::memcpy(b, pool + sizeof pool - left, sizeof b);
  std::memset(pool + sizeof pool - left, 0, sizeof b);  // never handed out twice
  left -= sizeof b;
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4
  b[8] = (b[8] & 0x3F) | 0x80;  // the RFC 4122 variant
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
  }
  return out;
}

bool KeepsIdentities() { return files[CurrentArea()].file.isOpen(); }

std::string RecordIdentity(uint32_t recNo) {
  IdentityFile& f = files[CurrentArea()];
  if (!f.file.isOpen() || recNo == 0 || recNo > f.count + f.pendingRows) return "";
  if (recNo > f.count)
    return identityOfRow(std::string_view(f.pending).substr(size_t(recNo - f.count - 1) * RowLength, RowLength));
  uint32_t cached = uint32_t(f.cache.size() / RowLength);
  if (f.cache.empty() || recNo < f.cacheFirst || recNo >= f.cacheFirst + cached) {
    uint32_t n = std::min(ChunkRows, f.count - recNo + 1);
    if (!readRows(f.file, recNo, n, f.cache)) {
      f.cache.clear();
      return "";
    }
    f.cacheFirst = recNo;
  }
  return identityOfRow(std::string_view(f.cache).substr(size_t(recNo - f.cacheFirst) * RowLength, RowLength));
}

bool SetNextIdentity(std::string_view identity) {
  if (!ValidIdentity(identity)) return false;
  files[CurrentArea()].next = std::string(identity);
  return true;
}

namespace detail {

std::string IdentitiesOpened(int area, Area& a) {
  IdentityFile& f = files[area];
  f = IdentityFile{};
  std::string path = IdentityFileOf(a.path);
  bool exists = FileExists(path);
  if (!exists && std::find(keptNames.begin(), keptNames.end(), upper(a.name)) == keptNames.end()) return "";
  f.path = exists ? ResolveFileName(path) : path;
  const std::string file = f.path.substr(f.path.rfind('/') == std::string::npos ? 0 : f.path.rfind('/') + 1);
  f.writable = !a.readOnly && !a.damaged;
  if (!f.writable) {
    uint32_t count = 0;
    if (exists && f.file.open(f.path, FileMode::Read) == 0 && readHeader(f.file, count))
      f.count = std::min(count, a.count);
    else
      f.file.close();
    return "";
  }
  std::string packed = ChangeExtension(f.path, PackedExtension);
  if (FileExists(packed)) RemoveFile(ResolveFileName(packed));
  std::string notice;
  uint32_t count = 0;
  if (!exists) {
    if (!createFile(f.path, f.file)) return "The identities of the records cannot be kept in " + file + ".";
  } else if (f.file.open(f.path, FileMode::ReadWrite) != 0) {
    return "The identities of the records cannot be read from " + file + ".";
  } else if (!readHeader(f.file, count)) {
    notice = file + " was no identity file of this program; every record got a new identity.";
    if (!renew(f, 0)) return "The identities of the records cannot be kept in " + file + ".";
  } else {
    f.count = count;
  }
  // What lies past the counted rows is a row whose count was never written.
  char end = EndMark;
  uint64_t size = 0;
  if (f.file.size(&size) != 0 ||
      (size != rowAt(f.count + 1) + 1 &&
       (f.file.truncate(rowAt(f.count + 1)) != 0 || f.file.writeAt(rowAt(f.count + 1), &end, 1) != 0))) {
    f.file.close();
    return "The identities of the records cannot be kept in " + file + ".";
  }
  bool ok = true;
  if (f.count > a.count) {
    uint32_t live = 0;
    ok = countLive(f, live);
    if (ok && live == a.count) {
      ok = compact(f);  // the table's pack finished, its identities' not
    } else if (ok) {
      notice = file + " did not match the records of " + a.name +
               " (another program packed the table); every record got a new identity.";
      ok = renew(f, a.count);
    }
  }
  if (ok && f.count < a.count) ok = appendNewIdentities(f, a.count);  // appended by another program
  if (!ok) {
    f.file.close();
    return "The identities of the records cannot be kept in " + file + ".";
  }
  return notice;
}

void IdentityAppended(int area, Area& a) {
  IdentityFile& f = files[area];
  if (!f.file.isOpen() || !f.writable) return;
  std::string id = f.next.empty() ? NewIdentity() : f.next;
  f.next.clear();
  // A row that cannot be written now is given at the next open, with a
  // new identity, as for a record another program appended.
  if (f.count + f.pendingRows + 1 != a.count) return;
  if (!AppendBatchOpen()) {
    appendRows(f, rowBytes(id), 1);
    return;
  }
  f.pending += rowBytes(id);
  if (++f.pendingRows >= ChunkRows) flushPending(f);
}

bool IdentitiesFlushed(int area) {
  IdentityFile& f = files[area];
  return !f.file.isOpen() || flushPending(f);
}

bool IdentitiesBeforePack(int area, Area& a) {
  IdentityFile& f = files[area];
  if (!flushPending(f)) return false;
  if (!f.file.isOpen() || !f.writable || f.count != a.count) return true;
  const uint32_t perChunk = std::max<uint32_t>(1, uint32_t((size_t(1) << 20) / a.recordLen));
  std::string records, rows;
  for (uint32_t first = 1; first <= a.count; first += perChunk) {
    uint32_t n = std::min(perChunk, a.count - first + 1);
    records.resize(size_t(n) * a.recordLen);
    if (readBytes(a.file, records.data(), records.size(), a.headerLen + uint64_t(first - 1) * a.recordLen) !=
        long(records.size()))
      return false;
    for (uint32_t done = 0; done < n; done += ChunkRows) {
      uint32_t m = std::min(ChunkRows, n - done);
      if (!readRows(f.file, first + done, m, rows)) return false;
      for (uint32_t i = 0; i < m; ++i)
        rows[size_t(i) * RowLength] =
            records[size_t(done + i) * a.recordLen] == dbf::DeletedMark ? DroppedMark : LiveMark;
      if (f.file.writeAt(rowAt(first + done), rows.data(), rows.size()) != 0) return false;
    }
  }
  f.cache.clear();
  return f.file.flush() == 0;
}

void IdentitiesPacked(int area, Area& a) {
  IdentityFile& f = files[area];
  if (!f.file.isOpen() || !f.writable || f.count <= a.count) return;
  // When this fails the marks stay, and the next open finishes the work.
  compact(f);
}

void IdentitiesClosed(int area) {
  flushPending(files[area]);
  files[area] = IdentityFile{};
}

uint32_t IdentityRows(int area) {
  return files[area].file.isOpen() ? files[area].count + files[area].pendingRows : 0;
}

bool CutIdentities(const std::string& tablePath, uint32_t rows) {
  std::string path = IdentityFileOf(tablePath);
  if (!FileExists(path)) return true;
  File file;
  uint32_t count = 0;
  if (file.open(path, FileMode::ReadWrite) != 0) return false;
  if (!readHeader(file, count)) return true;  // renewed at open
  if (count <= rows) return true;
  unsigned char c[4];
  dbf::put32(c, rows);
  char end = EndMark;
  return file.truncate(rowAt(rows + 1)) == 0 && file.writeAt(rowAt(rows + 1), &end, 1) == 0 &&
         file.writeAt(OffCount, c, sizeof c) == 0 && file.flush() == 0;
}

}  // namespace detail

}  // namespace vx
