// Writing records: Append, Replace, the delete mark; a failed write puts
// the table's bytes back as they were.
#include <cstring>
#include <ctime>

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

namespace detail {

// With write-through on, a write counts as done only once it is on the
// disk: a failed flush stops the operation before anything that depends
// on it (the header's count after a record) is written.
bool flushIfWanted(Area& a, const char* routine) {
  if (!Settings().tableFlush || a.file.flush() == 0) return true;
  detail::FileError("Error flushing table", a.path, routine);
  return false;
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
  bool ok = a.file.writeAt(pos, p, n) == 0;
  a.readAhead.wrote(pos, p, n, ok);
  if (!ok) {
    detail::FileError("Error writing table", a.path, routine);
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
  return flushIfWanted(a, routine);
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

}  // namespace detail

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
  s.size = sizeOf(a.file);
  s.pos = pos;
  if (s.size < 0) return s;
  if (n == 0 && uint64_t(s.size) > pos) n = size_t(std::min<uint64_t>(uint64_t(s.size) - pos, a.recordLen + 1));
  s.bytes.resize(n);
  long got = n ? readBytes(a.file,  s.bytes.data(), n, pos) : 0;
  s.bytes.resize(got > 0 ? size_t(got) : 0);
  if (readBytes(a.file,  s.head, sizeof s.head, dbf::OffDate) != long(sizeof s.head)) s.size = -1;
  return s;
}

// After a failed write: the file as it was, the reported error kept.
// withCount: the header's count too, which only a writer holding the
// header lock may put back (another program may have appended since).
void restoreBytes(Area& a, const SavedBytes& s, bool withCount = true) {
  a.readAhead.drop();
  if (s.size < 0) return;
  const FileFailure reported = LastFileFailure();
  if (uint64_t(s.size) <= s.pos + s.bytes.size()) a.file.truncate(uint64_t(s.size));
  if (!s.bytes.empty()) a.file.writeAt(s.pos, s.bytes.data(), s.bytes.size());
  a.file.writeAt(dbf::OffDate, s.head, withCount || !a.shared ? sizeof s.head : 3);
  a.file.flush();
  SetFileFailure(reported);
}

}  // namespace

void Append() {
  Area* ap = detail::NeedTable("Append");
  if (!ap || !needRecord(*ap, "Append") || !recordFits(*ap, "Append") ||
      !writable(*ap, "Append"))
    return;
  Area& a = *ap;
  {
    // Appends of all programs one at a time, each after the count as the
    // header holds it now; the indexes follow under the same lock, so
    // that their entries come in record order.
    if (!takeHeaderForAppend(a, "Append")) return;
    struct Busy {
      Area& a;
      bool was;
      explicit Busy(Area& area) : a(area), was(area.headerBusy) { a.headerBusy = true; }
      ~Busy() { a.headerBusy = was; }
    } busy(a);
    if (a.shared) {
      if (a.count >= dbf::MaxRecords) {
        RaiseError(Err::BeyondRange, "Table " + a.path + " is full [Append]");
        return;
      }
    }
    uint32_t n = a.count + 1;
    std::string bytes = recordBytes(a);
    bytes += static_cast<char>(dbf::FileEnd);
    uint64_t pos = a.headerLen + uint64_t(a.count) * a.recordLen;
    // A write that fails part-way (a full disk) leaves no piece of a record
    // after the last one, where other readers would count it.
    const SavedBytes before = saveBytes(a, pos, 0);
    if (!writeBytes(a, bytes.data(), bytes.size(), pos, "Append") || !flushIfWanted(a, "Append") ||
        !writeCount(a, n, "Append")) {
      restoreBytes(a, before);
      return;
    }
    ActivityTick();
    a.count = n;
    a.recNo = n;
    a.eof = a.bof = false;
    std::memcpy(a.record->data(), bytes.data(), a.recordLen);
    detail::IdentityAppended(CurrentArea(), a);
    if (IndexHooks* h = anyIndex()) h->appendHook();
  }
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
      !flushIfWanted(a, "Replace")) {
    restoreBytes(a, before, false);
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
  if (!flushIfWanted(a, routine)) return;
  ActivityTick();
  if (a.record && a.record->size() > 0) a.record->data()[0] = mark;
}
}  // namespace

void DeleteRec() { writeMark(dbf::DeletedMark, "DeleteRec"); }
void RecallRec() { writeMark(dbf::LiveMark, "RecallRec"); }

void ClearRecord() {
  Area* ap = detail::NeedTable("ClearRecord");
  if (!ap || !needRecord(*ap, "ClearRecord")) return;
  if (ap->record->size() != ap->recordLen) ap->record->setLayout(ap->layout);
  ap->record->clear();
}

}  // namespace vx
