// Cursor movement: by character, word, line, page and document, and go
// to line. Moves change the cursor record and redraw only what the move
// needs (one row scroll, a new horizontal view, or everything).
#include <algorithm>
#include <string>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "platform/core/text.h"

namespace vx::editor {

namespace {

Cursor& cur() { return Ed().cur; }
int height() { return Ed().win.height(); }
bool isBlank(std::string_view s, int col) { return col > int(s.size()) || s[size_t(col - 1)] == ' '; }
bool endsWithSoftBreak(std::string_view s) { return !s.empty() && uint8_t(s.back()) == SoftBreakMark; }

// A decimal number surrounded by blanks; 0 for anything else.
long ParseNumber(std::string_view s) {
  s = Trim(s);
  if (s.empty() || s.size() > 9) return 0;
  long n = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n;
}

}  // namespace

void CursorLeft() {
  if (cur().col > 1) MoveToColumn(cur().col - 1);
}

void CursorRight() {
  if (cur().col < MaxColumn) MoveToColumn(cur().col + 1);
}

void CursorUp() {
  Cursor& c = cur();
  if (c.line == 1) return;
  --c.line;
  if (c.row > 1) {
    --c.row;
    return;
  }
  ScrollViewBack();
}

void CursorDown() {
  Cursor& c = cur();
  if (c.line >= LineCount()) return;
  ++c.line;
  if (c.row < height()) {
    ++c.row;
    return;
  }
  ScrollViewForward();
}

void LineStart() {
  Cursor& c = cur();
  c.col = c.screenCol = c.firstCol = 1;
  Redraw();
}

// In word-wrap mode End stops on a soft line end; otherwise it goes just
// after the last character (at most column 254). It moves right from
// column 1, so a line that fits the window is shown from its start.
void LineEnd() {
  if (!Store().hasStorage(cur().line)) return;
  std::string s = CurrentText();
  int target = int(s.size()) + 1;
  // With word wrap on End stops on the soft line end; with it off the
  // mark's line leaves the cursor at column 1, as the key map has it.
  if (endsWithSoftBreak(s)) target = Ed().modes.wrap ? int(s.size()) : 1;
  target = std::min(target, LineLimit);
  Cursor& c = cur();
  int firstCol = std::max(1, target - Ed().win.width() + 1);
  bool scrolled = firstCol != c.firstCol;
  c.firstCol = firstCol;
  c.col = target;
  c.screenCol = target - firstCol + 1;
  if (scrolled) Redraw();
}

void PageUp() {
  Cursor& c = cur();
  int target = c.line - height();
  if (c.row < target) {
    c.line = target;
  } else {
    c.line = 1;
    c.row = 1;
    c.col = c.screenCol = c.firstCol = 1;
  }
  Redraw();
}

void GoToLastLine() {
  Cursor& c = cur();
  c.row = height() < LineCount() ? LineCount() - c.line + 1 : LineCount();
  c.row = std::clamp(c.row, 1, height());
  c.line = LineCount();
}

void PageDown() {
  Cursor& c = cur();
  if (c.line >= LineCount()) return;
  if (c.line + height() - c.row < LineCount()) {
    c.line = std::min(c.line + height(), LineCount());
    ClearTextArea();
  } else {
    GoToLastLine();
  }
  Redraw();
}

void EndOfDocument() {
  Cursor& c = cur();
  c.line = std::min(height() * (LineCount() / height()) + 1, LineCount());
  ClearTextArea();
  GoToLastLine();
  Redraw();
}

void TopOfDocument() {
  Cursor& c = cur();
  c.line = c.row = 1;
  c.col = c.screenCol = c.firstCol = 1;
  Redraw();
}

void WordRight() {
  Cursor& c = cur();
  std::string s = CurrentText();
  int len = int(s.size());
  if (c.col >= len) {
    CursorDown();
    ReturnToColumnOne();
    return;
  }
  int col = c.col;
  if (Ed().modes.wrap) {
    int bound = Ed().modes.wrapWidth;
    while (!isBlank(s, col) && col < bound) ++col;
    while (isBlank(s, col) && col <= bound) ++col;
  } else {
    while (!isBlank(s, col) && col < len) ++col;
    while (isBlank(s, col) && col <= len) ++col;
  }
  MoveToColumn(col);
}

void WordLeft() {
  Cursor& c = cur();
  if (c.col > CurrentLength() || c.col == 1) {
    if (c.col == 1) CursorUp();
    LineEnd();
    CursorLeft();
    return;
  }
  std::string s = CurrentText();
  int col = c.col;
  while (col > 1 && !isBlank(s, col)) --col;
  while (col > 1 && isBlank(s, col)) --col;
  while (col > 1 && !isBlank(s, col)) --col;
  if (col > 1 && col < MaxColumn) ++col;
  MoveToColumn(col);
}

void GoToLine() {
  std::string answer = PromptLine("Go to Line:", Ed().lastGoToLine);
  Ed().lastGoToLine = answer;
  long n = ParseNumber(answer);
  if (n <= 0) return;
  Cursor& c = cur();
  c.line = int(std::min<long>(n, LineCount()));
  c.row = 1;
  Redraw();
}

}  // namespace vx::editor
