// Work areas: the table layer's shared state, selecting an area and what
// it tells about its table and record. Opening and creating tables is in
// table_open.cpp, movement and reads in table_move.cpp, record writes in
// table_write.cpp, the pack and its journal in table_pack.cpp; the file
// layouts are described in dbf_format.h.
#include "platform/table/table.h"

#include "platform/core/activity.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/index_hooks.h"

namespace vx {

namespace detail {

namespace {

// Slot 0 is never selected, so an area number is also its index here. The accessors below index
// without a range check; Select is where a number is tested.
Area areas[MaxAreas + 1];  // 1-based
// Stays within 1..MaxAreas because Select, its only writer, refuses anything else. That is why
// areas[current] is used unchecked throughout.
int current = 1;
// One switch for all areas, whereas the filter and the after-move callback belong to a single
// area.
bool deletedHidden = false;
IndexHooks* hooks = nullptr;
std::vector<std::string> openNotices;

}  // namespace

Area& CurArea() { return areas[current]; }
Area& AreaAt(int area) { return areas[area]; }
// Works by pointer distance, so the argument must be an element of areas itself; a copied Area
// would give a meaningless number.
int AreaNumber(const Area& a) { return int(&a - areas); }
std::vector<std::string>& Notices() { return openNotices; }
IndexHooks* Hooks() { return hooks; }

// RaiseError can return to its caller, so every user must test for nullptr and leave before
// touching the area.
Area* NeedTable(const char* routine) {
  Area& a = areas[current];
  if (a.open()) return &a;
  RaiseError(Err::NoDatabase, "No database in use in area " + std::to_string(current) + " [" +
                                  routine + "]");
  return nullptr;
}

void FileError(const std::string& what, const std::string& file, const char* routine) {
  // Describes the latest file failure, so call this before another file operation. A failure
  // without a code of its own is reported as DiskWrite.
  const FileFailure& f = LastFileFailure();
  RaiseError(f.code ? f.code : Err::DiskWrite, what + ": " + file + " (" + f.reason + ") [" + routine + "]");
}

// A short read is not a failure: it gives the smaller count, and -1 is kept for a failed read.
// recordAt relies on this to report a missing record apart from a read error.
long readBytes(File& f, void* buf, size_t n, uint64_t pos) {
  size_t got = 0;
  return f.readAt(pos, buf, n, &got) == 0 ? long(got) : -1;
}

int64_t sizeOf(File& f) {
  uint64_t bytes = 0;
  return f.size(&bytes) == 0 ? int64_t(bytes) : -1;
}

// The extension is appended as given, so it must bring its own dot: "PURCH" with ".DBF" gives
// "PURCH.DBF", while "PURCH.OLD" stays as it is.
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
// Wider than activeIndex: finishMove uses it so that open indexes capture their keys even when
// movement follows record numbers.
IndexHooks* anyIndex() { return hooks && hooks->anyIndexOpen() ? hooks : nullptr; }

}  // namespace detail

using namespace detail;

// Only the pointer is kept, so the hooks must outlive their use here. With nullptr, movement falls
// back to record-number order.
void SetIndexHooks(IndexHooks* h) { hooks = h; }
IndexHooks* GetIndexHooks() { return hooks; }

// ---- work areas ------------------------------------------------------------------

void Select(int area) {
  // A refused number leaves the current area selected.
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
// Gives false without a table, so false alone does not mean that a write is possible.
bool TableReadOnly() { return areas[current].open() && (areas[current].readOnly || areas[current].damaged); }

std::string TableName() { return areas[current].name; }
std::string TableFileName() { return areas[current].path; }
std::string MemoFileName() { return areas[current].memoPath; }
bool HasMemoFile() { return areas[current].memo.isOpen(); }
std::shared_ptr<const TableLayout> CurrentLayout() { return areas[current].layout; }
Record* CurrentRecord() { return areas[current].record; }

bool RecordVisible() {
  Area& a = areas[current];
  return a.open() && visible(a);
}

// Nothing moves here or in Set_Filter_To: the current record may become invisible and stays
// current until the next move.
void SetDeletedHidden(bool hidden) { deletedHidden = hidden; }
bool DeletedHidden() { return deletedHidden; }

void Set_Filter_To(FilterFunc filter) { areas[current].filter = std::move(filter); }
bool FilterActive() { return static_cast<bool>(areas[current].filter); }

// finishMove runs a copy of the callback, so a callback may replace itself through this call while
// it is running.
void SetAfterMove(MoveCallback callback) { areas[current].afterMove = std::move(callback); }
MoveCallback GetAfterMove() { return areas[current].afterMove; }

namespace {
char decimalSep = '.', thousandsSep = ',';
}  // namespace

char DecimalSeparator() { return decimalSep; }
char ThousandsSeparator() { return thousandsSep; }
void SetNumberSeparators(char decimal, char thousands) {
  decimalSep = decimal;
  thousandsSep = thousands;
}

// A closed area counts as being at both ends, so a loop that runs until dEOF() ends at once.
bool dEOF() {
  const Area& a = areas[current];
  return !a.open() || a.eof;
}

bool dBOF() {
  const Area& a = areas[current];
  return !a.open() || a.bof;
}

// Findings are returned as text, not raised. The pointer rules come first because they need no
// file access.
std::string CheckWorkArea(int area) {
  if (area < 1 || area > MaxAreas) return "work area " + std::to_string(area) + " does not exist";
  Area& a = areas[area];
  if (!a.open()) return {};
  if (std::string finding = positionFinding(a); !finding.empty()) return finding;
  // A size that cannot be read comes back as -1 and skips the count test, so it yields no finding.
  int64_t bytes = sizeOf(a.file);
  // Multiplied in 64 bits so that large tables do not wrap. With a 97-byte header and 10 records
  // of 50 bytes the file needs 597 bytes: 596 is a finding, 598 is not, since extra bytes at the
  // end are allowed.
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

void SetWriteThrough(bool on) { Settings().tableFlush = on; }
bool WriteThrough() { return Settings().tableFlush; }

namespace {
// Reports either failure under the caller's routine name and returns nullptr, which the accessors
// turn into an empty or zero result. The pointer leads into the area's layout, so don't keep it
// beyond the table's closing.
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

// Asks quietly: without a table it gives 0, where the accessors by field number raise an error.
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
  // On failure the caller gets the untouched default, type 'C' with empty text, so the type alone
  // does not show that the field was read.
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

// Looks at the bound record variable, not the file, so a mark changed there with setDeleted shows
// here before anything is written.
bool Deleted() {
  const Area& a = areas[current];
  return a.open() && !a.eof && a.record && a.record->deleted();
}

}  // namespace vx
