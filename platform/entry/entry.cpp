/*
 * Shows labelled entry fields on the screen and lets the user edit them one after another. SayGet
 * draws a field and queues it with a pointer to the caller's variable, PICTURE may then reshape
 * the newest one, and ReadGets takes the whole queue and runs a FieldEditor on each field. The
 * editor turns keys into actions on a text copy, and store converts that copy into the variable
 * when the user leaves the field. Queue, outcome and auto-skip live in one shared state, so the
 * variables must outlive the queue that points to them.
 */
#include "platform/entry/entry.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/core/console.h"
#include "platform/core/error.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/entry/dates.h"

namespace vx {

namespace {

// A text field may be as wide as a dBase character field; one wider than
// the screen is shown through a scroll window (@S).
constexpr int MaxFieldWidth = 254;
constexpr int MaxNumberWidth = ScreenCols;
constexpr const char* TimePicture = "99:99:99";
// The length of TimePicture. timeTextValid cuts the parts at 0, 3 and 6, so picture, width and
// cuts must change together.
constexpr int TimeWidth = 8;

// --- pictures ----------------------------------------------------------

// What one position of a field takes.
enum class Slot : uint8_t {
  Literal,   // shown and stored, never typed over
  Any,       // X, or no template
  Upper,     // !: anything, letters to capitals
  Digit,     // 9
  DigitPlus, // #: digit, blank, sign, point
  Letter,    // A
  AlphaNum,  // N
};

struct Picture {
  bool upper = false;    // @!
  bool letters = false;  // @A
  bool numeric = false;  // @#
  int scroll = 0;        // @Sn: n positions shown, scrolled to the cursor (0: all)
  std::string tmpl;
};

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Splits a picture at its first blank: "@!S10 XXX" gives capitals, a window of 10 and the template
// XXX. Without a leading @ the whole text is template; with @ but no blank there is none. Function
// characters not listed are ignored.
Picture parsePicture(std::string_view text) {
  Picture p;
  if (!text.empty() && text.front() == '@') {
    size_t end = text.find(' ');
    std::string_view fns = text.substr(1, end == std::string_view::npos ? text.npos : end - 1);
    for (size_t i = 0; i < fns.size(); ++i) {
      const char c = fns[i];
      if (c == '!') p.upper = true;
      if (c == 'A' || c == 'a') p.letters = true;
      if (c == '#') p.numeric = true;
      if (c == 'S' || c == 's') {
        // The limit keeps n below 10000 however many digits follow. A bare S leaves 0, which shows
        // the full width.
        int n = 0;
        while (i + 1 < fns.size() && isDigitChar(fns[i + 1]) && n < 1000) n = n * 10 + (fns[++i] - '0');
        p.scroll = n;
      }
    }
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  p.tmpl = std::string(text);
  return p;
}

Slot slotOf(char t) {
  switch (t) {
    case '9': return Slot::Digit;
    case '#': return Slot::DigitPlus;
    case 'A': case 'a': return Slot::Letter;
    case 'N': case 'n': return Slot::AlphaNum;
    case 'X': case 'x': return Slot::Any;
    case '!': return Slot::Upper;
    // Separators such as / and : need no marking: whatever is not a template code stands in the
    // field as itself.
    default: return Slot::Literal;
  }
}

// --- CP437 letters -------------------------------------------------------

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Beyond ASCII these are the CP437 ranges of accented letters, and 225, the sharp s.
bool isLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 165) || c == 225;
}

bool isNumberChar(uint8_t c, bool point) {
  return isDigit(c) || c == ' ' || c == '-' || c == '+' || (point && c == '.');
}

// --- pending fields -------------------------------------------------------

struct Get {
  // Exactly one of text, real and integer is set, by the SayGet overload that matches kind. The
  // pointers are not owned: the caller's variable must stay in place until ReadGets returns or
  // ClearGets drops the field.
  int col = 1, row = 1;
  std::string label;
  FieldKind kind = FieldKind::Text;
  int width = 1, decimals = 0;
  std::string* text = nullptr;
  double* real = nullptr;
  int32_t* integer = nullptr;
  Picture pic;
  std::vector<Slot> slots;
  // The screen under the value when it was first shown, so that a scroll
  // window set afterwards gives back what the full width covered.
  std::vector<Cell> under;

  int valueCol() const { return col + int(label.size()); }
  // Positions shown on the screen: the width, or the scroll window's.
  int shownWidth() const { return pic.scroll > 0 ? std::min(pic.scroll, width) : width; }
  bool number() const { return kind == FieldKind::Float || kind == FieldKind::Integer; }
  bool editable(int i) const { return slots[size_t(i)] != Slot::Literal; }
};

struct EntryState {
  std::vector<Get> gets;
  int16_t outcome = Outcome::Accepted;
  std::string escapedText;  // the field's text when Esc left the last ReadGets
  bool autoSkip = true;
};

EntryState& state() {
  static EntryState s;
  return s;
}

// Fills slots with one entry for each position, which editable relies on. A date takes the
// national picture whatever PICTURE said; a time takes its default only without a template.
// Positions past the template accept anything. It has to run again whenever pic changes.
void buildSlots(Get& g) {
  std::string tmpl = g.pic.tmpl;
  if (g.kind == FieldKind::Date) tmpl = DatePicture();
  if (g.kind == FieldKind::Time && tmpl.empty()) tmpl = TimePicture;
  g.slots.assign(size_t(g.width), Slot::Any);
  for (size_t i = 0; i < g.slots.size() && i < tmpl.size(); ++i) g.slots[i] = slotOf(tmpl[i]);
}

// Must choose the same template as buildSlots: the slots say where a literal stands, this text
// says which character it is.
std::string templateOf(const Get& g) {
  if (g.kind == FieldKind::Date) return DatePicture();
  if (g.kind == FieldKind::Time && g.pic.tmpl.empty()) return TimePicture;
  return g.pic.tmpl;
}

// The text the field shows for its variable: the value in its width with
// the template's literals in place.
std::string shownText(const Get& g) {
  std::string s;
  if (g.kind == FieldKind::Float)
    s = FormatNumber(*g.real, g.width, g.decimals);
  else if (g.kind == FieldKind::Integer)
    s = FormatInteger(*g.integer, g.width);
  else
    s = g.text->substr(0, size_t(g.width));
  s.resize(size_t(g.width), ' ');
  const std::string tmpl = templateOf(g);
  // Literals replace what the variable holds in their positions: "123" under the template 9-9
  // shows as "1-3".
  for (size_t i = 0; i < s.size() && i < tmpl.size(); ++i)
    if (g.slots[i] == Slot::Literal) s[i] = tmpl[i];
  return s;
}

// The field's text from position `from` on, as much as it shows.
void showField(const Get& g, const std::string& text, uint8_t attr, int from = 0) {
  TheConsole().write(g.valueCol(), g.row, std::string_view(text).substr(size_t(from), size_t(g.shownWidth())), attr);
}

void showGet(const Get& g) {
  Console& con = TheConsole();
  con.write(g.col, g.row, g.label, Colors().say);
  showField(g, shownText(g), Colors().get);
}

// The character as the field stores it, or nullopt when the position
// refuses it.
std::optional<uint8_t> accept(const Get& g, int pos, uint8_t c) {
  // The slot decides first, then the functions and the kind of the field narrow the choice
  // further. A character has to pass all of them, so an X slot in an integer field still refuses
  // letters and the point.
  switch (g.slots[size_t(pos)]) {
    case Slot::Literal: return std::nullopt;
    case Slot::Digit:
      // Number fields need signs and blanks even under a template of nines, or a negative value
      // could not be typed.
      if (!(isDigit(c) || (g.number() && (c == '-' || c == '+' || c == ' ')))) return std::nullopt;
      break;
    case Slot::DigitPlus:
      if (!isNumberChar(c, true)) return std::nullopt;
      break;
    case Slot::Letter:
      if (!isLetter(c)) return std::nullopt;
      break;
    case Slot::AlphaNum:
      if (!isLetter(c) && !isDigit(c)) return std::nullopt;
      break;
    case Slot::Upper: c = UpperCp437Char(c); break;
    case Slot::Any: break;
  }
  if (g.pic.letters && !isLetter(c)) return std::nullopt;
  if (g.pic.numeric && !isNumberChar(c, true)) return std::nullopt;
  if (g.number() && !isNumberChar(c, g.kind == FieldKind::Float)) return std::nullopt;
  if (g.pic.upper) c = UpperCp437Char(c);
  return c;
}

// --- reading the edited text back -------------------------------------

// [sign] digits [. digits], at least one digit; blanks around only.
bool wellFormedNumber(std::string_view s, bool point) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digits = false, seenPoint = false;
  for (; i < s.size(); ++i) {
    if (isDigit(uint8_t(s[i])))
      digits = true;
    else if (s[i] == '.' && point && !seenPoint)
      seenPoint = true;
    else
      return false;
  }
  // A sign or point alone is no number, but "5." and ".5" are. The callers trim first, so a blank
  // found inside, as in "1 2", fails above.
  return digits;
}

std::optional<double> readReal(std::string_view text) {
  std::string_view s = Trim(text);
  // A cleared number field means zero, not an error.
  if (s.empty()) return 0.0;
  if (!wellFormedNumber(s, true)) return std::nullopt;
  const std::string z(s);
  const double v = std::strtod(z.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int32_t> readInteger(std::string_view text) {
  std::string_view s = Trim(text);
  if (s.empty()) return 0;
  if (!wellFormedNumber(s, false)) return std::nullopt;
  const std::string z(s);
  // strtoll sets errno on overflow but does not reset it on success, so an old value would look
  // like a failure. 2147483648 passes strtoll and is refused by the 32-bit limits.
  errno = 0;
  const long long v = std::strtoll(z.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return int32_t(v);
}

// hh:mm:ss with every part blank, or every part a number in range.
bool timeTextValid(const Get& g, std::string_view text) {
  // Under another template the parts need not stand at 0, 3 and 6, so the text is accepted as
  // typed.
  if (!g.pic.tmpl.empty() && g.pic.tmpl != TimePicture) return true;
  const std::string_view parts[3] = {text.substr(0, 2), text.substr(3, 2), text.substr(6, 2)};
  const int limits[3] = {23, 59, 59};
  int blank = 0;
  for (int i = 0; i < 3; ++i) {
    std::string_view p = Trim(parts[i]);
    if (p.empty()) {
      ++blank;
      continue;
    }
    int v = 0;
    for (char c : p) {
      if (!isDigit(uint8_t(c))) return false;
      v = v * 10 + (c - '0');
    }
    if (v > limits[i]) return false;
  }
  // One or two blank parts are refused: "12:  :  " counts two.
  return blank == 0 || blank == 3;
}

// A number too wide for the field would show, and be stored in a table
// field of the same width, as asterisks: the value would be lost. Zero
// always goes in, even where the field is too narrow to show it.
bool fitsField(const Get& g, double v) {
  if (v == 0) return true;
  // The decimals are added on formatting, so a number that was typed within the width can still be
  // too wide: 12345 in a field of 5 with 2 decimals becomes 12345.00.
  return FormatNumber(v, g.width, g.decimals).find_first_not_of('*') != std::string::npos;
}

// Writes the edited text into the variable; false (nothing written) when
// the text is not a value of the field's kind.
bool store(const Get& g, const std::string& edited) {
  std::string text = edited;
  switch (g.kind) {
    case FieldKind::Float: {
      std::optional<double> v = readReal(text);
      if (!v || !fitsField(g, *v)) return false;
      *g.real = *v;
      return true;
    }
    case FieldKind::Integer: {
      // No width check is needed here: the value written out is no longer than the text it was
      // read from.
      std::optional<int32_t> v = readInteger(text);
      if (!v) return false;
      *g.integer = *v;
      return true;
    }
    case FieldKind::Date:
      if (!DateTextValid(text)) return false;
      // Dates are compared as texts: " 5" and "05" must not differ.
      if (!IsBlankDate(text)) text = CanonicalDate(text);
      break;
    case FieldKind::Time:
      if (!timeTextValid(g, text)) return false;
      break;
    case FieldKind::Text: break;
  }
  // Only the field's width is replaced. A variable of 30 bytes behind a field of 10 keeps its last
  // 20, and a shorter one is first grown with blanks to the field's width.
  std::string& var = *g.text;
  if (var.size() < text.size()) var.resize(text.size(), ' ');
  var.replace(0, text.size(), text);
  return true;
}

// --- the keys -----------------------------------------------------------

enum class Act {
  None, Type, Left, Right, Home, End, Backspace, Delete, ClearField, ToggleInsert,
  Next, Prev, Accept, PageUp, PageDown, CtrlQ, Escape,
};

struct CharBinding {
  uint8_t ch;
  Act act;
};
struct ScanBinding {
  uint8_t scan;
  Act act;
};

// Control keys arrive as the letter's place in the alphabet: ^X is 24, ^E is 5.
constexpr CharBinding CharKeys[] = {
    {Ch::Enter, Act::Next},  {Ch::Tab, Act::Next},        {24 /*^X*/, Act::Next},
    {5 /*^E*/, Act::Prev},   {19 /*^S*/, Act::Left},      {4 /*^D*/, Act::Right},
    {Ch::Backspace, Act::Backspace},                      {7 /*^G*/, Act::Delete},
    {25 /*^Y*/, Act::ClearField},                         {22 /*^V*/, Act::ToggleInsert},
    {23 /*^W*/, Act::Accept}, {17 /*^Q*/, Act::CtrlQ},    {Ch::Esc, Act::Escape},
};

constexpr ScanBinding ScanKeys[] = {
    {Scan::Down, Act::Next},     {Scan::Up, Act::Prev},         {Scan::ShiftTab, Act::Prev},
    {Scan::Left, Act::Left},     {Scan::Right, Act::Right},     {Scan::Home, Act::Home},
    {Scan::End, Act::End},       {Scan::Ins, Act::ToggleInsert}, {Scan::Del, Act::Delete},
    {Scan::CtrlEnd, Act::Accept}, {Scan::PgUp, Act::PageUp},    {Scan::PgDn, Act::PageDown},
};

Act actionOf(Key k) {
  if (k.extended()) {
    for (const ScanBinding& b : ScanKeys)
      if (b.scan == k.scan) return b.act;
    return Act::None;
  }
  for (const CharBinding& b : CharKeys)
    if (b.ch == k.ch) return b.act;
  // Codes from 128 up count as typed, so that CP437 letters reach the field; accept decides
  // whether they fit.
  if (k.ch >= 32 && k.ch != 127) return Act::Type;
  return Act::None;
}

// --- editing one field ----------------------------------------------------

// How the editing of one field ended.
enum class Leave { Next, Prev, Accept, PageUp, PageDown, CtrlQ, Escape };

// Edits buf_, a copy of the shown text, so the variable stays untouched until commit stores it. It
// needs at least one editable position, which ReadGets checks before run. The insert mode is a
// reference to ReadGets' flag and so carries over from field to field.
class FieldEditor {
 public:
  // shown_ is copied from buf_, so buf_ must stay declared before it: members are initialised in
  // order of declaration.
  FieldEditor(const Get& g, bool& insert) : g_(g), insert_(insert), buf_(shownText(g)), shown_(buf_) {
    pos_ = first();
  }

  bool hasEditablePosition() const { return first() < g_.width; }

  Leave run() {
    Console& con = TheConsole();
    for (;;) {
      show();
      const Key k = con.readKey();
      const Act act = actionOf(k);
      std::optional<Leave> leave = apply(act, k.ch);
      if (!leave) continue;
      // Esc skips commit, so even an invalid text can be left. The typed text is kept for
      // EscapedText, and the screen returns to the variable's value.
      if (*leave == Leave::Escape) {
        state().escapedText = buf_;
        showField(g_, shownText(g_), Colors().get);
        return *leave;
      }
      if (commit()) return *leave;
      // A refused text stays as typed, with the cursor back at the start, until it is corrected or
      // Esc is allowed to leave.
      con.bell();
      pos_ = first();
    }
  }

 private:
  int first() const { return nextFrom(0); }
  int last() const {
    for (int i = g_.width - 1; i >= 0; --i)
      if (g_.editable(i)) return i;
    return g_.width;
  }
  int nextFrom(int i) const {
    while (i < g_.width && !g_.editable(i)) ++i;
    return i;
  }
  int prevBefore(int i) const {
    for (--i; i >= 0; --i)
      if (g_.editable(i)) return i;
    return -1;
  }
  // The end of the run of editable positions that holds i (exclusive).
  int runEnd(int i) const {
    while (i < g_.width && g_.editable(i)) ++i;
    return i;
  }

  void show() {
    Console& con = TheConsole();
    // Scrolls just far enough to keep the cursor in the window: with 10 positions shown from 0,
    // moving to 12 sets from_ to 3 and shows 3 to 12.
    const int at = std::min(pos_, g_.width - 1);
    const int shown = g_.shownWidth();
    if (at < from_) from_ = at;
    if (at >= from_ + shown) from_ = at - shown + 1;
    showField(g_, buf_, Colors().edit, from_);
    con.setCursorShape(insert_ ? CursorShape::Block : CursorShape::Line);
    con.gotoXY(g_.valueCol() + at - from_, g_.row);
  }

  bool commit() {
    // An untouched text is not stored, because it may say less than the variable: 1.239 shown as
    // 1.24 keeps its third decimal when the user merely passes through. It also lets the user
    // leave a field whose old value would be refused.
    if (buf_ != shown_ && !store(g_, buf_)) return false;
    showField(g_, shownText(g_), Colors().get);
    return true;
  }

  void clearEditable() {
    for (int i = 0; i < g_.width; ++i)
      if (g_.editable(i)) buf_[size_t(i)] = ' ';
  }

  void deleteAt(int i) {
    // The shift stays within the run between literals: deleting position 0 of "12/25/91" gives "2
    // /25/91" and leaves the day alone. Position i must be editable, or the blank below would land
    // on the wrong place.
    const int end = runEnd(i);
    for (int j = i; j + 1 < end; ++j) buf_[size_t(j)] = buf_[size_t(j + 1)];
    buf_[size_t(end - 1)] = ' ';
  }

  std::optional<Leave> type(uint8_t ch) {
    if (pos_ >= g_.width) pos_ = last();
    // The first character typed into an untouched number replaces it.
    const bool replaceNumber = g_.number() && !touched_;
    // The character is tested before anything is cleared, so a refused key leaves the old number
    // standing. The test uses the first position when that is where the character will go.
    const std::optional<uint8_t> c = accept(g_, replaceNumber ? first() : pos_, ch);
    if (!c) {
      TheConsole().bell();
      return std::nullopt;
    }
    touched_ = true;
    if (replaceNumber) {
      clearEditable();
      pos_ = first();
    }
    if (insert_) {
      // Inserting pushes the rest of the run right and drops its last character: X typed at
      // position 1 of a full "ABCD" gives "AXBC".
      const int end = runEnd(pos_);
      for (int j = end - 1; j > pos_; --j) buf_[size_t(j)] = buf_[size_t(j - 1)];
    }
    buf_[size_t(pos_)] = char(*c);
    const int next = nextFrom(pos_ + 1);
    if (next < g_.width) {
      pos_ = next;
      return std::nullopt;
    }
    // Without auto-skip the cursor stays on the last position, and the next character goes there
    // too.
    if (state().autoSkip) return Leave::Next;
    return std::nullopt;
  }

  std::optional<Leave> apply(Act act, uint8_t ch) {
    switch (act) {
      case Act::None: return std::nullopt;
      case Act::Type: return type(ch);
      case Act::Next: return Leave::Next;
      case Act::Prev: return Leave::Prev;
      case Act::Accept: return Leave::Accept;
      case Act::PageUp: return Leave::PageUp;
      case Act::PageDown: return Leave::PageDown;
      case Act::CtrlQ: return Leave::CtrlQ;
      case Act::Escape:
        if (Settings().escEndsEntry) return Leave::Escape;
        return std::nullopt;
      case Act::ToggleInsert: insert_ = !insert_; return std::nullopt;
      default: break;
    }
    // A cursor or editing key shows that the number is to be changed, so typing no longer replaces
    // it. Switching insert mode returned above and does not count.
    touched_ = true;
    switch (act) {
      case Act::Left:
        if (int p = prevBefore(pos_); p >= 0) pos_ = p;
        break;
      case Act::Right:
        if (int n = nextFrom(pos_ + 1); n < g_.width) pos_ = n;
        break;
      case Act::Home: pos_ = first(); break;
      case Act::End: {
        int end = first();
        // Finds the position after the last character that is not blank: 2 for "ab   ". In a full
        // field the cursor goes to the last editable position instead.
        for (int i = 0; i < g_.width; ++i)
          if (g_.editable(i) && buf_[size_t(i)] != ' ') end = i + 1;
        pos_ = std::min(nextFrom(end), last());
        break;
      }
      case Act::Backspace:
        // Steps over literals: from position 3 of "12/25/91" it goes to 1 and blanks the 2 there.
        if (int p = prevBefore(std::min(pos_, g_.width)); p >= 0) {
          pos_ = p;
          deleteAt(p);
        }
        break;
      case Act::Delete: deleteAt(std::min(pos_, last())); break;
      case Act::ClearField:
        clearEditable();
        pos_ = first();
        break;
      default: break;
    }
    return std::nullopt;
  }

  const Get& g_;
  bool& insert_;
  std::string buf_;
  const std::string shown_;
  int pos_ = 0;
  int from_ = 0;  // first position shown in a scroll window
  bool touched_ = false;
};

bool validWidth(int width, int max = MaxNumberWidth) { return width >= 1 && width <= max; }

// The order matters: shownText reads the slots, and the cells under the value have to be saved
// before showGet draws over them. Cells past the right edge are not saved, so under may be shorter
// than the width.
void addGet(Get g) {
  buildSlots(g);
  for (int i = 0; i < g.width && g.valueCol() + i <= ScreenCols; ++i)
    g.under.push_back(TheConsole().cell(g.valueCol() + i, g.row));
  showGet(g);
  state().gets.push_back(std::move(g));
}

// Leaves all three variable pointers null; the caller must set the one for its kind before addGet,
// which reads the value.
Get newGet(int col, int row, std::string_view label, FieldKind kind, int width, int decimals) {
  Get g;
  g.col = col;
  g.row = row;
  g.label = std::string(label);
  g.kind = kind;
  g.width = width;
  g.decimals = decimals;
  return g;
}

}  // namespace

// --- public ----------------------------------------------------------------

void SayGet(int col, int row, std::string_view label, std::string& var, FieldKind kind, int width,
            int decimals) {
  if (kind == FieldKind::Date) width = DateTextWidth();
  if (kind == FieldKind::Time) width = TimeWidth;
  if ((kind != FieldKind::Text && kind != FieldKind::Date && kind != FieldKind::Time) ||
      !validWidth(width, MaxFieldWidth)) {
    RaiseError(Err::InvalidParameter, "Invalid text field [SayGet]");
    return;
  }
  Get g = newGet(col, row, label, kind, width, decimals);
  g.text = &var;
  addGet(std::move(g));
}

void SayGet(int col, int row, std::string_view label, double& var, FieldKind kind, int width,
            int decimals) {
  if (kind != FieldKind::Float || !validWidth(width) || decimals < 0 || decimals >= width) {
    RaiseError(Err::InvalidParameter, "Invalid number field [SayGet]");
    return;
  }
  Get g = newGet(col, row, label, kind, width, decimals);
  g.real = &var;
  addGet(std::move(g));
}

void SayGet(int col, int row, std::string_view label, int32_t& var, FieldKind kind, int width,
            int decimals) {
  if (kind != FieldKind::Integer || !validWidth(width) || decimals != 0) {
    RaiseError(Err::InvalidParameter, "Invalid integer field [SayGet]");
    return;
  }
  Get g = newGet(col, row, label, kind, width, 0);
  g.integer = &var;
  addGet(std::move(g));
}

void PICTURE(std::string_view picture) {
  EntryState& s = state();
  if (s.gets.empty()) {
    RaiseError(Err::InvalidParameter, "No field for the picture [PICTURE]");
    return;
  }
  Get& g = s.gets.back();
  const int shownBefore = g.shownWidth();
  g.pic = parsePicture(picture);
  buildSlots(g);
  // A scroll window uncovers positions drawn at full width: with width 40 and @S10, cells 10 to 39
  // get back what stood there before the field.
  for (int i = g.shownWidth(); i < shownBefore && i < int(g.under.size()); ++i)
    TheConsole().putCell(g.valueCol() + i, g.row, g.under[size_t(i)]);
  showGet(g);
}

int16_t ReadGets() {
  EntryState& s = state();
  // The queue is emptied before editing begins, so the next SayGet starts a new set of fields
  // however this one ends. clear puts the moved-from vector into a known state.
  std::vector<Get> gets = std::move(s.gets);
  s.gets.clear();
  s.outcome = Outcome::Accepted;
  s.escapedText.clear();
  if (gets.empty()) return s.outcome;

  Console& con = TheConsole();
  const CursorShape shapeBefore = con.cursorShape();
  bool insert = false;
  int i = 0;
  bool forward = true;
  for (;;) {
    FieldEditor editor(gets[size_t(i)], insert);
    // A field of literals alone is passed over in the direction of travel; going forward
    // regardless would keep Up from reaching the fields above it.
    Leave leave = forward ? Leave::Next : Leave::Prev;
    if (editor.hasEditablePosition()) leave = editor.run();
    // Only a step to a field that exists continues the loop. Leaving past the last field keeps the
    // outcome Accepted, as ^W does from any field.
    bool done = true;
    switch (leave) {
      case Leave::Next:
        forward = true;
        done = ++i >= int(gets.size());
        break;
      case Leave::Prev:
        forward = false;
        if (i == 0) s.outcome = Outcome::UpOffFirst;
        else done = false, --i;
        break;
      case Leave::Accept: break;
      case Leave::PageUp: s.outcome = Outcome::PageUp; break;
      case Leave::PageDown: s.outcome = Outcome::PageDown; break;
      case Leave::CtrlQ: s.outcome = Outcome::CtrlQ; break;
      case Leave::Escape: s.outcome = Outcome::Escape; break;
    }
    if (done) break;
  }
  con.setCursorShape(shapeBefore);
  return s.outcome;
}

void ClearGets() { state().gets.clear(); }
int PendingGets() { return int(state().gets.size()); }
int16_t EntryOutcome() { return state().outcome; }
const std::string& EscapedText() { return state().escapedText; }
void SetAutoSkip(bool on) { state().autoSkip = on; }
bool AutoSkip() { return state().autoSkip; }

std::string FormatNumber(double value, int width, int decimals) {
  if (width < 1) return {};
  const double scale = std::pow(10.0, decimals);
  // -0.001 with 2 decimals scales to -0.1, rounds to zero and is replaced by a plain 0, so no sign
  // appears.
  if (std::round(value * scale) == 0) value = 0;  // no "-0.00"
  char buf[512];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  std::string s = buf;
  // Asterisks fill the width rather than cutting digits, which would show a different number;
  // fitsField recognises a value that is too wide by them. Infinity and NaN get them even where
  // their names would fit.
  if (int(s.size()) > width || !std::isfinite(value)) return std::string(size_t(width), '*');
  return s;
}

std::string FormatInteger(int32_t value, int width) {
  if (width < 1) return {};
  std::string s = std::to_string(value);
  if (int(s.size()) > width) return std::string(size_t(width), '*');
  return std::string(size_t(width) - s.size(), ' ') + s;
}

}  // namespace vx
