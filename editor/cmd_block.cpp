// Block commands: marking, unmarking, going to the bounds, copy, move
// and delete. The block record, its drawing, RecomputeBlock and the
// bound shifts of the editing commands are in state.h, screen.cpp,
// cmd_typing.cpp and cmd_delete.cpp.
//
// A block's text is its pieces: the first-line text, the whole lines
// between, and the last-line text (the whole end line when the block
// ends with the end line's line break). Copying inserts the pieces at
// the cursor, splitting the cursor line: the text before the cursor
// precedes the first piece and the text after it follows the last one
// (on a line of its own when the block ends with a line break).
#include <algorithm>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "editor/text_ops.h"
#include "platform/core/memory.h"

namespace vx::editor {

namespace {

constexpr size_t CopyMemoryReserve = 3000;
constexpr char LineTooLong[] = " Line too long... Only 254 Characters possible.";

struct Pos {
  int line = 0, col = 0;
};
bool before(Pos a, Pos b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }

Block& blk() { return Ed().block; }
bool endsWithLineBreak(const Block& b) { return b.endCol == BlockToLineEnd; }

void redrawAll() {
  DrawStatusLine();
  Redraw();
}

// Puts the cursor on `line` at `col`, its row kept where the view allows.
void placeCursor(int line, int col) {
  Cursor& c = Ed().cur;
  c.line = std::clamp(line, 1, LineCount());
  c.row = std::clamp(c.row, 1, std::max(1, std::min(c.line, Ed().win.height())));
  bool was = Ed().modes.suppressed;
  Ed().modes.suppressed = true;
  MoveToColumn(col);
  Ed().modes.suppressed = was;
}

std::vector<std::string> blockPieces() {
  const Block& b = blk();
  std::vector<std::string> pieces{b.firstText};
  for (int n = b.startLine + 1; n < b.endLine; ++n) pieces.emplace_back(Store().text(n));
  if (b.endLine > b.startLine)
    pieces.push_back(endsWithLineBreak(b) ? std::string(Store().text(b.endLine)) : b.lastText);
  return pieces;
}

// Where an insertion took the text: positions of the old document map
// to the new one.
struct Insertion {
  int line = 0, col = 0;     // where the cursor line was split
  int lineDelta = 0;         // lines added
  int afterLine = 0;         // the line holding the text after the split
  int afterOffset = 0;       // characters in front of that text there
  Pos map(Pos p) const {
    if (p.line < line || (p.line == line && p.col < col)) return p;
    if (p.line > line) return {p.line + lineDelta, p.col};
    if (p.col == BlockToLineEnd) return {afterLine, p.col};
    return {afterLine, afterOffset + (p.col - col) + 1};
  }
};

// What deleting a range did to the positions after it.
struct Deletion {
  Pos start, end;           // the range deleted (end column 255: through the line break)
  int linesRemoved = 0;
  Pos map(Pos p) const {
    if (before(p, start)) return p;
    if (p.line > end.line) return {p.line - linesRemoved, p.col};
    if (p.line == end.line && end.col != BlockToLineEnd && p.col >= end.col)
      return {start.line, p.col == BlockToLineEnd ? p.col : start.col + (p.col - end.col)};
    return start;
  }
};

// Deletes the text from s to e (a block's bounds). False, with the
// document unchanged, when joining would make a line too long. A block
// from column 1 to beyond the end of its end line takes its last line
// break along, unless keepLine (the line also holds other text).
bool deleteRange(Pos s, Pos e, Deletion& d, bool keepLine = false) {
  LineStore& st = Store();
  d = Deletion{s, e, 0};
  if (s.line == e.line) {
    std::string t(st.text(s.line));
    if (s.col == 1 && e.col > int(t.size()) && !keepLine) {
      st.removeLine(s.line);
      d.linesRemoved = 1;
    } else if (size_t(s.col - 1) < t.size()) {
      t.erase(size_t(s.col - 1), size_t(e.col - s.col));
      st.store(s.line, t);
    }
    return true;
  }
  std::string joined(st.text(s.line).substr(0, std::min(size_t(st.length(s.line)), size_t(s.col - 1))));
  PadTo(joined, s.col - 1);
  std::string_view last = st.text(e.line);
  if (e.col != BlockToLineEnd && size_t(e.col - 1) < last.size()) joined += last.substr(size_t(e.col - 1));
  if (joined.size() > size_t(LineLimit)) {
    EditorNotice(LineTooLong);
    return false;
  }
  bool removeJoined = s.col == 1 && e.col > int(last.size()) && !keepLine;
  for (int n = s.line + 1; n <= e.line; ++n) st.removeLine(s.line + 1);
  d.linesRemoved = e.line - s.line;
  if (removeJoined) {
    st.removeLine(s.line);
    ++d.linesRemoved;
  } else {
    st.store(s.line, joined);
  }
  return true;
}

// The one-line block copied or moved within its own line.
void copyWithinLine(bool move) {
  Block& b = blk();
  Cursor& c = Ed().cur;
  std::string s = CurrentText();
  PadTo(s, c.col - 1);
  const std::string text = b.firstText;
  const int len = int(text.size());
  if (!move && int(s.size()) + len > LineLimit) {
    EditorNotice(LineTooLong);
    return;
  }
  auto cutSource = [&] {
    if (size_t(b.startCol - 1) < s.size()) s.erase(size_t(b.startCol - 1), size_t(len));
  };
  int newStart = c.col;
  if (b.startCol >= c.col) {
    if (move) cutSource();
    s.insert(size_t(c.col - 1), text);
  } else {
    s.insert(size_t(c.col - 1), text);
    if (move) {
      cutSource();
      newStart = c.col - len;
      placeCursor(c.line, newStart);
    }
  }
  TrimTrailingBlanks(s);
  if (!Store().store(c.line, s)) return;
  b.startCol = newStart;
  b.endCol = newStart + len;
  RecomputeBlock();
}

bool enoughRoom(int lines) {
  size_t bytes = 0;
  for (int n = blk().startLine; n <= blk().endLine; ++n) bytes += size_t(Store().length(n));
  size_t avail = MemAvail();
  if (LineCount() + lines > Store().maxLines() || avail < CopyMemoryReserve ||
      avail - CopyMemoryReserve < bytes) {
    EditorNotice("Block too long.");
    return false;
  }
  return true;
}

// Inserts the block's pieces at (line, col), splitting that line. False
// with the document unchanged when it cannot be done.
bool insertPieces(const std::vector<std::string>& pieces, bool lineBreak, int line, int col,
                  Insertion& ins) {
  LineStore& st = Store();
  const size_t n = pieces.size();
  std::string current(st.text(line));
  std::string head = current.substr(0, std::min(current.size(), size_t(col - 1)));
  PadTo(head, col - 1);
  std::string tail = current.size() >= size_t(col) ? current.substr(size_t(col - 1)) : "";

  std::vector<std::string> result;
  result.push_back(head + pieces[0]);
  for (size_t i = 1; i < n; ++i) result.push_back(pieces[i]);
  int afterOffset;
  if (lineBreak) {
    afterOffset = 0;
    result.push_back(tail);
  } else {
    afterOffset = int(result.back().size());
    result.back() += tail;
  }
  if (result.front().size() > size_t(LineLimit) || result.back().size() > size_t(LineLimit)) {
    EditorNotice(LineTooLong);
    return false;
  }
  // The new lines go in first, so a refused store leaves the cursor line
  // as it was and the opened lines are taken out again.
  int opened = 0;
  bool ok = true;
  for (size_t i = 1; i < result.size() && ok; ++i) {
    ok = st.openLine(line + int(i));
    if (ok) {
      ++opened;
      ok = st.store(line + int(i), result[i]);
    }
  }
  if (ok) ok = st.store(line, result[0]);
  if (!ok) {
    for (int i = opened; i >= 1; --i) st.removeLine(line + i);
    return false;
  }
  ins.line = line;
  ins.col = col;
  ins.lineDelta = int(result.size()) - 1;
  ins.afterLine = line + ins.lineDelta;
  ins.afterOffset = afterOffset;
  return true;
}

void copyOrMove(bool move) {
  Block& b = blk();
  Cursor& c = Ed().cur;
  MarkModified();
  bool onBlockLines = c.line >= b.startLine && c.line <= b.endLine;
  if (onBlockLines && c.col > b.startCol && c.col < b.endCol) return;
  if (b.startLine == b.endLine && c.line == b.startLine && !endsWithLineBreak(b)) {
    copyWithinLine(move);
    redrawAll();
    return;
  }
  const Pos srcStart{b.startLine, b.startCol}, srcEnd{b.endLine, b.endCol};
  Pos at{c.line, c.col};
  // From inside the block, after its first line, the copy goes after it.
  if (c.line > b.startLine && c.line <= b.endLine) at = {b.endLine + 1, 1};
  // Moving the block into itself would leave nothing to delete.
  bool insideSource = before(srcStart, at) && (endsWithLineBreak(b) ? at.line <= srcEnd.line : before(at, srcEnd));
  if (move && insideSource) return;

  std::vector<std::string> pieces = blockPieces();
  bool appendLine = at.line > LineCount();
  if (!enoughRoom(int(pieces.size()) + (appendLine ? 1 : 0))) return;
  if (appendLine && !Store().openLine(at.line)) return;
  Insertion ins;
  if (!insertPieces(pieces, endsWithLineBreak(b), at.line, at.col, ins)) {
    if (appendLine) Store().removeLine(at.line);
    return;
  }
  Pos newStart{at.line, at.col};
  Pos newEnd{at.line + int(pieces.size()) - 1,
             endsWithLineBreak(b) ? BlockToLineEnd
                                  : (pieces.size() == 1 ? at.col + int(pieces[0].size())
                                                        : int(pieces.back().size()) + 1)};
  if (move) {
    Deletion d;
    Pos from = ins.map(srcStart);
    // A copy that ends without a line break shares its last line with
    // what followed the cursor, here the source's first line.
    bool shared = !endsWithLineBreak(b) && from.line == ins.afterLine;
    if (deleteRange(from, ins.map(srcEnd), d, shared)) {
      newStart = d.map(newStart);
      newEnd = d.map(newEnd);
      placeCursor(newStart.line, newStart.col);
    }
  }
  b.startLine = newStart.line;
  b.startCol = newStart.col;
  b.endLine = newEnd.line;
  b.endCol = newEnd.col;
  b.partialEnd = !endsWithLineBreak(b);
  RecomputeBlock();
  NoteIfEmptied();
  redrawAll();
}

}  // namespace

void MarkBlockStart() {
  Block& b = blk();
  b.startLine = Ed().cur.line;
  b.startCol = Ed().cur.col;
  RecomputeBlock();
  redrawAll();
}

void MarkBlockEnd() {
  Block& b = blk();
  const Cursor& c = Ed().cur;
  if (c.col == 1 && c.line > 1) {
    b.endLine = c.line - 1;
    b.endCol = BlockToLineEnd;
    b.partialEnd = false;
  } else {
    b.endLine = c.line;
    b.endCol = c.col;
    b.partialEnd = true;
  }
  RecomputeBlock();
  redrawAll();
}

void UnmarkBlockCommand() {
  UnmarkBlock();
  redrawAll();
}

void CopyBlock() { copyOrMove(false); }
void MoveBlock() { copyOrMove(true); }

void DeleteBlock() {
  Block& b = blk();
  MarkModified();
  Pos start{b.startLine, b.startCol};
  Deletion d;
  if (!deleteRange(start, {b.endLine, b.endCol}, d)) return;
  UnmarkBlock();
  NoteIfEmptied();
  placeCursor(start.line, start.col);
  redrawAll();
}

void GoToBlockStart() {
  placeCursor(blk().startLine, blk().startCol);
  redrawAll();
}

void GoToBlockEnd() {
  const Block& b = blk();
  placeCursor(b.endLine, b.endCol == BlockToLineEnd ? Store().length(b.endLine) + 1 : b.endCol);
  redrawAll();
}

}  // namespace vx::editor
