/*
 * Lets the user page through the open table in a window, change single fields in place and mark
 * records as deleted. BROWSE checks the window and the option text, builds a Browser from them and
 * runs its loop: draw, read a key, turn it into an action, carry it out. The page is a list of
 * record copies, so drawing never touches the table, while reading and changing go through the
 * table's one current position. Moving the cursor within the page leaves that position behind, so
 * code that skips from or changes the cursor's record first goes back to it. SetBrowseWindow sets
 * the window that later calls of BROWSE use.
 */
#include "platform/browse/browse.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/console.h"
#include "platform/core/error.h"
#include "platform/core/settings.h"
#include "platform/entry/entry.h"
#include "platform/table/table.h"
#include "platform/toolkit/memo.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/window.h"

namespace vx {

namespace {
constexpr std::string_view RecordBusyMessage = "This customer is being changed by another user.  Press any key...";
constexpr std::string_view RecordChangedMessage =
    "This customer was changed by another user meanwhile;your change was not saved.;;Press any key...";
}  // namespace

namespace {

// One specification for the whole program, built on first use; it keeps its values between calls
// of BROWSE until SetBrowseWindow replaces them.
BrowseWindowSpec& Window() {
  static BrowseWindowSpec w;
  return w;
}

constexpr uint8_t DeletedMark = '*';
constexpr uint8_t ColumnBar = 179;  // │ after every column
constexpr uint8_t RuleChar = 196;   // ─ under the headings
// Five rows are the two borders, the headings, the rule and one record. Five columns are the two
// borders, the mark column and two positions of data.
constexpr int MinWindowRows = 5, MinWindowCols = 5;
// The widest text an entry field edits; wider fields are shown only.
constexpr int MaxEditWidth = 254;
// N fields without decimals up to this width always fit a 32-bit integer.
constexpr int MaxIntegerWidth = 9;
constexpr int MemoShownWidth = 4;  // "MEMO" / "memo"
constexpr uint8_t CtrlU = 21;
// What a logical field may be left with. The letters are stored as true or false; the question
// mark and the blank are stored as they are.
constexpr std::string_view LogicalValues = "TFYN? ";

std::string UpperWord(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

// Empty parts are dropped, so a run of separators counts as one: "A,,B" gives A and B. The loop
// goes one step past the end so that the last part is taken without a separator after it.
std::vector<std::string> SplitOn(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      if (i > start) parts.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// --- options -----------------------------------------------------------

struct Options {
  bool noDelete = false;
  bool noEdit = false;
  std::vector<int> fields;  // field numbers in the order shown
};

// Gives nothing after raising an error, and BROWSE then ends without drawing. Words are matched in
// upper case, field names too. The text is cut at blanks first, so a list of fields must hold
// none: in "FIELDS=NAME, CITY" the word CITY is taken for an option and refused.
std::optional<Options> ParseOptions(std::string_view text, const TableLayout& layout) {
  Options o;
  constexpr std::string_view FieldsWord = "FIELDS=";
  for (const std::string& word : SplitOn(text, ' ')) {
    const std::string w = UpperWord(word);
    if (w == "NODELETE") {
      o.noDelete = true;
    } else if (w == "NOEDIT") {
      o.noEdit = true;
    } else if (w.rfind(FieldsWord, 0) == 0) {
      for (const std::string& name : SplitOn(std::string_view(w).substr(FieldsWord.size()), ',')) {
        const int k = layout.find(name);
        if (k == 0) {
          RaiseError(Err::InvalidParameter, "No field " + name + " in " + TableName() + " [BROWSE]");
          return std::nullopt;
        }
        // The order given is the order shown, and a name given twice makes two columns.
        o.fields.push_back(k);
      }
    } else {
      RaiseError(Err::InvalidParameter, "Unknown option " + word + " [BROWSE]");
      return std::nullopt;
    }
  }
  // Without a list, or with a bare "FIELDS=", the table's fields are all shown in their own order,
  // so there is at least one column whenever the table has a field.
  if (o.fields.empty())
    for (int k = 1; k <= layout.fieldCount(); ++k) o.fields.push_back(k);
  return o;
}

// --- columns -------------------------------------------------------------

struct Column {
  int field = 1;
  FieldInfo info;
  // Kept apart from the column's width because an entry field covers the value alone, while the
  // highlight covers the whole column.
  int valueWidth = 1;  // what a value takes on the screen
  int width = 1;       // the column: the value or the name, the wider
  int start = 0;       // position in the whole row (before scrolling)
};

int ValueWidth(const FieldInfo& f) {
  switch (f.type) {
    case 'D': return DateWidth();
    case 'M': return MemoShownWidth;
    case 'L': return 1;
    // At least one position, so that a field of length 0 still has a place in the row.
    default: return std::max(1, f.length);
  }
}

// The field types the browser edits, within the entry fields' limits.
bool Editable(const FieldInfo& f) {
  if (f.length < 1) return false;
  switch (f.type) {
    case 'C': return f.length <= MaxEditWidth;
    case 'N':
    // The two halves match the two entry kinds in editValue: whole numbers of up to 9 digits are
    // edited as integers, the others as floating point, which must fit on one screen line. A field
    // of length 12 with 2 decimals takes the second way.
    case 'F': return (f.decimals == 0 && f.length <= MaxIntegerWidth) || (f.decimals < f.length && f.length <= ScreenCols);
    case 'D':
    case 'L':
    case 'M': return true;
    default: return false;
  }
}

// The value as the row shows it, padded to the column.
std::string ShownValue(const Record& r, const Column& c) {
  std::string s;
  switch (c.info.type) {
    case 'D': s = r.date(c.field); break;
    // Only whether the record has a memo number is shown; the memo's text is not read for drawing.
    case 'M': s = r.memo(c.field) != 0 ? "MEMO" : "memo"; break;
    default: s = r.raw(c.field); break;
  }
  // Pads or cuts to the exact width; the column starts worked out in the constructor hold only if
  // each value has it.
  s.resize(size_t(c.width), ' ');
  return s;
}

// --- keys ----------------------------------------------------------------

enum class Act {
  None, Type, Up, Down, PageUp, PageDown, Top, Bottom, Left, Right, FirstField, LastField,
  PanLeft, PanRight, Edit, ToggleDelete, Leave,
};

// For an extended key only the scan code is compared, for any other only the character, so the 0
// in the unused half is never matched against the keyboard.
struct Binding {
  uint8_t ch;    // 0: an extended key
  uint8_t scan;
  Act act;
};

constexpr Binding Bindings[] = {
    {0, Scan::Up, Act::Up},            {0, Scan::Down, Act::Down},
    {0, Scan::PgUp, Act::PageUp},      {0, Scan::PgDn, Act::PageDown},
    {0, Scan::CtrlHome, Act::Top},     {0, Scan::CtrlPgUp, Act::Top},
    {0, Scan::CtrlEnd, Act::Bottom},   {0, Scan::CtrlPgDn, Act::Bottom},
    {0, Scan::Left, Act::Left},        {0, Scan::ShiftTab, Act::Left},
    {0, Scan::Right, Act::Right},      {Ch::Tab, 0, Act::Right},
    {0, Scan::Home, Act::FirstField},  {0, Scan::End, Act::LastField},
    {0, Scan::CtrlLeft, Act::PanLeft}, {0, Scan::CtrlRight, Act::PanRight},
    {Ch::Enter, 0, Act::Edit},         {0, Scan::Del, Act::ToggleDelete},
    {CtrlU, 0, Act::ToggleDelete},     {Ch::Esc, 0, Act::Leave},
};

// The table is searched before the test for printable characters, so a bound key never starts an
// edit. A character from 32 up, 127 excepted, that has no binding opens the field and becomes its
// first keystroke.
Act ActionOf(Key k) {
  for (const Binding& b : Bindings)
    if (k.extended() ? b.ch == 0 && b.scan == k.scan : b.ch == k.ch) return b.act;
  if (!k.extended() && k.ch >= 32 && k.ch != 127) return Act::Type;
  return Act::None;
}

// Esc always drops an edit made in the browser, whatever the entry
// fields do elsewhere; the setting comes back afterwards.
class EscEndsEntry {
 public:
  // The old value is saved before it is overwritten, and the destructor puts it back on whichever
  // return editValue takes.
  EscEndsEntry() : was_(Settings().escEndsEntry) { Settings().escEndsEntry = true; }
  ~EscEndsEntry() { Settings().escEndsEntry = was_; }
  EscEndsEntry(const EscEndsEntry&) = delete;
  EscEndsEntry& operator=(const EscEndsEntry&) = delete;

 private:
  bool was_;
};

// --- the browser ---------------------------------------------------------

class Browser {
 public:
  // Lays the columns side by side with one position for the bar after each. Widths of 10 and 4
  // give starts of 0 and 11 and a line width of 16.
  Browser(const BrowseWindowSpec& w, Options options, const TableLayout& layout)
      : win_(w), options_(std::move(options)) {
    int start = 0;
    for (int k : options_.fields) {
      Column c;
      c.field = k;
      c.info = layout.field(k);
      c.valueWidth = ValueWidth(c.info);
      c.width = std::max(c.valueWidth, int(c.info.name.size()));
      c.start = start;
      start += c.width + 1;
      columns_.push_back(c);
    }
    lineWidth_ = start;
  }

  void run() {
    startRows();
    Console& con = TheConsole();
    const CursorShape shape = con.cursorShape();
    con.setCursorShape(CursorShape::Hidden);
    for (bool done = false; !done;) {
      draw();
      const Key k = con.readKey();
      done = carryOut(ActionOf(k), k);
    }
    // Moves within the page did not move the table, so this leaves the caller on the record under
    // the cursor.
    if (!rows_.empty()) GO(rows_[size_t(cur_)].rec);
    con.setCursorShape(shape);
  }

 private:
  // The copy is as old as its last reading: a change made by another program shows only when the
  // row is read again.
  struct Row {
    uint32_t rec = 0;
    Record snap;          // the record as read, for drawing
    bool visible = true;  // it passed the filter when read
  };

  // --- geometry
  int headRow() const { return win_.top + 1; }
  // In a window from row 1 to 25 the headings are on row 2, the rule on 3 and the records on 4 to
  // 24, which makes 21 rows. From column 1 to 80 the mark is in column 2 and the data in 3 to 79,
  // which makes 77 positions.
  int firstRow() const { return win_.top + 3; }
  int pageRows() const { return win_.bottom - win_.top - 3; }
  int markCol() const { return win_.left + 1; }
  int areaLeft() const { return win_.left + 2; }
  int areaWidth() const { return win_.right - win_.left - 2; }
  int maxScroll() const { return std::max(0, lineWidth_ - areaWidth()); }

  // --- reading rows

  Row snapshot() const { return Row{RecNo(), *CurrentRecord(), RecordVisible()}; }

  void startRows() {
    // A current record that the filter hides is no place to start: the next visible one is taken,
    // or the last one if none follows.
    if (!dEOF() && !RecordVisible()) {
      SKIP(1);
      if (dEOF()) GoBottom();
    }
    // If the table is still at its end after this, fillAround leaves the page empty and the
    // browser shows "No records".
    if (dEOF()) GoTop();
    fillAround(0);
  }

  // Fills the page with the current record at screen row atRow (0-based)
  // where the records before it allow, and a full page where the table
  // has one. Reads at most two pages of records.
  void fillAround(int atRow) {
    rows_.clear();
    cur_ = 0;
    if (dEOF()) return;
    const uint32_t at = RecNo();
    const Row current = snapshot();
    std::vector<Row> before, after;
    // Either side may have to supply the rest of the page alone, so up to a page less one is read
    // in both directions.
    const int reach = pageRows() - 1;
    for (int i = 0; i < reach; ++i) {
      SKIP(-1);
      if (dBOF()) break;
      before.push_back(snapshot());
    }
    GO(at);
    for (int i = 0; i < reach; ++i) {
      SKIP(1);
      if (dEOF()) break;
      after.push_back(snapshot());
    }
    GO(at);
    // The earlier records were collected nearest first and are turned round into table order.
    std::vector<Row> all(before.rbegin(), before.rend());
    const int nb = int(all.size());
    all.push_back(current);
    all.insert(all.end(), after.begin(), after.end());
    const int total = int(all.size());
    // With 5 rows, atRow 2, three records before and one after, first is 1 and end is 5. That is
    // only four rows, so first drops to 0 and the cursor lands on row 3 instead of 2: a full page
    // goes before the wanted row.
    int first = std::max(0, nb - std::clamp(atRow, 0, reach));
    const int end = std::min(total, first + pageRows());
    if (end - first < pageRows()) first = std::max(0, end - pageRows());
    rows_.assign(all.begin() + first, all.begin() + end);
    cur_ = nb - first;
  }

  // Needs a row on the page; carryOut sees to that by turning keys away while there is none.
  void goCursor() { GO(rows_[size_t(cur_)].rec); }

  // --- moving by record

  void down() {
    // Inside the page only the index moves. The table is read when the cursor stands on the last
    // row, and the page then scrolls by one record.
    if (cur_ + 1 < int(rows_.size())) {
      ++cur_;
      return;
    }
    goCursor();
    SKIP(1);
    if (dEOF()) {
      TheConsole().bell();
      return;
    }
    rows_.push_back(snapshot());
    // The page never grows beyond the window: the row at the far end goes as the new one comes in.
    if (int(rows_.size()) > pageRows()) rows_.erase(rows_.begin());
    cur_ = int(rows_.size()) - 1;
  }

  void up() {
    if (cur_ > 0) {
      --cur_;
      return;
    }
    goCursor();
    SKIP(-1);
    if (dBOF()) {
      TheConsole().bell();
      return;
    }
    rows_.insert(rows_.begin(), snapshot());
    if (int(rows_.size()) > pageRows()) rows_.pop_back();
    cur_ = 0;
  }

  // The page that follows (or precedes) a full page of visible rows is
  // the next pageRows records past its last (or before its first) row,
  // the cursor on the same screen row: read once, from that row. False,
  // with nothing changed, when the page is not full or the table ends
  // first; the caller then moves through the table as far as it goes.
  bool turnPage(bool forward) {
    const int n = pageRows();
    if (int(rows_.size()) != n) return false;
    for (const Row& r : rows_)
      if (!r.visible) return false;
    // Starts from the edge of the page and not from the cursor. On failure the table stays
    // wherever the skipping stopped, which is why both callers go back to the cursor's record
    // before moving on.
    GO(forward ? rows_.back().rec : rows_.front().rec);
    std::vector<Row> page;
    page.reserve(size_t(n));
    while (int(page.size()) < n) {
      SKIP(forward ? 1 : -1);
      if (forward ? dEOF() : dBOF()) return false;
      page.push_back(snapshot());
    }
    // Going backward the records arrive last first and are put in table order.
    if (!forward) std::reverse(page.begin(), page.end());
    rows_ = std::move(page);
    return true;
  }

  // Where a whole new page is not to be had, the cursor moves by a page of records instead. With
  // 10 rows showing records 1 to 10 of 13 and the cursor on 1, turnPage fails, the skip lands on
  // 11, and fillAround shows 4 to 13 with the cursor on 11.
  void pageDown() {
    if (turnPage(true)) return;
    const uint32_t from = rows_[size_t(cur_)].rec;
    goCursor();
    SKIP(pageRows());
    if (dEOF()) {
      GoBottom();
      // The bell rings only when nothing would move: the cursor was already on the last record and
      // on the last row of the page.
      if (RecNo() == from && cur_ == int(rows_.size()) - 1) TheConsole().bell();
      fillAround(pageRows() - 1);
      return;
    }
    fillAround(cur_);
  }

  void pageUp() {
    if (turnPage(false)) return;
    const uint32_t from = rows_[size_t(cur_)].rec;
    goCursor();
    SKIP(-pageRows());
    if (dBOF()) {
      if (RecNo() == from && cur_ == 0) TheConsole().bell();
      fillAround(0);
      return;
    }
    fillAround(cur_);
  }

  // --- moving by field

  void showField() {
    // Scrolls no further than needed. With 77 positions and no scroll, a column at 70 that is 20
    // wide sets the scroll to 13, so its end just shows. A column wider than the area is shown
    // from its start, which the minimum secures.
    const Column& c = columns_[size_t(field_)];
    if (c.start < scroll_)
      scroll_ = c.start;
    else if (c.start + c.width > scroll_ + areaWidth())
      scroll_ = std::min(c.start, c.start + c.width - areaWidth());
  }

  bool fieldInView(const Column& c) const {
    // A column that shows only in part counts as in view.
    return c.start < scroll_ + areaWidth() && c.start + c.width > scroll_;
  }

  void pan(int by) {
    const int to = std::clamp(scroll_ + by, 0, maxScroll());
    if (to == scroll_) {
      TheConsole().bell();
      return;
    }
    scroll_ = to;
    // Panning moves the view and not the field, so a field left wholly outside is given up for the
    // first one in view. toField would not do here, as it could scroll the view again.
    if (fieldInView(columns_[size_t(field_)])) return;
    for (size_t i = 0; i < columns_.size(); ++i)
      if (fieldInView(columns_[i])) {
        field_ = int(i);
        return;
      }
  }

  void toField(int f) {
    field_ = std::clamp(f, 0, int(columns_.size()) - 1);
    showField();
  }

  // --- editing

  // Where the value of the column under the cursor starts on the screen,
  // and how many of its positions show from there.
  int valueCol(const Column& c) const { return areaLeft() + c.start - scroll_; }
  // Stops at the last column inside the right border: with the border at 80 and the value starting
  // at 70, at most 10 positions show.
  int valueShown(const Column& c) const {
    return std::max(1, std::min(c.valueWidth, win_.right - 1 - valueCol(c) + 1));
  }

  // Edits the value of column c in r with an entry field over it; false
  // when the edit was dropped or the field cannot be edited here.
  bool editValue(Record& r, const Column& c, std::optional<Key> first) {
    const int col = valueCol(c), row = firstRow() + cur_;
    const int width = c.info.length;
    const int shown = valueShown(c);
    // A value wider than its visible part gets a scrolling field: 40 characters with 10 positions
    // showing give the picture "@S10".
    auto scrollPicture = [&](std::string picture) {
      if (shown < c.valueWidth) picture = "@S" + std::to_string(shown) + (picture.empty() ? "" : " " + picture);
      if (!picture.empty()) PICTURE(picture);
    };
    // The key that opened the edit goes back to the console, so the entry field reads it as its
    // first. It is then forgotten, or a repeated entry of a logical value would type it again.
    auto typeFirst = [&] {
      if (first) TheConsole().unreadKey(*first);
      first.reset();
    };
    EscEndsEntry esc;
    switch (c.info.type) {
      case 'C': {
        std::string v = r.text(c.field);
        SayGet(col, row, "", v, FieldKind::Text, width);
        scrollPicture("");
        typeFirst();
        if (ReadGets(); !EntryAccepted()) return false;
        r.setText(c.field, v);
        return true;
      }
      case 'D': {
        const std::string was = r.date(c.field);
        std::string v = was;
        SayGet(col, row, "", v, FieldKind::Date, 0);
        scrollPicture("");
        typeFirst();
        if (ReadGets(); !EntryAccepted()) return false;
        // A date left as it was counts as accepted without being stored; for a new one the result
        // of setDate decides.
        return v == was || r.setDate(c.field, v);
      }
      case 'N':
      case 'F': {
        if (c.info.decimals == 0 && width <= MaxIntegerWidth) {
          const int32_t was = r.integer(c.field);
          int32_t v = was;
          SayGet(col, row, "", v, FieldKind::Integer, width);
          scrollPicture("");
          typeFirst();
          if (ReadGets(); !EntryAccepted()) return false;
          // Written only if the value differs, so a number merely looked at keeps its stored
          // characters.
          if (v != was) r.setInteger(c.field, v);
          return true;
        }
        const double was = r.number(c.field);
        double v = was;
        SayGet(col, row, "", v, FieldKind::Float, width, c.info.decimals);
        scrollPicture("");
        typeFirst();
        if (ReadGets(); !EntryAccepted()) return false;
        if (v != was) r.setNumber(c.field, v);
        return true;
      }
      case 'L': {
        std::string v = r.raw(c.field).substr(0, 1);
        for (;;) {
          SayGet(col, row, "", v, FieldKind::Text, 1);
          PICTURE("!");
          typeFirst();
          if (ReadGets(); !EntryAccepted()) return false;
          // Any other letter rings the bell and the field is opened again, still holding it; only
          // an allowed value or a dropped entry ends the loop.
          if (LogicalValues.find(v[0]) != std::string_view::npos) break;
          TheConsole().bell();
        }
        if (v[0] == 'T' || v[0] == 'Y')
          r.setLogical(c.field, true);
        else if (v[0] == 'F' || v[0] == 'N')
          r.setLogical(c.field, false);
        else
          r.setRaw(c.field, v);
        return true;
      }
      default: return false;
    }
  }

  // The order matters: go to the record, lock it, read it again, edit a copy, compare, then write.
  // The lock is held while the user types, until this method returns.
  void edit(std::optional<Key> first) {
    const Column& c = columns_[size_t(field_)];
    // A memo opens with the edit key only; a typed character has no entry field to go to and rings
    // the bell.
    if (options_.noEdit || !Editable(c.info) || (c.info.type == 'M' && first)) {
      TheConsole().bell();
      return;
    }
    goCursor();
    // The record is had alone while it is changed, and read again first:
    // other programs may have the table open.
    struct Held {
      // Lets the record go on each return below, so no path has to unlock for itself.
      ~Held() { UnlockRecord(); }
    } held;
    if (!LockRecord(RecNo())) {
      MessageBox(RecordBusyMessage);
      return;
    }
    RefreshFromFile();
    Record& record = *CurrentRecord();
    // Kept to tell, just before writing, whether the file still holds what the user started from.
    const std::string asRead = record.bytes();
    // The edit works on a copy, so dropping it leaves the current record as it was read.
    Record copy = record;
    if (c.info.type == 'M') {
      uint32_t memo = copy.memo(c.field);
      EditMemo(memo, "");
      copy.setMemo(c.field, memo);
    } else if (!editValue(copy, c, first)) {
      return;
    }
    // An unchanged record is neither written nor is the page read again.
    if (copy == record) return;
    std::string now;
    // On a shared table the stored bytes are compared with those read before the edit. If they
    // differ, the user's change is given up and the other one stays.
    if (TableShared() && StoredRecord(RecNo(), now) && now != asRead) {
      MessageBox(RecordChangedMessage);
      SKIP(0);
      return;
    }
    // This assigns through the reference to the table's current record, which Replace then writes.
    record = copy;
    Replace();
    // A changed key moves the record in the order: the page is read again
    // around it, the cursor on the same screen row.
    GO(RecNo());
    fillAround(cur_);
  }

  void toggleDelete() {
    if (options_.noDelete) {
      TheConsole().bell();
      return;
    }
    goCursor();
    if (!LockRecord(RecNo())) {
      MessageBox(RecordBusyMessage);
      return;
    }
    // The mark is read from the file first, so the key reverses what the table holds now, which
    // may differ from what the row showed.
    RefreshFromFile();
    if (Deleted())
      RecallRec();
    else
      DeleteRec();
    UnlockRecord();
    // Only this row is read again, so a record that the deletion hides stays on the page under the
    // cursor and can be recalled with the same key. carryOut removes it once the cursor moves on.
    rows_[size_t(cur_)] = snapshot();
  }

  // --- the loop

  // Carries out one key; true when the browser is to end.
  bool carryOut(Act act, Key k) {
    if (act == Act::Leave) return true;
    // Past this point the methods may count on a row under the cursor; with an empty page only
    // leaving is possible.
    if (rows_.empty()) {
      if (act != Act::None) TheConsole().bell();
      return false;
    }
    // Taken before the action, since the action may replace the rows and move the cursor.
    const uint32_t leftRec = rows_[size_t(cur_)].rec;
    const bool leftVisible = rows_[size_t(cur_)].visible;
    switch (act) {
      case Act::Up: up(); break;
      case Act::Down: down(); break;
      case Act::PageUp: pageUp(); break;
      case Act::PageDown: pageDown(); break;
      case Act::Top: GoTop(); fillAround(0); break;
      case Act::Bottom: GoBottom(); fillAround(pageRows() - 1); break;
      case Act::Left: toField(field_ - 1); break;
      case Act::Right: toField(field_ + 1); break;
      case Act::FirstField: toField(0); break;
      case Act::LastField: toField(int(columns_.size()) - 1); break;
      case Act::PanLeft: pan(-areaWidth()); break;
      case Act::PanRight: pan(areaWidth()); break;
      // The field is scrolled into view first, because editValue works out its screen position
      // from the scroll.
      case Act::Edit: showField(); edit(std::nullopt); break;
      case Act::Type: showField(); edit(k); break;
      case Act::ToggleDelete: toggleDelete(); break;
      case Act::None:
      case Act::Leave: break;
    }
    // A record that dropped out of view (filter, hidden deletion) goes
    // once the cursor has left it.
    if (!leftVisible && !rows_.empty() && rows_[size_t(cur_)].rec != leftRec) {
      goCursor();
      fillAround(cur_);
    }
    return false;
  }

  // --- drawing

  std::string wholeRow(const Record& r) const {
    std::string line;
    for (const Column& c : columns_) {
      line += ShownValue(r, c);
      line += char(ColumnBar);
    }
    return line;
  }

  std::string headings() const {
    std::string line;
    for (const Column& c : columns_) {
      std::string name = c.info.name;
      name.resize(size_t(c.width), ' ');
      line += name;
      line += char(ColumnBar);
    }
    return line;
  }

  std::string inView(const std::string& line) const {
    // The test comes first because substr throws when its start lies beyond the end of the string.
    std::string s = size_t(scroll_) < line.size() ? line.substr(size_t(scroll_), size_t(areaWidth())) : "";
    s.resize(size_t(areaWidth()), ' ');
    return s;
  }

  void draw() {
    Console& con = TheConsole();
    const ColorSet colors = Colors();
    // The opening effect belongs to the first drawing only; the window is drawn again before each
    // key, so the flag is taken out from then on.
    DrawBox(win_.left, win_.top, win_.right, win_.bottom, drawnOnce_ ? win_.frame & ~Frame::Explode : win_.frame,
            win_.title, true);
    drawnOnce_ = true;
    con.write(areaLeft(), headRow(), inView(headings()), colors.say);
    con.fill(win_.left + 1, headRow() + 1, win_.right - 1, headRow() + 1, RuleChar, colors.say);
    for (int i = 0; i < int(rows_.size()); ++i) {
      const Row& row = rows_[size_t(i)];
      const int y = firstRow() + i;
      con.putChar(markCol(), y, row.snap.deleted() ? DeletedMark : ' ', colors.get);
      con.write(areaLeft(), y, inView(wholeRow(row.snap)), colors.get);
    }
    std::string status = " No records ";
    if (!rows_.empty()) {
      const Row& row = rows_[size_t(cur_)];
      const Column& c = columns_[size_t(field_)];
      // A column partly outside the area is highlighted only where it shows, and not at all when
      // it lies wholly outside.
      const int from = std::max(valueCol(c), areaLeft());
      const int to = std::min(valueCol(c) + c.width - 1, win_.right - 1);
      if (from <= to) con.paint(from, firstRow() + cur_, to, firstRow() + cur_, colors.edit);
      status = " Record " + std::to_string(row.rec) + (row.snap.deleted() ? " Del " : " ");
    }
    const int room = win_.right - 1 - (win_.left + 1);
    // A status that does not fit is left out whole: " Record 120 Del " takes 16 characters and so
    // needs a window at least 19 columns wide.
    if (int(status.size()) <= room) con.write(win_.left + 1, win_.bottom, status, colors.say);
  }

  BrowseWindowSpec win_;
  Options options_;
  std::vector<Column> columns_;
  int lineWidth_ = 0;
  std::vector<Row> rows_;
  // An index into the page, not a record number; it is within the page whenever the page has rows.
  int cur_ = 0;     // the cursor's row in rows_
  int field_ = 0;   // the cursor's column in columns_
  int scroll_ = 0;  // first position of the whole row shown
  bool drawnOnce_ = false;
};

}  // namespace

// Takes the values unchecked; a window that is too small or off the screen is refused only when
// BROWSE is called.
void SetBrowseWindow(int left, int top, int right, int bottom, int frame, std::string_view title) {
  Window() = BrowseWindowSpec{left, top, right, bottom, frame, std::string(title)};
}

const BrowseWindowSpec& CurrentBrowseWindow() { return Window(); }

void BROWSE(std::string_view options) {
  if (!TableOpen() || CurrentRecord() == nullptr) {
    RaiseError(Err::NoDatabase, "No database in use [BROWSE]");
    return;
  }
  const BrowseWindowSpec& w = Window();
  if (w.left < 1 || w.top < 1 || w.right > ScreenCols || w.bottom > ScreenRows ||
      w.bottom - w.top + 1 < MinWindowRows || w.right - w.left + 1 < MinWindowCols) {
    RaiseError(Err::InvalidParameter, "Browse window too small or off the screen [BROWSE]");
    return;
  }
  // Held until the browser has ended, so the layout passed on by reference stays alive.
  const std::shared_ptr<const TableLayout> layout = CurrentLayout();
  std::optional<Options> parsed = ParseOptions(options, *layout);
  if (!parsed) return;
  Browser browser(w, std::move(*parsed), *layout);
  browser.run();
}

}  // namespace vx
