// Typing a character (insert or overwrite, padding, the line limits,
// word wrap), literal next, new line with auto-indent, and Tab.
#include <algorithm>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "editor/text_ops.h"
#include "platform/core/console.h"

namespace vx::editor {

namespace {

Cursor& cur() { return Ed().cur; }

// Codes the literal-next command refuses to put into the text.
bool refusedLiteral(uint8_t code) { return code == 7 || code == 26 || code == 13 || code == 10; }

// Block bounds follow a character inserted at column `at` of the cursor
// line: a start after it and an end at or after it move right.
void shiftBlockForTyping(int at) {
  Block& b = Ed().block;
  int line = cur().line;
  if (b.startLine == line && b.startCol > at) ++b.startCol;
  if (b.endLine == line && b.endCol >= at && b.endCol != BlockToLineEnd) ++b.endCol;
}

// Splits the line at the cursor as Enter does in insert mode. Word wrap
// breaks lines this way in overwrite mode too: Enter there only moves
// down, which would leave the word behind and type the rest of it over
// the next line (or over the start of the same one on the last line).
void breakLineForWrap() {
  Modes& m = Ed().modes;
  bool insert = m.insert;
  m.insert = true;
  NewLine();
  m.insert = insert;
  DrawStatusLine();
}

// Breaks the line at the start of the word being typed once the cursor
// reaches the wrap width.
void wrapWhileTyping() {
  EditorState& e = Ed();
  Cursor& c = cur();
  if (!e.modes.wrap || c.col < int(e.modes.wrapWidth)) return;
  std::string s = CurrentText();
  int saved = c.col, back = 0;
  auto blankBefore = [&] { return c.col - 1 > int(s.size()) || s[size_t(c.col - 2)] == ' '; };
  while (c.col > 1 && !blankBefore()) {
    CursorLeft();
    ++back;
  }
  if (c.col == 1) {
    MoveToColumn(saved);
    breakLineForWrap();
    return;
  }
  breakLineForWrap();
  for (int i = 0; i < back; ++i) CursorRight();
}

}  // namespace

void ShiftBlockRight(int line, int from, int n) {
  Block& b = Ed().block;
  if (n <= 0) return;
  if (b.startLine == line && b.startCol >= from) b.startCol = std::min(b.startCol + n, LineLimit);
  if (b.endLine == line && b.endCol >= from && b.endCol != BlockToLineEnd)
    b.endCol = std::min(b.endCol + n, LineLimit);
}

void TypeChar(uint8_t ch) {
  EditorState& e = Ed();
  Cursor& c = cur();
  MarkModified();
  if (!Store().hasStorage(c.line)) Store().store(c.line, "");
  std::string s = CurrentText();
  if (c.col >= MaxColumn || int(s.size()) >= MaxLineLength) {
    BeepLineLimit();
    // The key meant as a character is taken all the same, so that it
    // does not run as a command.
    if (e.modes.literalNext) TheConsole().readKey();
    e.modes.literalNext = false;
    return;
  }
  if (ch == 127 && !e.modes.literalNext) {
    DeleteLeft();
    return;
  }
  if (e.modes.wrap && EndsWithSoftBreak(s)) s.pop_back();
  PadTo(s, c.col);
  if (e.modes.literalNext) {
    e.modes.literalNext = false;
    Key k = TheConsole().readKey();
    uint8_t code = k.extended() ? k.scan : k.ch;
    if (refusedLiteral(code)) return;
    ch = code;
  }
  int at = c.col;
  s.insert(size_t(at - 1), 1, char(ch));
  if (!e.modes.insert && size_t(at) < s.size()) s.erase(size_t(at), 1);
  TrimTrailingBlanks(s);
  if (!Store().store(c.line, s)) {
    BeepLineLimit();
    return;
  }
  c.col = at + 1;
  bool redrawAll = false;
  if (++c.screenCol > e.win.width()) {
    c.screenCol = e.win.width();
    ++c.firstCol;
    redrawAll = true;
  }
  if (e.block.marked && e.modes.insert) {
    shiftBlockForTyping(at);
    redrawAll = true;
  }
  if (redrawAll)
    Redraw();
  else
    RedrawCurrentLine();
  wrapWhileTyping();
  RecomputeBlock();
  SetEditCursorShape();
}

void LiteralNext() {
  if (Ed().opt.noEdit) return;
  Ed().modes.literalNext = true;
  TypeChar(0);
  Ed().modes.literalNext = false;
}

void NewLine() {
  EditorState& e = Ed();
  Cursor& c = cur();
  uint16_t capacity = e.store.maxLines();
  if (c.line >= int(capacity)) {
    ShowCapacityMessage();
    return;
  }
  if (!e.modes.insert) {
    CursorDown();
    ReturnToColumnOne();
    return;
  }
  if (LineCount() >= int(capacity)) {
    ShowCapacityMessage();
    return;
  }
  MarkModified();
  int line = c.line, col = c.col;
  // Opening the last line the store can hold moves no text, and so no
  // block bounds on this line either.
  bool textMoves = LineCount() + 1 < int(capacity);
  Block& b = e.block;
  bool startMoves = textMoves && b.startLine == line && b.startCol >= col;
  bool endMoves = textMoves && b.endLine == line && b.endCol > col;
  if (b.startLine > line) ++b.startLine;
  if (b.endLine > line) ++b.endLine;
  if (startMoves) {
    ++b.startLine;
    b.startCol -= col - 1;
  }
  if (endMoves) {
    ++b.endLine;
    if (b.endCol != BlockToLineEnd) b.endCol -= col - 1;
  }
  std::string s = CurrentText();
  Store().openLine(line + 1);
  ++c.line;
  if (c.row < e.win.height()) ++c.row;
  c.col = c.screenCol = c.firstCol = 1;
  if (textMoves) {
    std::string head = s.substr(0, std::min(s.size(), size_t(col - 1)));
    std::string tail = size_t(col - 1) < s.size() ? s.substr(size_t(col - 1)) : std::string();
    // The tail is stored first so that a refusal leaves the old line whole.
    if (Store().store(line + 1, tail)) Store().store(line, head);
    AutoIndent();
  }
  RecomputeBlock();
  DrawStatusLine();
  Redraw();
}

void AutoIndent() {
  Cursor& c = cur();
  if (c.line == 1) return;
  std::string_view prev = Store().text(c.line - 1);
  int p = 1;
  while (p <= int(prev.size()) && prev[size_t(p - 1)] == ' ') ++p;
  if (p >= int(prev.size())) return;
  std::string s = CurrentText();
  int inserted = 0;
  for (int i = 0; i < p - 1 && int(s.size()) < LineLimit; ++i, ++inserted) s.insert(0, 1, ' ');
  if (inserted == 0 || !Store().store(c.line, s)) return;
  ShiftBlockRight(c.line, 1, inserted);
  MoveToColumn(c.col + inserted);
}

void Tab() {
  Cursor& c = cur();
  if (c.line == 1) return;
  std::string prev(Store().text(c.line - 1));
  int plen = int(prev.size());
  auto blankAt = [&](int k) { return k > plen || prev[size_t(k - 1)] == ' '; };
  int i = c.col;
  while (!blankAt(i) && i < plen) ++i;
  if (i > plen) {
    RedrawCurrentLine();
    return;
  }
  std::string s = CurrentText();
  bool changed = false;
  auto blanksUpTo = [&](int target) {
    while (c.col < target) {
      if (c.col <= int(s.size()) && int(s.size()) < LineLimit) {
        s.insert(size_t(c.col - 1), 1, ' ');
        ShiftBlockRight(c.line, c.col, 1);
        changed = true;
      }
      MoveToColumn(c.col + 1);
    }
  };
  blanksUpTo(i);
  i = c.col;
  while (blankAt(i) && i < plen) ++i;
  if (i < plen) blanksUpTo(i);
  if (changed) {
    MarkModified();
    Store().store(c.line, s);
    RecomputeBlock();
  }
  if (Ed().block.marked)
    Redraw();
  else
    RedrawCurrentLine();
}

void BackTab() {}

}  // namespace vx::editor
