#include "platform/toolkit/memo.h"

#include <algorithm>
#include <cctype>

#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"
#include "platform/core/text.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/window.h"

namespace vx {

EditorEntry EditorHook = nullptr;

namespace {

// The store planning of the editor: 4 bytes a line and a reserve.
constexpr size_t StoreSlotBytes = 4;
constexpr size_t StoreReserveBytes = 10000;
constexpr uint16_t DefaultMaxLines = 1024;
// Lines read for the display when soft line ends may join several.
constexpr size_t DisplayReadLines = 255;

struct MemoUnit {
  bool present = false;
  EditorMemoSide side{};
  int left = 45, top = 14, right = 79, bottom = 23;
  int frame = Frame::Single;
  std::string title;
};

MemoUnit& unit() {
  static MemoUnit u;
  return u;
}

// The memo EditMemo is editing, and the block its text was stored at
// when the editor's save-and-exit stored it.
struct PendingMemo {
  bool editing = false;
  bool stored = false;
  uint32_t block = 0;
};

PendingMemo& pending() {
  static PendingMemo p;
  return p;
}

constexpr size_t MaxEditorLine = 255;
constexpr char TooLongForEditor[] =
    "This memo is too long for the editor;and is shown without changes.;;Press any key...CENTERTEXT";

bool fitsTheEditor(const std::vector<std::string>& lines, uint16_t maxLines) {
  if (lines.size() > maxLines) return false;
  for (const std::string& line : lines)
    if (line.size() > MaxEditorLine) return false;
  return true;
}

// A line too long for the editor becomes pieces of at most 255
// characters, each ending after a blank where there is one: the pieces
// together are the line, so the view loses nothing of it.
std::vector<std::string> splitForTheEditor(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::string_view rest = line;
    while (rest.size() > MaxEditorLine) {
      size_t blank = rest.rfind(' ', MaxEditorLine - 1);
      size_t n = blank == std::string_view::npos || blank == 0 ? MaxEditorLine : blank + 1;
      out.emplace_back(rest.substr(0, n));
      rest.remove_prefix(n);
    }
    out.emplace_back(rest);
  }
  return out;
}

bool endsSoftly(const std::string& s) { return !s.empty() && uint8_t(s.back()) == SoftBreakMark; }

// Breaks a paragraph into pieces of at most width characters at its
// blanks; a word longer than the width is cut.
void wrapParagraph(std::string p, size_t width, std::vector<std::string>& out) {
  while (p.size() > width) {
    size_t cut = p.rfind(' ', width);
    size_t rest;
    if (cut == std::string::npos || cut == 0) {
      cut = width;
      rest = width;
    } else {
      rest = cut + 1;
    }
    std::string piece = p.substr(0, cut);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    out.push_back(piece);
    while (rest < p.size() && p[rest] == ' ') ++rest;
    p.erase(0, rest);
  }
  out.push_back(p);
}

int textWidth(const MemoUnit& u) { return u.right - u.left + 1 - (u.frame != Frame::None ? 2 : 0); }
int textHeight(const MemoUnit& u) { return u.bottom - u.top + 1 - (u.frame != Frame::None ? 2 : 0); }

}  // namespace

void ConnectEditor(EditorEntry hook, const EditorMemoSide& side) {
  EditorHook = hook;
  unit().side = side;
  unit().present = hook != nullptr;
}

void DisconnectEditor() {
  EditorHook = nullptr;
  unit().side = EditorMemoSide{};
  unit().present = false;
}

bool EditorPresent() { return unit().present; }

void EditMemo(uint32_t& memo, std::string_view options) {
  MemoUnit& u = unit();
  if (!HasMemoFile()) {
    RaiseError(Err::InvalidParameter, " No Memo Field [EditMemo]");
    return;
  }
  uint16_t maxLines = u.present ? u.side.maxLines() : DefaultMaxLines;
  if (MemAvail() < size_t(maxLines) * StoreSlotBytes + StoreReserveBytes) {
    RaiseError(Err::NoMemory, MemoFileName() + " [EditMemo]");
    return;
  }
  bool show = UpperAscii(options).find("SHOW") != std::string::npos;
  // One line more than the store holds tells a memo that does not fit.
  size_t readLines = size_t(maxLines) + 1;
  if (show && u.present) readLines = size_t(std::max(1, u.side.memoTextRows(options)));
  std::vector<std::string> lines = memo == 0 ? std::vector<std::string>{} : ReadMemoLines(memo, readLines);
  if (!u.present) {
    RaiseError(Err::InvalidParameter, "Editor unit EDIT not linked in. [EditMemo]");
    return;
  }
  std::string command(options);
  if (!show && !fitsTheEditor(lines, maxLines)) {
    // Storing what the editor could hold would cut the memo: it is shown
    // without changes instead, its long lines split, not cut.
    lines = splitForTheEditor(lines);
    lines.resize(std::min(lines.size(), size_t(maxLines)));
    MessageBox(TooLongForEditor);
    command += " NOEDIT";
  }
  if (!u.side.openStore(maxLines, lines)) {
    RaiseError(Err::NoMemory, MemoFileName() + " [EditMemo]");
    return;
  }
  // The store goes back and memo mode ends however the edit ends.
  struct Lent {
    const EditorMemoSide& side;
    ~Lent() {
      side.setMemoMode(false);
      side.closeStore();
    }
  } lent{u.side};
  struct Editing {
    Editing() { pending() = PendingMemo{true, false, 0}; }
    ~Editing() { pending() = PendingMemo{}; }
  } editing;
  u.side.setMemoMode(true);
  EditorHook(command);
  u.side.setMemoMode(false);
  switch (u.side.editResult()) {
    case 0:
      if (pending().stored) memo = pending().block;
      break;
    case 2: memo = 0; break;
    default: break;
  }
}

bool StoreEditedMemo() {
  PendingMemo& p = pending();
  if (!p.editing) return true;
  MemoUnit& u = unit();
  std::string message;
  {
    QuietErrors quiet;
    ClearError();
    ClearFileFailure();
    uint32_t written = WriteMemoLines(u.side.storeLines(), u.side.wordWrap());
    if (ErrorCode() == 0) {
      p.stored = true;
      p.block = written;
      return true;
    }
    message = WriteFailureText("memo");
    ClearError();
  }
  MessageBox(message + ";;Press any key...CENTERTEXT");
  return false;
}

void SetDisplayMemoWindow(int left, int top, int right, int bottom, int frame, std::string_view title) {
  MemoUnit& u = unit();
  u.left = left;
  u.top = top;
  u.right = right;
  u.bottom = bottom;
  u.frame = frame;
  u.title = std::string(title);
}

std::vector<std::string> MemoDisplayLines(const std::vector<std::string>& lines, size_t width,
                                          size_t rows, bool wrap) {
  std::vector<std::string> out;
  if (width == 0 || rows == 0) return out;
  if (!wrap) {
    for (size_t i = 0; i < lines.size() && out.size() < rows; ++i) {
      std::string s = lines[i];
      if (endsSoftly(s)) s.pop_back();
      if (s.size() > width) s.resize(width);
      out.push_back(s);
    }
    return out;
  }
  for (size_t i = 0; i < lines.size() && out.size() < rows;) {
    // A paragraph: this line and those its soft line ends continue into.
    std::string p = lines[i];
    while (endsSoftly(p) && i + 1 < lines.size()) {
      p.pop_back();
      p += lines[++i];
    }
    if (endsSoftly(p)) p.pop_back();
    ++i;
    wrapParagraph(p, width, out);
  }
  if (out.size() > rows) out.resize(rows);
  return out;
}

void DisplayMemo(uint32_t memo) {
  const MemoUnit& u = unit();
  DrawBox(u.left, u.top, u.right, u.bottom, u.frame, u.title, true);
  int width = textWidth(u), height = textHeight(u);
  if (width <= 0 || height <= 0 || memo == 0 || !HasMemoFile()) return;
  bool wrap = u.present && u.side.wordWrap();
  std::vector<std::string> lines = ReadMemoLines(memo, wrap ? DisplayReadLines : size_t(height));
  std::vector<std::string> shown = MemoDisplayLines(lines, size_t(width), size_t(height), wrap);
  int inset = u.frame != Frame::None ? 1 : 0;
  for (size_t i = 0; i < shown.size(); ++i) SayAt(u.left + inset, u.top + inset + int(i), shown[i]);
}

}  // namespace vx
