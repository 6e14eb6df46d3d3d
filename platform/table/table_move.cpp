// Movement in the current order (record order, or the index's), reading
// records, and the reads that do not move (Search, Peek).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/activity.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/index_hooks.h"
#include "platform/core/console.h"
#include "platform/core/text.h"
#include "platform/table/table.h"

namespace vx {

using namespace detail;

namespace detail {

// ---- reading records ------------------------------------------------------

// Record n's bytes (recordLen of them): in the read-ahead window when the
// reads run in order, otherwise read into spare. nullptr after reporting.
const char* recordAt(Area& a, uint32_t n, char* spare, const char* routine) {
  uint64_t pos = a.headerLen + uint64_t(n - 1) * a.recordLen;
  const char* p = a.readAhead.find(pos, a.recordLen);
  if (!p) {
    if (a.lastRead != 0 && n == a.lastRead + 1)
      p = a.readAhead.fill(a.file, pos, a.recordLen);
    else if (a.readAhead.holding())
      a.readAhead.drop();
  }
  a.lastRead = n;
  if (!p) {
    long got = readBytes(a.file,  spare, a.recordLen, pos);
    if (got < 0) {
      detail::FileError("Error reading table", a.path, routine);
      return nullptr;
    }
    ActivityTick();
    ActivityRecordRead(n, a.count);
    if (static_cast<uint32_t>(got) != a.recordLen) {
      RaiseError(Err::UnexpectedEof, "Record " + std::to_string(n) + " of " + a.path +
                                         " is missing: the file is shorter than its header says [" +
                                         routine + "]");
      return nullptr;
    }
    return spare;
  }
  ActivityTick();
  ActivityRecordRead(n, a.count);
  return p;
}

// Reads record n into buf (recordLen bytes). False after reporting.
bool readRecord(Area& a, uint32_t n, char* buf, const char* routine) {
  const char* p = recordAt(a, n, buf, routine);
  if (p && p != buf) std::memcpy(buf, p, a.recordLen);
  return p != nullptr;
}

// Makes record n current and loads it into the record variable, without
// the index or the callback (the caller finishes the move).
bool load(Area& a, uint32_t n, const char* routine) {
  if (a.spare.size() != a.recordLen) a.spare.assign(a.recordLen, ' ');
  const char* p = recordAt(a, n, a.spare.data(), routine);
  if (!p) return false;
  a.recNo = n;
  a.eof = false;
  if (a.record) {
    if (a.record->size() != a.recordLen) a.record->setLayout(a.layout);
    std::memcpy(a.record->data(), p, a.recordLen);
  }
  return true;
}

void toEnd(Area& a) {
  a.recNo = a.count + 1;
  a.eof = true;
  if (a.record) a.record->clear();
}

bool visible(Area& a) {
  if (a.eof) return false;
  if (DeletedHidden() && a.record && a.record->deleted()) return false;
  if (a.filter && !a.filter()) return false;
  return true;
}

// The rules of CheckWorkArea that need no look at the file, cheap enough
// for every move. Pre: the area is open.
std::string positionFinding(const Area& a) {
  if (a.recNo > a.count + 1)
    return "record pointer " + std::to_string(a.recNo) + " past the end of file (" + std::to_string(a.count + 1) +
           ")";
  const bool atEnd = a.recNo == a.count + 1 || a.recNo == 0;
  if (a.eof != atEnd)
    return std::string("end-of-file flag ") + (a.eof ? "set" : "clear") + " at record " + std::to_string(a.recNo) +
           " of " + std::to_string(a.count);
  if (a.record && a.record->size() != a.recordLen)
    return "record variable of " + std::to_string(a.record->size()) + " bytes for records of " +
           std::to_string(a.recordLen);
  return {};
}

// The end of every positioning: the index captures its keys and the
// area's callback runs with the engine's Found kept as it was.
void finishMove(Area& a) {
#ifdef VX_STATE_CHECKS
  // A move that breaks the area's rules is a fault of the layer: stopping
  // here names it, where going on would read or write the wrong record.
  if (std::string finding = positionFinding(a); !finding.empty()) {
    std::fprintf(stderr, "work area %d broken after a move: %s\n", AreaNumber(a), finding.c_str());
    std::abort();
  }
#endif
  if (IndexHooks* h = anyIndex()) h->captureKeys();
  if (a.afterMove && !a.inCallback) {
    bool found = Hooks() ? Hooks()->found() : false;
    a.inCallback = true;
    MoveCallback cb = a.afterMove;
    cb();
    a.inCallback = false;
    if (Hooks()) Hooks()->setFound(found);
  }
}

// End of file reached while moving: position, tell the index.
void reachEnd(Area& a, IndexHooks* idx) {
  toEnd(a);
  if (idx) {
    idx->syncIndex();
    idx->setEof();
  }
}

}  // namespace detail

namespace {

// A walk over invisible records in index order. No walk takes more steps
// than the table has records, plus the one that finds the end; an index
// whose order comes back to entries it has passed (a damaged file) would
// otherwise keep it going for ever.
class IndexWalk {
 public:
  IndexWalk(const Area& a, const char* routine) : a_(a), routine_(routine) {}
  bool step() {
    if (++steps_ <= uint64_t(a_.count) + 1) return true;
    RaiseError(Err::CorruptIndex, "The index order of " + a_.path +
                                      " passes records more than once: the index is damaged [" +
                                      routine_ + "]");
    return false;
  }

 private:
  const Area& a_;
  const char* routine_;
  uint64_t steps_ = 0;
};

}  // namespace

namespace {

// GoTop and GoBottom: the first visible record from one end of the
// current order; end of file (and Bof) when there is none.
void goToEnd(bool top) {
  const char* routine = top ? "GoTop" : "GoBottom";
  Area* ap = detail::NeedTable(routine);
  if (!ap) return;
  Area& a = *ap;
  refreshCount(a);
  a.bof = false;
  IndexHooks* idx = activeIndex();
  bool any = false;
  if (a.count > 0) {
    if (idx) {
      uint32_t r = top ? idx->goTop() : idx->goBottom();
      if (r >= 1 && r <= a.count && !(top && idx->eof())) {
        if (!load(a, r, routine)) return;
        IndexWalk walk(a, routine);
        while (!(any = visible(a))) {
          if (!walk.step()) return;
          r = top ? idx->skipNext() : idx->skipPrev();
          if ((top ? idx->eof() : idx->bof()) || r < 1 || r > a.count) break;
          if (!load(a, r, routine)) return;
        }
      }
    } else {
      for (uint32_t k = 0; k < a.count; ++k) {
        if (!load(a, top ? k + 1 : a.count - k, routine)) return;
        if ((any = visible(a))) break;
      }
    }
  }
  if (!any) {
    reachEnd(a, idx);
    a.bof = true;
    if (idx) idx->setBof();
  }
  finishMove(a);
}

}  // namespace

void GoTop() { goToEnd(true); }
void GoBottom() { goToEnd(false); }

namespace {

// One step forward to the next visible record; false at end of file.
bool stepForward(Area& a, IndexHooks* idx) {
  if (a.eof) return false;
  IndexWalk walk(a, "SKIP");
  for (;;) {
    uint32_t r;
    if (idx) {
      if (!walk.step()) return false;
      r = idx->skipNext();
      if (!idx->eof() && r > a.count) refreshCount(a);  // appended by another program
      if (idx->eof() || r < 1 || r > a.count) break;
    } else {
      r = a.recNo + 1;
      if (r > a.count) refreshCount(a);
      if (r > a.count) break;
    }
    if (!load(a, r, "SKIP")) return false;
    if (visible(a)) return true;
  }
  reachEnd(a, idx);
  return false;
}

// One step back to the previous visible record. At the top the table
// stays on the visible record it came from and Bof is set.
bool stepBack(Area& a, IndexHooks* idx) {
  uint32_t from = a.recNo;
  bool fromEnd = a.eof;
  uint32_t r = a.eof ? a.count + 1 : a.recNo;
  IndexWalk walk(a, "SKIP");
  for (;;) {
    if (idx) {
      if (!walk.step()) return false;
      r = idx->skipPrev();
      if (!idx->bof() && r > a.count) refreshCount(a);
      if (idx->bof() || r < 1 || r > a.count) break;
    } else {
      if (r <= 1) break;
      --r;
    }
    if (!load(a, r, "SKIP")) return false;
    if (visible(a)) return true;
  }
  if (fromEnd) {
    reachEnd(a, idx);  // nothing visible at all
  } else {
    if (!load(a, from, "SKIP")) return false;
    if (idx) idx->syncIndex();
  }
  a.bof = true;
  if (idx) idx->setBof();
  return false;
}

}  // namespace

void SKIP(int n) {
  Area* ap = detail::NeedTable("SKIP");
  if (!ap) return;
  Area& a = *ap;
  IndexHooks* idx = activeIndex();
  if (n == 0) {
    if (a.eof || a.recNo < 1 || a.recNo > a.count) {
      toEnd(a);
    } else if (!load(a, a.recNo, "SKIP")) {
      return;
    }
    finishMove(a);
    return;
  }
  if (a.count == 0) {
    toEnd(a);
    a.bof = true;
    finishMove(a);
    return;
  }
  a.bof = false;
  if (n > 0) {
    for (int i = 0; i < n; ++i)
      if (!stepForward(a, idx)) break;
  } else {
    for (int i = 0; i < -static_cast<long>(n); ++i)
      if (!stepBack(a, idx)) break;
  }
  finishMove(a);
}

void GO(uint32_t recNo) {
  if (!LoadRecord(recNo)) return;
  if (IndexHooks* idx = activeIndex()) idx->syncIndex();
  finishMove(CurArea());
}

bool LoadRecord(uint32_t recNo) {
  Area* ap = detail::NeedTable("GO");
  if (!ap) return false;
  Area& a = *ap;
  if (recNo > a.count + 1) refreshCount(a);
  if (recNo < 1 || recNo > a.count + 1) {
    RaiseError(Err::BeyondRange, "Record " + std::to_string(recNo) + " out of range 1.." +
                                     std::to_string(a.count + 1) + " in " + a.name + " [GO]");
    return false;
  }
  a.bof = false;
  if (recNo == a.count + 1) {
    toEnd(a);
    return true;
  }
  return load(a, recNo, "GO");
}

// ---- reading without moving ---------------------------------------------------

namespace {

// Esc typed while a long walk runs (only when Esc is to end searches).
// Other keys typed meanwhile are kept and given back afterwards, in order.
class EscWatch {
 public:
  ~EscWatch() {
    if (!HaveConsole()) return;
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) TheConsole().unreadKey(*it);
  }
  bool pressed() {
    if (!Settings().escEndsEntry || !HaveConsole()) return false;
    Console& con = TheConsole();
    while (con.keyPressed()) {
      Key k = con.readKey();
      if (k.ch == 27) return true;
      kept_.push_back(k);
    }
    return false;
  }

 private:
  std::vector<Key> kept_;
};

// What one search looks at in a record: the bytes upper-cased once, then
// each field's piece alone, so that a match never spans two fields.
class RecordMatcher {
 public:
  explicit RecordMatcher(std::string needle) : needle_(std::move(needle)), emptyDate_(EmptyDate()) {}

  bool holds(const Record& rec) {
    const TableLayout* layout = rec.layout().get();
    if (!layout || rec.size() != layout->recordLength()) return false;
    upper_.assign(rec.bytes());
    for (char& c : upper_)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::string_view all(upper_);
    for (int k = 1; k <= layout->fieldCount(); ++k) {
      const FieldInfo& f = layout->field(k);
      if (f.type == 'M') continue;
      std::string_view piece = all.substr(size_t(f.offset), size_t(f.length));
      if (f.type == 'D') {
        // Dates are compared as shown; a blank one shows the empty date.
        date_ = isDateDigits(piece) ? DateDisplay(piece) : emptyDate_;
        piece = date_;
      }
      if (piece.find(needle_) != std::string_view::npos) return true;
    }
    return false;
  }

 private:
  static bool isDateDigits(std::string_view s) {
    if (s.size() != 8) return false;
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  }

  std::string needle_, emptyDate_, upper_, date_;
};

}  // namespace

// Search compares without regard to the case of the letters A-Z, field by
// field (a match never spans two fields; dates are compared as shown;
// memo texts are not searched). It sees only visible records: the filter
// and hidden deleted records apply, as they do to movement.
bool Search(std::string_view text, bool fromTop) {
  Area* ap = detail::NeedTable("Search");
  if (!ap || !needRecord(*ap, "Search")) return false;
  Area& a = *ap;
  std::string needle = UpperAscii(text);
  if (needle.empty()) return false;
  uint32_t home = a.eof ? a.count + 1 : a.recNo;
  uint32_t start = fromTop ? 1 : (a.eof ? a.count + 1 : a.recNo + 1);
  uint32_t hit = 0;
  EscWatch esc;
  RecordMatcher matcher(needle);
  for (uint32_t r = start; r <= a.count; ++r) {
    if ((r & 63) == 0 && esc.pressed()) break;
    if (!load(a, r, "Search")) return false;
    if (visible(a) && matcher.holds(*a.record)) {
      hit = r;
      break;
    }
  }
  GO(hit ? hit : (home >= 1 ? home : a.count + 1));
  return hit != 0;
}

std::string Peek(int field, uint32_t recNo) {
  Area* ap = detail::NeedTable("Peek");
  if (!ap) return {};
  Area& a = *ap;
  if (field < 1 || field > a.layout->fieldCount()) {
    RaiseError(Err::InvalidParameter, "Field number " + std::to_string(field) +
                                          " out of range in " + a.name + " [Peek]");
    return {};
  }
  if (recNo > a.count) refreshCount(a);
  if (recNo < 1 || recNo > a.count) {
    RaiseError(Err::BeyondRange, "Record " + std::to_string(recNo) + " out of range 1.." +
                                     std::to_string(a.count) + " in " + a.name + " [Peek]");
    return {};
  }
  std::string buf(a.recordLen, ' ');
  if (!readRecord(a, recNo, buf.data(), "Peek")) return {};
  const FieldInfo& f = a.layout->field(field);
  return buf.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
}

}  // namespace vx
