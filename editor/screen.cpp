/*
 * Turns the cursor, window and store state held in Ed() into console cells. Two anchors map the
 * document to the screen: FirstShownLine(), derived from the cursor's line and row, and
 * cur.firstCol, the leftmost text column. ComputeTextArea() has to run before drawing whenever the
 * window or its modes change, since the routines here read the rectangle it leaves. Vertical
 * scrolls move cells already on the screen and draw one new row, while a horizontal scroll or a
 * nearby block leads to a full Redraw().
 */
#include "editor/screen.h"

#include <algorithm>
#include <cstdlib>

#include "editor/dialogs.h"
#include "platform/core/console.h"
#include "platform/toolkit/window.h"

namespace vx::editor {

namespace {

// These follow from the layout in StatusText(): 12 characters of name and 6 of " Line " put the
// number at 19, then 5 digits and 5 of " Col " put the column at 29. Change them together.
constexpr int StatusLineCol = 19;
constexpr int StatusColCol = 29;
constexpr int RulerLength = 254;
constexpr uint8_t RulerDot = 249;
constexpr uint8_t WrapMark = ']';

bool drawingOff() { return Ed().modes.suppressed; }

std::string padRight(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The attribute of text column c on document line n.
uint8_t columnAttr(int n, int c, uint8_t text, uint8_t marked) {
  const Block& b = Ed().block;
  if (!b.marked || n < b.startLine || n > b.endLine) return text;
  // Inner lines are marked over their full width, including the cells past the end of the text.
  if (n > b.startLine && n < b.endLine) return marked;
  bool toLineEnd = b.endCol == BlockToLineEnd;
  if (n == b.startLine && n == b.endLine) {
    if (c < b.startCol) return text;
    // startCol is included and endCol is not: a block from 3 to 6 on one line marks columns 3, 4
    // and 5.
    return (toLineEnd || c < b.endCol) ? marked : text;
  }
  if (n == b.startLine) return c < b.startCol ? text : marked;
  return (toLineEnd || c < b.endCol) ? marked : text;
}

}  // namespace

// The status line takes the row above the text and the ruler the row below, both inside the
// border. A bordered window on rows 1 to 25 with a status line and no ruler gets text rows 3 to
// 24.
void ComputeTextArea(EditWindow& w, bool status, bool ruler) {
  int inset = w.bordered() ? 1 : 0;
  w.textLeft = w.x1 + inset;
  w.textRight = w.x2 - inset;
  w.textTop = w.y1 + inset + (status ? 1 : 0);
  w.textBottom = w.y2 - inset - (ruler ? 1 : 0);
}

uint8_t PairAttr(Pair p) {
  // Pair values count from 1, the palette from 0.
  const ColorPair& c = Ed().palette[size_t(int(p) - 1)];
  return Attr(c.fg, c.bg);
}

int FirstShownLine() { return Ed().cur.line - Ed().cur.row + 1; }

std::string StatusText() {
  const EditorState& e = Ed();
  std::string name;
  switch (e.resizeMode) {
    case ResizeMode::Grow: name = "Grow Mode   "; break;
    case ResizeMode::Shrink: name = "Shrink Mode "; break;
    case ResizeMode::Move: name = "Move Mode   "; break;
    case ResizeMode::None:
      name = e.memoMode ? " >> MEMO << " : padRight(e.displayName, DisplayNameWidth).substr(0, DisplayNameWidth);
      break;
  }
  std::string s = name;
  s += " Line ";
  s += padRight(std::to_string(e.cur.line), 5);
  s += " Col ";
  s += padRight(std::to_string(e.cur.col), 3);
  s += ' ';
  s += e.modes.insert ? "Insert   " : "OverWrite";
  s += ' ';
  s += e.modes.wrap ? "Wrap ON " : "Wrap OFF";
  s += ' ';
  s += e.block.marked ? "Block" : "     ";
  return s;
}

void DrawStatusLine() {
  const EditorState& e = Ed();
  if (!e.modes.status || drawingOff()) return;
  if (LineCount() > e.store.maxLines()) ShowCapacityMessage();
  const EditWindow& w = e.win;
  // Padding to the full width wipes whatever the row showed before.
  std::string s = padRight(StatusText(), size_t(w.width())).substr(0, size_t(w.width()));
  TheConsole().write(w.textLeft, w.textTop - 1, s, PairAttr(Pair::Status));
}

void DrawStatusPosition() {
  const EditorState& e = Ed();
  if (!e.modes.status || drawingOff()) return;
  const EditWindow& w = e.win;
  auto field = [&](int col, std::string text) {
    // In a window 30 wide, the field at column 29 has room for 2 characters; a field starting
    // beyond the edge is skipped.
    int room = w.width() - (col - 1);
    if (room <= 0) return;
    TheConsole().write(w.textLeft + col - 1, w.textTop - 1, text.substr(0, size_t(room)),
                       PairAttr(Pair::Status));
  };
  field(StatusLineCol, padRight(std::to_string(e.cur.line), 5));
  field(StatusColCol, padRight(std::to_string(e.cur.col), 3));
}

const std::string& RulerText() {
  static const std::string ruler = [] {
    std::string r(size_t(RulerLength), static_cast<char>(RulerDot));
    // Each mark is the tens digit modulo 10, so column 100 shows 0 and column 120 shows 2.
    for (int c = 10; c <= RulerLength; c += 10) r[size_t(c - 1)] = char('0' + (c / 10) % 10);
    return r;
  }();
  return ruler;
}

void DrawRuler() {
  const EditorState& e = Ed();
  if (!e.modes.ruler || drawingOff()) return;
  const EditWindow& w = e.win;
  std::string row;
  const std::string& r = RulerText();
  for (int x = 1; x <= w.width(); ++x) {
    int c = e.cur.firstCol + x - 1;
    row += c <= RulerLength ? r[size_t(c - 1)] : ' ';
  }
  if (e.modes.wrap) {
    // The mark scrolls with the text: wrap width 70 with firstCol 11 puts it at window column 60.
    int at = int(e.modes.wrapWidth) - e.cur.firstCol + 1;
    if (at >= 1 && at <= w.width()) row[size_t(at - 1)] = char(WrapMark);
  }
  TheConsole().write(w.textLeft, w.textBottom + 1, row, PairAttr(Pair::Status));
}

void DrawBorder() {
  const EditWindow& w = Ed().win;
  if (!w.bordered() || drawingOff()) return;
  DrawBox(w.x1, w.y1, w.x2, w.y2, w.boxStyle, w.title, false, PairAttr(Pair::Border));
}

void ClearTextArea() {
  if (drawingOff()) return;
  const EditWindow& w = Ed().win;
  TheConsole().fill(w.textLeft, w.textTop, w.textRight, w.textBottom, ' ', PairAttr(Pair::Text));
}

void DrawTextRow(int row) {
  const EditorState& e = Ed();
  if (drawingOff()) return;
  const EditWindow& w = e.win;
  int n = FirstShownLine() + row - 1;
  int y = w.textTop + row - 1;
  uint8_t text = PairAttr(Pair::Text), marked = PairAttr(Pair::Block);
  Console& con = TheConsole();
  // A row without a stored line is filled in one go. It gets the block colour only strictly
  // between the first and last block lines.
  if (n < 1 || n > int(e.store.maxLines()) || !e.store.hasStorage(n)) {
    const Block& b = e.block;
    uint8_t a = b.marked && n > b.startLine && n < b.endLine ? marked : text;
    con.fill(w.textLeft, y, w.textRight, y, ' ', a);
    return;
  }
  std::string_view s = e.store.text(n);
  // The loop runs to the window's edge, not the end of the text, so leftovers of a longer line are
  // overwritten.
  for (int x = 1; x <= w.width(); ++x) {
    int c = e.cur.firstCol + x - 1;
    uint8_t ch = c <= int(s.size()) ? uint8_t(s[size_t(c - 1)]) : uint8_t(' ');
    con.putChar(w.textLeft + x - 1, y, ch, columnAttr(n, c, text, marked));
  }
}

void RedrawCurrentLine() { DrawTextRow(Ed().cur.row); }

void Redraw() {
  EditorState& e = Ed();
  if (drawingOff()) return;
  HideEditCursor();
  DrawRuler();
  if (e.cur.row > e.cur.line) e.cur.row = e.cur.line;
  if (e.cur.row < 1) e.cur.row = 1;
  for (int row = 1; row <= e.win.height(); ++row) DrawTextRow(row);
  SetEditCursorShape();
}

namespace {

bool blockNearCursor() {
  const EditorState& e = Ed();
  const Block& b = e.block;
  if (!b.marked) return false;
  int h = e.win.height(), n = e.cur.line;
  return std::abs(b.startLine - n) <= h || std::abs(b.endLine - n) <= h ||
         (b.startLine <= n && n <= b.endLine);
}

// Moves the text rows of the area by one: up (dir 1) or down (dir -1).
void shiftRows(int dir) {
  const EditWindow& w = Ed().win;
  Console& con = TheConsole();
  // Copying starts at the edge the text moves towards, so each row is read before it is
  // overwritten. The row at the far end keeps its old cells until the caller draws it.
  int first = dir > 0 ? w.textTop : w.textBottom;
  int last = dir > 0 ? w.textBottom - 1 : w.textTop + 1;
  for (int y = first; dir > 0 ? y <= last : y >= last; y += dir)
    for (int x = w.textLeft; x <= w.textRight; ++x) con.putCell(x, y, con.cell(x, y + dir));
}

}  // namespace

// The new row is looked up through the cursor, so cur.line and cur.row must already describe the
// scrolled view.
void ScrollViewForward() {
  if (drawingOff()) return;
  if (blockNearCursor()) return Redraw();
  shiftRows(1);
  DrawTextRow(Ed().win.height());
}

void ScrollViewBack() {
  if (drawingOff()) return;
  if (blockNearCursor()) return Redraw();
  shiftRows(-1);
  DrawTextRow(1);
}

void SetEditCursorShape() {
  if (Ed().opt.show) return HideEditCursor();
  TheConsole().setCursorShape(Ed().modes.insert ? CursorShape::Block : CursorShape::Line);
}

void HideEditCursor() { TheConsole().setCursorShape(CursorShape::Hidden); }

void PlaceCursor() {
  const EditorState& e = Ed();
  TheConsole().gotoXY(e.win.textLeft + e.cur.screenCol - 1, e.win.textTop + e.cur.row - 1);
}

// The view moves just far enough to show the column: with width 80 and firstCol 1, column 100 sets
// firstCol to 21 and screenCol to 80. The hardware cursor stays put until PlaceCursor().
void MoveToColumn(int col) {
  Cursor& c = Ed().cur;
  col = std::clamp(col, 1, MaxColumn);
  int width = Ed().win.width();
  bool scrolled = false;
  if (col < c.firstCol) {
    c.firstCol = col;
    scrolled = true;
  } else if (col > c.firstCol + width - 1) {
    c.firstCol = col - width + 1;
    scrolled = true;
  }
  c.col = col;
  c.screenCol = col - c.firstCol + 1;
  if (scrolled) Redraw();
}

void ReturnToColumnOne() {
  Cursor& c = Ed().cur;
  bool scrolled = c.firstCol != 1;
  c.col = c.screenCol = c.firstCol = 1;
  if (scrolled) Redraw();
}

}  // namespace vx::editor
