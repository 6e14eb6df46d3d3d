// The table layer: dBase III tables (.DBF) with their memo files (.DBT)
// in 30 work areas, dBase-style free functions on the current area.
//
// THE RECORD VARIABLE
//
// `USE` binds the table of the current area to a `Record`, the record
// variable. A Record holds the record's bytes exactly as they are on disk:
// byte 0 is the deletion mark (' ' or '*'), then the fields in table order
// at their stored widths. The table layer fills it on every move (at end
// of file it holds a blank record) and writes it with `Append` and
// `Replace`. Typed access goes by field number (1-based) or by name:
//
//   rec.text("CUSTOMER")      C field as text of full width (20 bytes,
//                             trailing blanks kept); setText pads with
//                             blanks or cuts to the width
//   rec.date("NEXTCONTAC")    D field as display text in the national
//                             format ("12/25/91"; "  /  /  " when empty);
//                             setDate takes such a text (false when it is
//                             not a date); dateStored gives YYYYMMDD
//   rec.integer("QUANTITY")   N field as a signed 32-bit integer
//   rec.number("AMOUNT")      N field as a double; setNumber writes it
//                             right-aligned with the field's decimals
//   rec.logical("PAID")       L field
//   rec.memo("MEMO")          M field as the memo's first block (0: none)
//
// An edit copy is a plain copy: `Record copy = CustomerRecord;` The copy
// is not bound to any area (only the variable given to USE is), but it
// knows the table's fields, so a form edits it with the same accessors.
// "Changed" is a byte comparison: `copy != CustomerRecord` compares all
// bytes, deletion mark included. `CustomerRecord = copy;` moves the edit
// back just before Append or Replace.
//
// Size check: a Record made with a size (`Record CustomerRecord{332};`)
// is refused by USE when the table's record length differs, with the
// message "Database record/buffer size mismatch: ..."; a Record made
// without a size takes the table's. The bound variable must stay alive
// (and at its address) while the table is open.
//
// MOVEMENT
//
// GoTop, GoBottom and SKIP follow the current order: the controlling index
// through IndexHooks (platform/table/index_hooks.h) when slot 1 of the area
// holds one, otherwise record-number order. They pass over invisible
// records: a record is visible unless it is marked deleted while deleted
// records are hidden (SetDeletedHidden), or the area's filter rejects it.
// Deleted records are shown unless hidden, as in dBase. GO n goes to
// record n whatever its visibility; GO RecCount()+1 is end of file. At end
// of file RecNo() is RecCount()+1. SKIP backwards past the first visible
// record stays on it with dBOF() true; with no visible record at all (an
// empty table) GoTop and GoBottom leave the table at both ends. After
// every positioning the area's after-move callback runs (the index
// engine's `Found` is kept intact around it).
//
// FILES
//
// A table is locked while it is open: with byte-range locks other programs
// may share it (see "Several programs on one table" below); on a file
// system without working locks the whole file is locked, and a second
// program on the same directory is refused with a message and changes
// nothing. Record bytes are written before the header's count;
// with write-through on (SetWriteThrough, the toolkit's table-flush
// setting) every write is flushed to disk, and a failed flush stops the
// operation before the count. A table whose file holds fewer records than
// its header counts is opened for reading and never written. Append and
// Replace refuse a record variable that no longer has the table's record
// length (it was given another table's record since USE).
//
// Failures go to the error reporter (platform/core/error.h) with the
// routine's name in brackets; with error display off the operation is
// abandoned and the caller reads ErrorCode().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

constexpr int MaxAreas = 30;
constexpr int MaxFields = 128;       // dBase III's own limit
constexpr int MaxFieldNameLen = 10;  // longer names are cut to 10

// A field as CreateDbf is given it (name up to 10 characters; type C, N,
// D, L or M; length; decimals, 0 except for N).
struct FieldSpec {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

// A field of an open table.
struct FieldInfo {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';
  int length = 0;
  int decimals = 0;
  int offset = 0;    // position in the record; 1 is the first field byte
};

// The fields of a table and its record length (deletion byte included).
class TableLayout {
 public:
  explicit TableLayout(std::vector<FieldInfo> fields);
  const std::vector<FieldInfo>& fields() const { return fields_; }
  int fieldCount() const { return static_cast<int>(fields_.size()); }
  const FieldInfo& field(int k) const { return fields_[k - 1]; }  // 1-based
  // 1-based number of the field of that name (case-insensitive), 0 if none.
  int find(std::string_view name) const;
  size_t recordLength() const { return recordLength_; }
  bool hasMemo() const { return hasMemo_; }

 private:
  std::vector<FieldInfo> fields_;
  size_t recordLength_;
  bool hasMemo_;
};

// The record variable and edit copies; see the top of this file.
class Record {
 public:
  Record() = default;
  explicit Record(size_t size);

  size_t size() const { return bytes_.size(); }
  // The size the record was made with (0: any table's).
  size_t declaredSize() const { return declared_; }
  const std::string& bytes() const { return bytes_; }
  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  const std::shared_ptr<const TableLayout>& layout() const { return layout_; }
  // Gives the record a table's shape, all blank (used by USE).
  void setLayout(std::shared_ptr<const TableLayout> layout);

  // Field number of a name, 0 when the table has no such field.
  int fieldNo(std::string_view name) const;

  bool deleted() const { return !bytes_.empty() && bytes_[0] == '*'; }
  void setDeleted(bool on);

  // The field's bytes as stored (any type).
  std::string raw(int k) const;
  // The same bytes in place, valid until the record changes.
  std::string_view rawView(int k) const;
  std::string raw(std::string_view name) const { return raw(must(name)); }
  void setRaw(int k, std::string_view stored);
  void setRaw(std::string_view name, std::string_view s) { setRaw(must(name), s); }

  std::string text(int k) const { return raw(k); }
  std::string text(std::string_view name) const { return raw(name); }
  void setText(int k, std::string_view text);
  void setText(std::string_view name, std::string_view t) { setText(must(name), t); }

  std::string date(int k) const;
  std::string date(std::string_view name) const { return date(must(name)); }
  bool setDate(int k, std::string_view display);
  bool setDate(std::string_view name, std::string_view d) { return setDate(must(name), d); }
  std::string dateStored(int k) const { return raw(k); }
  std::string dateStored(std::string_view name) const { return raw(name); }

  double number(int k) const;
  double number(std::string_view name) const { return number(must(name)); }
  void setNumber(int k, double value);
  void setNumber(std::string_view name, double v) { setNumber(must(name), v); }
  int32_t integer(int k) const;
  int32_t integer(std::string_view name) const { return integer(must(name)); }
  void setInteger(int k, int32_t value);
  void setInteger(std::string_view name, int32_t v) { setInteger(must(name), v); }

  bool logical(int k) const;
  bool logical(std::string_view name) const { return logical(must(name)); }
  void setLogical(int k, bool value);
  void setLogical(std::string_view name, bool v) { setLogical(must(name), v); }

  uint32_t memo(int k) const;
  uint32_t memo(std::string_view name) const { return memo(must(name)); }
  void setMemo(int k, uint32_t block);
  void setMemo(std::string_view name, uint32_t b) { setMemo(must(name), b); }

  // Every field blank, dates empty, numbers blank, no memo, not deleted.
  void clear();

  bool operator==(const Record& o) const { return bytes_ == o.bytes_; }
  bool operator!=(const Record& o) const { return bytes_ != o.bytes_; }

 private:
  int must(std::string_view name) const;          // reports an unknown name
  const FieldInfo* info(int k, const char* routine) const;

  std::string bytes_;
  size_t declared_ = 0;
  std::shared_ptr<const TableLayout> layout_;
};

// ---- Work areas and tables -------------------------------------------

// Makes area 1..30 current for all following table operations.
void Select(int area);
int CurrentArea();
// The first area without a table (0 when all are in use).
int FirstFreeArea();

// Selects a work area for a scope and selects the one that was current
// again when the scope ends, by return or by exception, so that work in
// other areas always leaves the caller's table current.
class AreaScope {
 public:
  explicit AreaScope(int area) : previous_(CurrentArea()) { Select(area); }
  ~AreaScope() { Select(previous_); }
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

 private:
  int previous_;
};

// Opens NAME.DBF (".DBF" added when the name has no extension; matched
// without regard to case) in the current area bound to `record`, and its
// memo file when the table has memo fields; positions on the first record
// in record order. An empty name closes the area, its indexes and its memo
// file. A table already open in the area is closed first.
void USE(std::string_view name, Record& record);
void USE(std::string_view name);  // only the empty name: closes the area

// Creates an empty table (and its memo file when a field is of type M).
// The name gets ".DBF" when it has no extension. An existing file of that
// name is replaced, unless it is open (here or in another program): then
// neither file is touched.
void CreateDbf(std::string_view name, const std::vector<FieldSpec>& fields);
void CreateDbf(std::string_view name, int fieldCount, const FieldSpec* fields);

// What the last USE found and mended at the table's end, or why it opened
// the table read-only, one sentence each ("1 record recovered after an
// interruption in VENDALUX.DBF."); empty when all was well. The program
// shows them to the user.
const std::vector<std::string>& OpenNotices();
// The current table refuses every write: the table or its memo file is
// read-only (no write permission for anyone counts, as DOS's read-only
// attribute), or the file is damaged.
bool TableReadOnly();

// Closes every table with its indexes and memo file; selects area 1.
void CloseDatabases();

// The current area has a table open / any area has.
bool TableOpen();
bool AnyTableOpen();
// The table's name as opened ("VENDALUX", "Purch"), its DBF and DBT paths
// as found on disk (empty when none), its fields.
std::string TableName();
std::string TableFileName();
std::string MemoFileName();
bool HasMemoFile();
std::shared_ptr<const TableLayout> CurrentLayout();
// The record variable bound in the current area (nullptr when none).
Record* CurrentRecord();

// ---- Movement ----------------------------------------------------------

void GoTop();
void GoBottom();
// n > 0 forward, n < 0 backward over visible records; 0 re-reads the
// current record into the record variable.
void SKIP(int n = 1);
void GO(uint32_t recNo);
// GO for the index engine's own walks (building, stepping over invisible
// matches): makes record n current (RecCount()+1: end of file) and fills
// the record variable, but neither tells the index nor runs the
// after-move callback. False after reporting an error.
bool LoadRecord(uint32_t recNo);
bool dEOF();
bool dBOF();
uint32_t RecNo();
uint32_t RecCount();

// What is wrong with a work area's state ("" when nothing, or when no
// table is open there): the record pointer within 0..RecCount()+1, the
// end-of-file flag set exactly at RecCount()+1 (and at 0, between a PACK
// and its GoTop), a bound record variable of the table's record size, and
// a header count the file has room for unless the table was opened as
// damaged. Builds with VX_STATE_CHECKS test all but the last rule at
// the end of every move.
std::string CheckWorkArea(int area);

// The visibility test of the current record (see the top of this file).
bool RecordVisible();
// Deleted records hidden from movement (off: they are shown, as in dBase).
void SetDeletedHidden(bool hidden);
bool DeletedHidden();

// A function without arguments that says whether the current record (the
// record variable) is to be seen; an empty function removes the filter.
using FilterFunc = std::function<bool()>;
void Set_Filter_To(FilterFunc filter = {});
bool FilterActive();

// Runs after every positioning of the current area (empty: none).
using MoveCallback = std::function<void()>;
void SetAfterMove(MoveCallback callback);
MoveCallback GetAfterMove();

// ---- Changing records ---------------------------------------------------

// Adds the record variable as a new record at the end and makes it current.
void Append();
// Writes the record variable over the current record.
void Replace();
// Marks the current record deleted (only the deletion byte is written).
void DeleteRec();
// Clears the deletion mark of the current record.
void RecallRec();
// Removes the deleted records, rewrites the table, re-indexes, goes top.
void Pack();
// Blanks the record variable (see Record::clear); nothing is written.
void ClearRecord();

// Write-through (off at start-up), the one switch for every file the
// program keeps: table and memo writes are flushed to disk, and the index
// engine flushes every node write and writes header changes at once.
void SetWriteThrough(bool on);
bool WriteThrough();

// ---- Several programs on one table -----------------------------------------
//
// A table is opened with byte-range locks where the file system gives
// working ones (LOCKING.md): other programs may then have it open at the
// same time. Appends are serialized and count from the header as it is;
// GoTop, GoBottom, GO and a SKIP that reaches the end read the count
// again, so records other programs appended appear. Pack needs the table
// alone.

// The current table is open with byte-range locks (false: this program
// has it alone, the file system giving no locks).
bool TableShared();
// Another program has the current table open.
bool TableOpenElsewhere();
// Locks record recNo of the current table for a change, without waiting;
// false when another program holds it. One record at a time: locking
// another releases the one held. Without byte-range locks always true.
bool LockRecord(uint32_t recNo);
void UnlockRecord();
// Another program holds record recNo locked.
bool RecordLockedElsewhere(uint32_t recNo);
// Reads the count and the current record again from the file (what other
// programs wrote), as a move would; nothing when the table is not shared.
void RefreshFromFile();
// Record recNo's bytes as they are in the file now, past every cache;
// false when there is no such record or it cannot be read.
bool StoredRecord(uint32_t recNo, std::string& bytes);

// Holds off other programs' appends to the current table for a scope
// (the header lock, shared) and reads the count again: the indexes, which
// follow appends under that lock, agree with the count meanwhile.
class AppendsPaused {
 public:
  AppendsPaused();
  ~AppendsPaused();
  AppendsPaused(const AppendsPaused&) = delete;
  AppendsPaused& operator=(const AppendsPaused&) = delete;

 private:
  int area_ = 0;
};

// ---- Reading without the record variable ---------------------------------

// Looks for `text` in the records in record-number order, from record 1
// or from the one after the current record; see table.cpp for the case
// rule and which records it sees. Found: the record is current and the
// result is true. Not found or interrupted with Esc: false, the table
// stays where it was.
bool Search(std::string_view text, bool fromTop);

// Field k of record recNo as stored in the file, without moving.
std::string Peek(int field, uint32_t recNo);

// Field k of the current table: name, type letter, length, decimals.
int FieldCount();
std::string Field(int k);
char FieldType(int k);
int FieldLen(int k);
int FieldDec(int k);

// Field k of the record variable, by its type: text for C and D (D as the
// display text), integer for N without decimals, real for N with decimals,
// logical for L, the block number for M. For N the text is the field as
// stored too: integer is clipped to 32 bits and real keeps 15 to 17
// digits, the text every digit the field holds.
struct FieldValue {
  char type = 'C';
  std::string text;
  int32_t integer = 0;
  double real = 0;
  bool logical = false;
  uint32_t memo = 0;
};
FieldValue FieldAddress(int k);
// The current record is marked deleted.
bool Deleted();

// ---- Memo file of the current table ---------------------------------------

// The mark the editor puts at the end of a line that continues softly.
constexpr unsigned char SoftBreakMark = 174;

// The memo's text split into lines: a line per CR (an LF after it is
// skipped), the text ends at 0x1A. A soft end (141, LF skipped) ends a line
// too and leaves SoftBreakMark at its end. Block 0 gives no lines.
// At most maxLines lines are read.
std::vector<std::string> ReadMemoLines(uint32_t block, size_t maxLines = SIZE_MAX);
// Writes the lines as a new memo at the end of the memo file and returns
// its first block: lines joined with CR LF; with softBreaks, a line ending
// in SoftBreakMark ends with 141 LF and the mark is dropped. No lines, or
// one empty line, give 0 and nothing is written.
uint32_t WriteMemoLines(const std::vector<std::string>& lines, bool softBreaks = false);
// The memo's bytes up to its first 0x1A; writes a text as a new memo.
std::string ReadMemoText(uint32_t block);
uint32_t WriteMemoText(std::string_view text);
// Raw bytes of the memo file, for tools that look at the file itself:
// they know nothing of memo blocks, marks or lengths, so memos are read
// with ReadMemoText or ReadMemoLines. Reads up to n bytes at byte
// position pos; returns how many were read (0 at the end of the file or
// without a memo file).
size_t MemoReadBytes(uint64_t pos, void* buffer, size_t n);
// One byte at pos, or -1 past the end.
int MemoReadByte(uint64_t pos);

// ---- Number separators for reports -------------------------------------------

// The decimal and thousands separators of the table layer's country
// settings ('.' and ',' unless set).
char DecimalSeparator();
char ThousandsSeparator();
void SetNumberSeparators(char decimal, char thousands);

// ---- Dates as the table layer shows them ------------------------------------

// The national display form of a stored date (YYYYMMDD or blanks), in the
// national setting (platform/core/national.h), and back ("" when the text
// is no date).
std::string DateDisplay(std::string_view stored);
std::string DateStored(std::string_view display);
// The empty date's pattern ("  /  /  ") and the display width (8 or 10).
std::string EmptyDate();
int DateWidth();

}  // namespace vx
