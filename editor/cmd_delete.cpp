// Deleting: at the cursor (with joining), left, a word, a line; opening
// a line after the cursor; deleting all text.
#include <algorithm>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "editor/text_ops.h"

namespace vx::editor {

namespace {

Cursor& cur() { return Ed().cur; }

bool isWordChar(uint8_t ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
         ch == 129 || ch == 132 || ch == 142 || ch == 148 || ch == 153 || ch == 154;
}

void redrawAfterLineChange() {
  if (Ed().block.marked)
    Redraw();
  else
    RedrawCurrentLine();
}

// Appends the next line to the cursor line, the cursor line first
// padded with blanks to the cursor column (in word-wrap mode its soft
// line end is dropped instead). Refused silently when the result would
// reach 255 characters.
void joinNextLine() {
  EditorState& e = Ed();
  Cursor& c = cur();
  MarkModified();
  std::string s = CurrentText();
  bool dropMark = e.modes.wrap && EndsWithSoftBreak(s);
  size_t markAt = s.size() - 1;
  PadTo(s, c.col);
  std::string_view next = Store().text(c.line + 1);
  if (s.size() + next.size() >= size_t(MaxLineLength)) return;
  if (dropMark) s.erase(markAt, 1);
  int offset = int(s.size());  // the next line's text starts after this
  s += next;
  if (!Store().store(c.line, s)) return;
  Block& b = e.block;
  if (b.endLine == c.line && b.endCol == BlockToLineEnd) b.endCol = c.col;
  if (b.startLine == c.line + 1) {
    b.startLine = c.line;
    b.startCol += offset;
  }
  if (b.endLine == c.line + 1) {
    b.endLine = c.line;
    b.endCol = b.endCol == BlockToLineEnd ? int(s.size()) + 1 : b.endCol + offset;
  }
  RemoveLine(c.line + 1);
  RecomputeBlock();
  Redraw();
}

// Deletes the character at the cursor; the soft line end stays.
void deleteCharAtCursor() {
  Cursor& c = cur();
  MarkModified();
  std::string s = CurrentText();
  if (c.col <= int(s.size()) && !CursorOnSoftBreak()) {
    s.erase(size_t(c.col - 1), 1);
    if (!Store().store(c.line, s)) return;
    Block& b = Ed().block;
    if (b.startLine == c.line && b.startCol > c.col) --b.startCol;
    if (b.endLine == c.line && b.endCol > c.col && b.endCol != BlockToLineEnd) --b.endCol;
    RecomputeBlock();
  }
  redrawAfterLineChange();
  NoteIfEmptied();
}

}  // namespace

void DeleteAtCursor() {
  Cursor& c = cur();
  bool beyondEnd = c.col > CurrentLength();
  if (c.line < LineCount() && (beyondEnd || CursorOnSoftBreak()))
    joinNextLine();
  else
    deleteCharAtCursor();
}

void RemoveLine(int n) {
  Block& b = Ed().block;
  bool wasMarked = b.marked;
  Store().removeLine(n);
  if (b.startLine == n) b.startCol = 1;
  // A block that ended on the removed line now ends with the line break
  // of the line before it.
  if (b.endLine == n) {
    b.endLine = n - 1;
    b.endCol = BlockToLineEnd;
  } else if (b.endLine > n) {
    --b.endLine;
  }
  if (b.startLine > n) --b.startLine;
  // A start mark set alone stays; a marked block turned inside out goes.
  if (wasMarked && b.endLine < b.startLine) UnmarkBlock();
}

void DeleteLeft() {
  Cursor& c = cur();
  if (c.line == 1 && c.col == 1) return;
  if (c.col == 1) {
    // Joins the line to the one above, from the end of that line.
    CursorUp();
    LineEnd();
    if (c.col > CurrentLength() || CursorOnSoftBreak()) DeleteAtCursor();
    return;
  }
  CursorLeft();
  // In the blank area right of the text the cursor only moves.
  if (c.col > CurrentLength()) return;
  DeleteAtCursor();
}

void DeleteWord() {
  EditorState& e = Ed();
  Cursor& c = cur();
  e.modes.suppressed = true;
  if (!Store().hasStorage(c.line)) {
    DeleteLine();
  } else if (c.col > CurrentLength()) {
    DeleteAtCursor();
  } else if (CurrentText()[size_t(c.col - 1)] == ' ') {
    while (c.col <= CurrentLength() && CurrentText()[size_t(c.col - 1)] == ' ') deleteCharAtCursor();
  } else {
    do {
      DeleteAtCursor();
    } while (c.col <= CurrentLength() && isWordChar(uint8_t(CurrentText()[size_t(c.col - 1)])));
  }
  e.modes.suppressed = false;
  DrawStatusLine();
  Redraw();
}

void DeleteLine() {
  Cursor& c = cur();
  MarkModified();
  if (c.line == LineCount())
    Store().freeLine(c.line);
  else
    RemoveLine(c.line);
  RecomputeBlock();
  NoteIfEmptied();
  c.col = c.screenCol = c.firstCol = 1;
  DrawStatusLine();
  Redraw();
}

void InsertLine() {
  int before = cur().line;
  NewLine();
  if (cur().line == before) return;
  CursorUp();
  LineEnd();
}

void ClearDocument() {
  EditorState& e = Ed();
  UnmarkBlock();
  Store().clear();
  e.cur = Cursor{};
  e.docName = DefaultDocumentName;
  e.displayName = DefaultDocumentName;
  e.modified = false;
  e.changedSinceKey = false;
  DrawStatusLine();
  Redraw();
  e.result = EditEnd::Emptied;
}

void DeleteAllText() {
  if (EditorMessage("Do you really want to delete all text [Y/N]?", "YN") == 'Y') ClearDocument();
}

}  // namespace vx::editor
