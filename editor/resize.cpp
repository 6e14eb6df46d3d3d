// Moving and resizing the editing window while Scroll Lock is on (F12).
//
// A terminal reports no held shift keys, so the mode comes with each
// key: Shift+arrow grows the window (the PC's Right Shift held), Ctrl+
// arrow shrinks it (Left Shift held), a plain arrow moves it; in grow
// and shrink mode the digits 8, 2, 4, 6 work as Up, Down, Left, Right.
// The loop ends when Scroll Lock goes off (F12 again) or with Esc, which
// switches Scroll Lock off. Cells the window uncovers show what was on
// the screen when the edit started; the new size is written back into
// the stored window record, so it lasts for later edits.
#include <algorithm>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "platform/core/console.h"
#include "platform/toolkit/window.h"

namespace vx::editor {

namespace {

constexpr int MinTextHeight = 2;
constexpr int MinTextWidth = 12, MinTextWidthNoEdit = 4;
constexpr int ShadowRight = 2;  // columns of shadow right of the window

enum class Dir { None, Up, Down, Left, Right };

Dir arrowOf(uint8_t scan) {
  switch (scan) {
    case Scan::Up:
    case Scan::CtrlUp: return Dir::Up;
    case Scan::Down:
    case Scan::CtrlDown: return Dir::Down;
    case Scan::Left:
    case Scan::CtrlLeft: return Dir::Left;
    case Scan::Right:
    case Scan::CtrlRight: return Dir::Right;
    default: return Dir::None;
  }
}

bool ctrlArrow(uint8_t scan) {
  return scan == Scan::CtrlUp || scan == Scan::CtrlDown || scan == Scan::CtrlLeft || scan == Scan::CtrlRight;
}

Dir digitOf(uint8_t ch) {
  switch (ch) {
    case '8': return Dir::Up;
    case '2': return Dir::Down;
    case '4': return Dir::Left;
    case '6': return Dir::Right;
    default: return Dir::None;
  }
}

// The mode a key asks for; digits keep the mode they act in.
ResizeMode modeOf(const Key& k, ResizeMode current) {
  if (!k.extended()) return digitOf(k.ch) != Dir::None ? current : ResizeMode::Move;
  if (ctrlArrow(k.scan) || (k.shift & (ShiftCtrl | ShiftLeft))) return ResizeMode::Shrink;
  if (k.shift & ShiftRight) return ResizeMode::Grow;
  return ResizeMode::Move;
}

Dir directionOf(const Key& k, ResizeMode mode) {
  if (k.extended()) return arrowOf(k.scan);
  return mode == ResizeMode::Move ? Dir::None : digitOf(k.ch);
}

int minTextWidth() { return Ed().opt.noEdit ? MinTextWidthNoEdit : MinTextWidth; }

void recompute(EditWindow& w) { ComputeTextArea(w, Ed().modes.status, Ed().modes.ruler); }

void grow(EditWindow& w, Dir d) {
  switch (d) {
    case Dir::Up: w.y1 -= w.y1 > 1; break;
    case Dir::Down: w.y2 += w.y2 < ScreenRows; break;
    case Dir::Left: w.x1 -= w.x1 > 1; break;
    case Dir::Right: w.x2 += w.x2 < ScreenCols; break;
    case Dir::None: break;
  }
}

void shrink(EditWindow& w, Dir d) {
  bool taller = w.height() > MinTextHeight, wider = w.width() > minTextWidth();
  switch (d) {
    case Dir::Up: w.y2 -= taller; break;
    case Dir::Down: w.y1 += taller; break;
    case Dir::Left: w.x2 -= wider; break;
    case Dir::Right: w.x1 += wider; break;
    case Dir::None: break;
  }
}

void move(EditWindow& w, Dir d) {
  int dx = 0, dy = 0;
  switch (d) {
    case Dir::Up: dy = w.y1 > 1 ? -1 : 0; break;
    case Dir::Down: dy = w.y2 < ScreenRows ? 1 : 0; break;
    case Dir::Left: dx = w.x1 > 1 ? -1 : 0; break;
    case Dir::Right: dx = w.x2 < ScreenCols ? 1 : 0; break;
    case Dir::None: break;
  }
  w.x1 += dx;
  w.x2 += dx;
  w.y1 += dy;
  w.y2 += dy;
}

// Whether a cell belongs to the window or to its shadow.
bool covers(const EditWindow& w, int col, int row) {
  if (col >= w.x1 && col <= w.x2 && row >= w.y1 && row <= w.y2) return true;
  if (!(w.boxStyle & Frame::Shadow)) return false;
  bool below = row == w.y2 + 1 && col >= w.x1 + ShadowRight && col <= w.x2 + ShadowRight;
  bool right = col > w.x2 && col <= w.x2 + ShadowRight && row >= w.y1 + 1 && row <= w.y2 + 1;
  return below || right;
}

// Puts back, from the screen as it was when the edit started, the cells
// the old window (with its shadow) covered and the new one does not.
void restoreUncovered(const EditWindow& before, const EditWindow& after) {
  Console& con = TheConsole();
  int right = std::min(ScreenCols, before.x2 + ShadowRight), bottom = std::min(ScreenRows, before.y2 + 1);
  for (int row = before.y1; row <= bottom; ++row)
    for (int col = before.x1; col <= right; ++col)
      if (covers(before, col, row) && !(col >= after.x1 && col <= after.x2 && row >= after.y1 && row <= after.y2))
        con.putCell(col, row, SavedCell(col, row));
}

void redrawWindow() {
  EditorState& e = Ed();
  Cursor& c = e.cur;
  recompute(e.win);
  c.firstCol = 1;
  c.row = std::clamp(c.row, 1, e.win.height());
  MoveToColumn(c.col);
  DrawBorder();  // the toolkit lays the shadow with the border
  DrawStatusLine();
  Redraw();
  HideEditCursor();
}

void showMode(ResizeMode mode) {
  if (Ed().resizeMode == mode) return;
  Ed().resizeMode = mode;
  DrawStatusLine();
}

}  // namespace

bool WindowResizeAvailable() { return HaveScreenCopy(); }

void WindowResize() {
  EditorState& e = Ed();
  Console& con = TheConsole();
  EditWindow& w = e.win;
  const int widthBefore = w.width();
  const uint8_t styleBefore = w.boxStyle;
  // Each border redraw is immediate and keeps the text inside.
  w.boxStyle = uint8_t(w.boxStyle & ~Frame::Explode);
  e.resizeMode = ResizeMode::None;
  showMode(ResizeMode::Move);
  HideEditCursor();
  bool escaped = false;
  while (con.scrollLock()) {
    Key k = con.readKey();
    if (!con.scrollLock()) break;  // F12 switched it off
    if (!k.extended() && k.ch == Ch::Esc) {
      escaped = true;
      break;
    }
    ResizeMode mode = modeOf(k, e.resizeMode);
    showMode(mode);
    Dir d = directionOf(k, mode);
    if (d == Dir::None) continue;
    EditWindow before = w;
    if (mode == ResizeMode::Grow) grow(w, d);
    if (mode == ResizeMode::Shrink) shrink(w, d);
    if (mode == ResizeMode::Move) move(w, d);
    recompute(w);
    restoreUncovered(before, w);
    redrawWindow();
  }
  if (escaped) con.setScrollLock(false);
  w.boxStyle = styleBefore;
  StoredWindow() = w;
  e.resizeMode = ResizeMode::None;
  DrawStatusLine();
  if (w.width() != widthBefore && e.modes.wrap && AskYesNo("Reformat text? y/N")) {
    e.modes.wrapWidth = uint8_t(w.width());
    Reformat(w.width());
  }
  SetEditCursorShape();
}

}  // namespace vx::editor
