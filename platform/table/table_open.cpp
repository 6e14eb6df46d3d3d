// Opening a table (the header and its checks, what lies past the last
// record, the memo file), closing it, and creating one.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/core/activity.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/index_hooks.h"
#include "platform/core/text.h"
#include "platform/table/identity_hooks.h"
#include "platform/table/table.h"

namespace vx {

using namespace detail;

namespace detail {

void closeArea(Area& a) {
  if (!a.open()) return;
  if (Hooks()) Hooks()->closeIndexes();
  IdentitiesClosed(AreaNumber(a));
  a = Area{};  // closes the files, which releases the lock
}

void markReadOnly(Area& a, const std::string& why) {
  if (a.readOnly) return;
  a.readOnly = true;
  a.readOnlyWhy = why;
  Notices().push_back(baseName(a.path) + FileExtension(a.path) + " is opened read-only: " + why + ".");
}

}  // namespace detail

namespace {

// The system refuses to let the file be written (its permissions, a
// read-only mount).
bool refusedWriting(int code) { return code == Err::AccessDenied || code == Err::WriteProtected; }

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
  int64_t size = sizeOf(a.file);
  if (size < 0) return fail(LastFileFailure().code, a.path, "cannot read its size");
  if (size < static_cast<int64_t>(dbf::HeaderSize + dbf::DescriptorSize + 1))
    return fail(InvalidFormat, a.path, "header too short (" + std::to_string(size) + " bytes)");
  unsigned char h[dbf::HeaderSize];
  if (readBytes(a.file,  h, sizeof h, 0) != static_cast<long>(sizeof h))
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
  if (readBytes(a.file,  desc.data(), desc.size(), dbf::HeaderSize) != static_cast<long>(desc.size()))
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
    Notices().push_back(baseName(a.path) + FileExtension(a.path) + " is damaged: its header counts " +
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
  if (!a.readOnly && !a.packInterrupted && IsRegularFile(journalPath(a))) RemoveFile(journalPath(a));
  int64_t size = sizeOf(a.file);
  if (size < 0) return fail(LastFileFailure().code, a.path, "cannot read its size");
  const uint64_t end = a.headerLen + uint64_t(a.count) * a.recordLen;
  const uint64_t tail = uint64_t(size) - end;
  if (tail == 0) return true;
  std::string bytes(size_t(std::min<uint64_t>(tail, a.recordLen + 1)), '\0');
  if (readBytes(a.file,  bytes.data(), bytes.size(), end) != long(bytes.size()))
    return fail(Err::DiskRead, a.path, "cannot read its last records");
  const bool endMarked = static_cast<uint8_t>(bytes.back()) == dbf::FileEnd;
  if (tail == 1 && endMarked) return true;
  const std::string file = baseName(a.path) + FileExtension(a.path);
  const bool oneRecord = (tail == a.recordLen || (tail == a.recordLen + 1 && endMarked)) &&
                         (bytes[0] == dbf::LiveMark || bytes[0] == dbf::DeletedMark) &&
                         a.count < dbf::MaxRecords;
  if (oneRecord) {
    Notices().push_back("1 record recovered after an interruption in " + file + ".");
    if (a.readOnly) {
      ++a.count;
      return true;
    }
    char eofMark = static_cast<char>(dbf::FileEnd);
    if (!endMarked && !writeBytes(a, &eofMark, 1, end + a.recordLen, "USE")) return false;
    if (!flushIfWanted(a, "USE") || !writeCount(a, a.count + 1, "USE")) return false;
    ++a.count;
    return true;
  }
  if (tail < a.recordLen) {
    Notices().push_back("A piece of an unfinished record (" + std::to_string(tail) +
                          " bytes) was cut away from the end of " + file + ".");
    if (a.readOnly) return true;
    char eofMark = static_cast<char>(dbf::FileEnd);
    if (a.file.truncate(end) != 0 || a.file.writeAt(end, &eofMark, 1) != 0 || a.file.flush() != 0)
      return fail(LastFileFailure().code, a.path, "cannot cut away a piece of a record at its end");
    a.readAhead.drop();
    return true;
  }
  markReadOnly(a, "it holds " + std::to_string(tail) + " bytes past its " + std::to_string(a.count) +
                      " records that are no record it wrote, so it is damaged");
  return true;
}

bool openMemo(Area& a) {
  std::string want = ChangeExtension(a.path, ".DBT");
  if (!FileExists(want)) return fail(Err::FileNotFound, a.path, "its memo file " + want + " is missing");
  a.memoPath = ResolveFileName(want);
  int rc = a.readOnly ? Err::AccessDenied : a.memo.open(a.memoPath, FileMode::ReadWrite);
  if (!a.readOnly && (rc ? refusedWriting(rc) : a.memo.writeProtected())) {
    a.memo.close();
    markReadOnly(a, "its memo file " + a.memoPath + " is read-only");
  }
  if (!a.memo.isOpen() && a.memo.open(a.memoPath, FileMode::Read) != 0)
    return fail(LastFileFailure().code, a.path, "cannot open its memo file " + a.memoPath);
  int64_t size = sizeOf(a.memo);
  if (size < 4) return fail(InvalidFormat, a.path, "its memo file " + a.memoPath + " is too short");
  // dBase IV keeps its block size in the memo file's header.
  a.memoBlockSize = dbf::MemoBlock;
  unsigned char b[2];
  if ((a.version & dbf::Dbase4MemoBit) &&
      readBytes(a.memo,  b, sizeof b, dbf::Memo4OffBlockSize) == static_cast<long>(sizeof b) &&
      dbf::get16(b) != 0)
    a.memoBlockSize = dbf::get16(b);
  return true;
}

}  // namespace

void USE(std::string_view name) {
  std::string_view n = name;
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  if (!n.empty()) {
    RaiseError(Err::InvalidParameter, "USE of " + std::string(n) + " needs a record variable [USE]");
    return;
  }
  closeArea(CurArea());
}

namespace {
// An import that never committed adds nothing: undone before the table's
// end is looked at, so its last record is not taken for a stopped append.
bool undoUnfinishedBatch(Area& a) {
  std::string notice;
  if (!detail::UndoUnfinishedBatch(a, notice)) return false;
  if (!notice.empty()) Notices().push_back(notice);
  return true;
}
}  // namespace

void USE(std::string_view name, Record& record) {
  std::string n(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  while (!n.empty() && n.front() == ' ') n.erase(0, 1);
  closeArea(CurArea());
  Notices().clear();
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
    if (AreaAt(i).open() && AreaAt(i).path == a.path) {
      RaiseError(Err::FileInUse, "Table " + a.path + " is already open in area " +
                                     std::to_string(i) + " [USE]");
      return;
    }
  int rc = a.file.open(a.path, FileMode::ReadWrite);
  if (rc ? refusedWriting(rc) : a.file.writeProtected()) {
    a.file.close();
    markReadOnly(a, "the file is read-only");
    rc = a.file.open(a.path, FileMode::Read);
  }
  if (rc != 0) {
    detail::FileError("Unable to open table", a.path, "USE");
    return;
  }
  {
    // The header lock is held while the header is read and what lies past
    // the records is mended: nobody appends meanwhile (and an import's
    // batch, which holds it to its end, is either done or abandoned).
    RangeLock header;
    if (!lockForOpening(a, header) || !readHeader(a) || !takeOpenLock(a, a.packInterrupted)) return;
    // A pack of another program put a new file in the table's place
    // after this one was opened: the new one is opened instead.
    static int reopened = 0;
    if (a.shared && !StillNamed(a.file, a.path) && reopened < 3) {
      header.release();
      a = Area{};
      ++reopened;
      USE(name, record);
      --reopened;
      return;
    }
    if (a.layout->hasMemo() && !openMemo(a)) return;  // the files close with a, which releases their locks
    const bool finishing = a.packInterrupted;
    if ((a.packInterrupted && !finishInterruptedPack(a, a.packMark)) || !undoUnfinishedBatch(a) ||
        !inspectTail(a))
      return;
    if (finishing) shareAgain(a);
  }
  if (record.declaredSize() != 0 && record.declaredSize() != a.recordLen) {
    RaiseError(Err::InvalidSize, "Database record/buffer size mismatch: table " + a.path +
                                     " has records of " + std::to_string(a.recordLen) +
                                     " bytes, the record variable has " +
                                     std::to_string(record.declaredSize()) + " [USE]");
    return;
  }
  record.setLayout(a.layout);
  a.record = &record;
  CurArea() = std::move(a);
  if (std::string notice = detail::IdentitiesOpened(CurrentArea(), CurArea()); !notice.empty())
    Notices().push_back(notice);
  GoTop();
}

void CloseDatabases() {
  for (int i = 1; i <= MaxAreas; ++i) {
    if (!AreaAt(i).open()) continue;
    Select(i);
    closeArea(AreaAt(i));
  }
  Select(1);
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
    if (AreaAt(i).open() && AreaAt(i).path == path) {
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
  File table;
  if (table.open(path, FileMode::OpenOrCreate) != 0) {
    detail::FileError("Unable to create", path, "CreateDbf");
    return;
  }
  auto giveUp = [&] {
    table.close();
    if (!existed) RemoveFile(path);
  };
  // A program with the table open holds a shared lock of its open byte
  // (or, on a file system without byte-range locks, the whole file's).
  RangeLock alone;
  const int openLock = alone.acquire(table, OpenLockByte, 1, LockKind::Exclusive, false);
  if (openLock == Err::FileInUse || table.lock() != 0) {
    giveUp();
    RaiseError(Err::FileInUse, "Cannot create " + path + ": it is in use by another program [CreateDbf]");
    return;
  }
  auto replaceBytes = [](File& file, const std::string& bytes) {
    return file.truncate(0) == 0 && file.writeAt(0, bytes.data(), bytes.size()) == 0 && file.flush() == 0;
  };
  // The memo file first: a table never exists without the memo file it names.
  if (layout.hasMemo()) {
    std::string memo(dbf::MemoBlock, '\0');
    auto* m = reinterpret_cast<unsigned char*>(memo.data());
    dbf::put32(m + dbf::MemoOffNextFree, 1);
    m[dbf::MemoOffVersion] = 0x03;
    std::string memoPath = ResolveFileName(ChangeExtension(path, ".DBT"));
    File memoFile;
    bool ok = memoFile.open(memoPath, FileMode::OpenOrCreate) == 0 && replaceBytes(memoFile, memo);
    memoFile.close();
    if (!ok) {
      const FileFailure why = LastFileFailure();
      giveUp();
      SetFileFailure(why);
      detail::FileError("Error writing", memoPath, "CreateDbf");
      return;
    }
  }
  if (!replaceBytes(table, img)) detail::FileError("Error writing", path, "CreateDbf");
}

}  // namespace vx
