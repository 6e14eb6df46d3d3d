// Paragraph reformatting (Ctrl-B, and after the wrap width or the window
// width changes) and the word wrap width dialogue (Ctrl-O R).
//
// Reformat fills the paragraph from the current line to the next blank
// line: lines are joined with one blank while they fit the width and
// broken at word boundaries when longer, continuation lines indented like
// the line above. It works through the editing primitives (new line with
// auto-indent, delete at cursor, delete left, cursor moves), so block
// bounds follow the text, and draws once at its end. A key pressed while
// it runs stops it after the current line; the key stays for the editor.
#include <algorithm>
#include <string>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "platform/core/console.h"

namespace vx::editor {

namespace {

constexpr int MinWrapWidth = 2, MaxWrapWidth = 128;
constexpr char TooLong[] = " Line too long... Only 254 Characters possible.";

Cursor& cur() { return Ed().cur; }

// Empty or only blanks; with a block marked, every line after the
// block's end line counts as blank, so reformatting stops at the block.
bool isBlankLine(int n) {
  const EditorState& e = Ed();
  if (e.block.marked && n > e.block.endLine) return true;
  if (!e.store.hasStorage(n)) return true;
  std::string_view s = e.store.text(n);
  return s.find_first_not_of(' ') == std::string_view::npos;
}

bool hasBlank(int n) { return Store().text(n).find(' ') != std::string_view::npos; }

// A line reformatting cannot break: at least w long without a blank.
bool unbreakable(int n, int w) { return Store().length(n) >= w && !hasBlank(n); }

void trimTrailingBlanks() {
  EditorState& e = Ed();
  int n = cur().line;
  std::string s(Store().text(n));
  if (s.empty() || s.back() != ' ') return;
  if (e.block.marked && int(s.size()) < LineLimit) {
    // Deleting from the end moves the block bounds with the text.
    LineEnd();
    while (cur().col > 1 && cur().col - 1 <= CurrentLength() && CurrentText()[size_t(cur().col - 2)] == ' ')
      DeleteLeft();
    return;
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  MarkModified();
  Store().store(n, s);
}

// A soft line end says the text goes on in the next line; once that line
// is joined to this one the mark would be left inside the text.
void dropSoftBreak() {
  std::string s = CurrentText();
  if (s.empty() || uint8_t(s.back()) != SoftBreakMark) return;
  s.pop_back();
  MarkModified();
  Store().store(cur().line, s);
  Block& b = Ed().block;
  int len = int(s.size());
  if (b.startLine == cur().line && b.startCol > len + 1) b.startCol = len + 1;
  if (b.endLine == cur().line && b.endCol != BlockToLineEnd && b.endCol > len + 1) b.endCol = len + 1;
  RecomputeBlock();
}

// Joins the following lines to the current one while it fits. False
// when the next line cannot be joined (too long together): the
// paragraph goes on with that line.
bool joinFollowingLines(int w) {
  Cursor& c = cur();
  int n = c.line;
  while (CurrentLength() <= w && n + 1 < LineCount() && !isBlankLine(n + 1)) {
    int next = Store().length(n + 1);
    if (next == 0 || CurrentLength() + next > MaxLineLength) return false;
    dropSoftBreak();
    LineEnd();
    CursorRight();
    int before = LineCount();
    DeleteAtCursor();  // the next line follows after two blanks
    if (LineCount() == before) return false;  // refused: the result would reach 255
    while (c.col <= CurrentLength() && CurrentText()[size_t(c.col - 1)] == ' ') DeleteAtCursor();
    if (CurrentLength() == 0) return false;
    trimTrailingBlanks();
  }
  return true;
}

// The last blank before the first word that does not fit in w columns,
// or 0 when the line cannot be broken.
int breakColumn(int w) {
  std::string s = CurrentText();
  int len = int(s.size());
  size_t firstBlank = s.find(' ');
  if (firstBlank == std::string::npos || int(firstBlank) + 1 > w) return 0;
  auto blankAt = [&](int p) { return s[size_t(p - 1)] == ' '; };
  int p = len;
  while (p > w && p > 1) {
    while (p > 1 && !blankAt(p)) --p;
    while (p > 1 && blankAt(p)) --p;
  }
  ++p;
  while (p < len && blankAt(p)) ++p;
  return p - 1;
}

enum class Step { Next, Finish };

// Breaks the current line when it is longer than w.
Step breakLine(int w) {
  Cursor& c = cur();
  if (CurrentLength() <= w) return Step::Next;
  if (breakColumn(w) == 0) return Step::Finish;
  int p = breakColumn(w);
  ReturnToColumnOne();
  if (p <= 1) {
    EditorNotice(TooLong);
    return Step::Finish;
  }
  MoveToColumn(p);
  int line = c.line, count = LineCount();
  NewLine();  // the rest, from that blank on, to a new auto-indented line
  if (LineCount() != count + 1 || c.line != line + 1) return Step::Finish;  // the store is full
  DeleteAtCursor();  // the blank carried over
  CursorUp();
  LineEnd();
  return Step::Next;
}

// Moves on to the next line that can be worked on. Finish at the end of
// the document or when a key is waiting.
Step nextLine(int w) {
  Cursor& c = cur();
  if (TheConsole().keyPressed()) return Step::Finish;
  if (c.line >= LineCount() || !Store().hasStorage(c.line + 1)) return Step::Finish;
  CursorDown();
  LineEnd();
  while (unbreakable(c.line, w)) {
    if (c.line >= LineCount()) return Step::Finish;
    CursorDown();
    LineEnd();
  }
  return Step::Next;
}

void reformatParagraphs(int w) {
  for (;;) {
    if (isBlankLine(cur().line)) return;
    trimTrailingBlanks();
    if (joinFollowingLines(w) && breakLine(w) == Step::Finish) return;
    if (nextLine(w) == Step::Finish) return;
  }
}

// A decimal number (blanks around it allowed), kept to its low 8 bits;
// anything else is 0.
unsigned wrapWidthAnswer(const std::string& answer) {
  size_t a = answer.find_first_not_of(' ');
  if (a == std::string::npos) return 0;
  size_t b = answer.find_last_not_of(' ');
  unsigned v = 0;
  for (size_t i = a; i <= b; ++i) {
    char ch = answer[i];
    if (ch < '0' || ch > '9') return 0;
    v = (v * 10 + unsigned(ch - '0')) & 0xFF;
  }
  return v;
}

}  // namespace

void Reformat(int width) {
  EditorState& e = Ed();
  if (!e.modes.wrap) return;
  if (isBlankLine(cur().line)) {
    CursorDown();
    ReturnToColumnOne();
    return;
  }
  if (e.opt.autoSave) {
    if (!SaveDocument()) EditorNotice("Error writing current file.");
    e.autoSaveCount = 0;
  }
  bool insertWas = e.modes.insert;
  e.modes.suppressed = true;
  bool workable = true;
  while (unbreakable(cur().line, width)) {
    if (cur().line >= LineCount()) {
      workable = false;
      break;
    }
    CursorDown();
    LineEnd();
  }
  if (workable) {
    e.modes.wrap = false;
    e.modes.insert = true;
    ReturnToColumnOne();
    reformatParagraphs(width);
  }
  e.modes.insert = insertWas;
  e.modes.suppressed = false;
  e.modes.wrap = true;
  // The cursor's column may have moved off the view while drawing was off.
  MoveToColumn(cur().col);
  DrawStatusLine();
  Redraw();
}

void ReformatParagraph() { Reformat(Ed().modes.wrapWidth); }

void WrapWidthDialog() {
  EditorState& e = Ed();
  for (;;) {
    std::string answer = PromptLine("Word Wrap Width (0=Window Width):", std::to_string(e.modes.wrapWidth));
    unsigned v = wrapWidthAnswer(answer);
    if (v == 0) v = unsigned(e.win.width());
    e.modes.wrapWidth = uint8_t(v);
    if (int(v) >= MinWrapWidth && int(v) <= MaxWrapWidth) break;
  }
  DrawRuler();
  if (e.modes.wrap) Reformat(e.modes.wrapWidth);
}

}  // namespace vx::editor
