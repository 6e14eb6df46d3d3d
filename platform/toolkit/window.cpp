/*
 * Saves and restores screen regions, and draws framed boxes, titles and shadows straight onto the
 * console. PushWindow copies a region onto a stack shared by the whole program and PopWindow puts
 * back the newest one, so calls must pair in last-in, first-out order. Each entry also remembers
 * the memory budget taken for it, which is given back when the entry goes. DrawBox works in
 * layers: the growing boxes, the frame, the title, then the shadow.
 */
#include "platform/toolkit/window.h"

#include <algorithm>
#include <memory>

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/settings.h"
#include "platform/toolkit/detail.h"

namespace vx {

namespace toolkit {

// The rectangle is clipped before copying, and the clipped edges are kept for restore. One that
// lies wholly off the screen leaves a right edge below its left, or a bottom above its top, so no
// cell is copied.
Snapshot::Snapshot(int left, int top, int right, int bottom)
    : left_(std::max(left, 1)),
      top_(std::max(top, 1)),
      right_(std::min(right, ScreenCols)),
      bottom_(std::min(bottom, ScreenRows)) {
  Console& con = TheConsole();
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) cells_.push_back(con.cell(c, r));
}

void Snapshot::restore() const {
  Console& con = TheConsole();
  size_t i = 0;
  // Must walk row by row in the constructor's order, since the cells carry no position of their
  // own.
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) con.putCell(c, r, cells_[i++]);
}

void StackFailure(int code, std::string_view message) {
  RecordError(code, message);
  Console& con = TheConsole();
  Snapshot row1(1, 1, ScreenCols, 1);
  std::string line = std::string(message) + "  Error # " + std::to_string(code) + ".  Press any key...";
  // Padding to the full width covers whatever row 1 held; a longer message is cut.
  line.resize(ScreenCols, ' ');
  con.write(1, 1, line, con.colour() ? Attr(15, 4) : Attr(0, 7));
  con.bell();
  con.readKey();
  row1.restore();
}

void PresentSometimes() {
  constexpr uint64_t IntervalMs = 40;
  // A build or a search calls this for every record: the clock is read
  // for one call in CallsPerClockRead, which still comes many times in
  // an interval.
  constexpr unsigned CallsPerClockRead = 64;
  static unsigned calls = 0;
  // Calls 1, 65, 129 and so on pass, so the very first call already reads the clock.
  if (++calls % CallsPerClockRead != 1) return;
  static uint64_t last = 0;
  Console& con = TheConsole();
  uint64_t now = con.nowMs();
  // A clock that has gone back also presents; otherwise the unsigned difference could not be
  // trusted and the screen might stand still for long.
  if (now < last || now - last >= IntervalMs) {
    con.present();
    last = now;
  }
}

namespace {

// A saved region and the part of the memory budget it holds.
struct SavedWindow {
  Snapshot cells;
  size_t budget = 0;
};

std::vector<SavedWindow>& windowStack() {
  static std::vector<SavedWindow> s;
  return s;
}

}  // namespace

void ResetWindows() {
  // The budget is returned entry by entry before the stack is emptied; the saved regions are not
  // put back on the screen.
  for (auto& w : windowStack()) MemGive(w.budget);
  windowStack().clear();
}

}  // namespace toolkit

using toolkit::Snapshot;

void PushWindow(int left, int top, int right, int bottom) {
  auto& stack = toolkit::windowStack();
  // Clipped as Snapshot clips, so the budget matches the cells really copied: columns 70 to 90
  // count as 11. An off-screen rectangle needs 0.
  int cols = std::min(right, ScreenCols) - std::max(left, 1) + 1;
  int rows = std::min(bottom, ScreenRows) - std::max(top, 1) + 1;
  size_t need = (cols > 0 && rows > 0) ? size_t(cols) * size_t(rows) * sizeof(Cell) : 0;
  if (!MemTake(need)) {
    toolkit::StackFailure(Err::NoMemory, "Insufficient Memory [PushWindow]");
    stack.push_back({});  // keeps PushWindow / PopWindow paired
    return;
  }
  stack.push_back({Snapshot(left, top, right, bottom), need});
}

void PopWindow() {
  auto& stack = toolkit::windowStack();
  if (stack.empty()) {
    toolkit::StackFailure(Err::InvalidParameter, "No saved window to restore [PopWindow]");
    return;
  }
  stack.back().cells.restore();
  MemGive(stack.back().budget);
  stack.pop_back();
}

int WindowDepth() { return int(toolkit::windowStack().size()); }

namespace {

struct FrameChars {
  uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

FrameChars frameChars(int base) {
  switch (base) {
    case Frame::None: return {' ', ' ', ' ', ' ', ' ', ' '};
    case Frame::Double: return {201, 205, 187, 186, 200, 188};
    case Frame::Solid: return {219, 219, 219, 219, 219, 219};
    case Frame::DoubleTop: return {213, 205, 184, 179, 212, 190};
    case Frame::DoubleSide: return {214, 196, 183, 186, 211, 189};
    default: return {218, 196, 191, 179, 192, 217};
  }
}

// A frame one row or one column thick is allowed: its opposite edges fall on the same cells and
// the later write stays.
void drawFrame(int left, int top, int right, int bottom, int base, bool clearInside, uint8_t attr) {
  Console& con = TheConsole();
  FrameChars f = frameChars(base);
  for (int c = left + 1; c < right; ++c) {
    con.putChar(c, top, f.horizontal, attr);
    con.putChar(c, bottom, f.horizontal, attr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    con.putChar(left, r, f.vertical, attr);
    con.putChar(right, r, f.vertical, attr);
  }
  // Corners come after the edges, so in a thin frame they win over an edge character.
  con.putChar(left, top, f.topLeft, attr);
  con.putChar(right, top, f.topRight, attr);
  con.putChar(left, bottom, f.bottomLeft, attr);
  con.putChar(right, bottom, f.bottomRight, attr);
  // An inside exists only from three columns and three rows upwards; on a smaller box the fill
  // would get a reversed rectangle.
  if (clearInside && right - left >= 2 && bottom - top >= 2)
    con.fill(left + 1, top + 1, right - 1, bottom - 1, ' ', attr);
}

void drawTitle(int left, int top, int right, std::string_view title, uint8_t attr) {
  int inner = right - left - 1;
  if (title.empty() || inner <= 0) return;
  if (int(title.size()) > inner) title = title.substr(0, size_t(inner));
  // An odd blank goes to the right: with 7 columns between the corners and a title of 4, one blank
  // precedes it and two follow.
  TheConsole().write(left + 1 + (inner - int(title.size())) / 2, top, title, attr);
}

void drawShadow(int left, int top, int right, int bottom) {
  Console& con = TheConsole();
  // Both strips lie outside the box, so a caller that wants the shadow gone again must save one
  // row and two columns more than the box.
  con.paint(left + 2, bottom + 1, right + 2, bottom + 1, ShadowAttr);
  con.paint(right + 1, top + 1, right + 2, bottom, ShadowAttr);
}

// The growing boxes of an exploding box, from a point at the centre to
// one step short of the full rectangle, each shown for the step delay.
void explode(int left, int top, int right, int bottom, int base, uint8_t attr) {
  Console& con = TheConsole();
  int cx = (left + right) / 2, cy = (top + bottom) / 2;
  // The longest way from the centre to an edge sets the number of steps, so no edge moves more
  // than one cell at a time.
  int steps = std::max({cx - left, right - cx, cy - top, bottom - cy});
  Snapshot under(left, top, right, bottom);
  for (int i = 1; i < steps; ++i) {
    // For columns 1 to 80 the centre is 40 and there are 40 steps; at step 20 the left edge is 40
    // - 39 * 20 / 40 = 21 and the right edge 60.
    int l = cx - (cx - left) * i / steps, r = cx + (right - cx) * i / steps;
    int t = cy - (cy - top) * i / steps, b = cy + (bottom - cy) * i / steps;
    drawFrame(l, t, r, b, base, true, attr);
    con.delay(Settings().explodeDelayMs);
  }
  // The growing boxes blank their inside, so the old text is put back for a DrawBox that keeps it.
  under.restore();
}

}  // namespace

void DrawBox(int left, int top, int right, int bottom, int frame, std::string_view title, bool clearInside,
             uint8_t attr) {
  if (right < left || bottom < top) return;
  // The low six bits hold the frame number: 193 is 128 + 64 + 1, a single line with both effects.
  int base = frame & 63;
  if (frame & Frame::Explode) explode(left, top, right, bottom, base, attr);
  drawFrame(left, top, right, bottom, base, clearInside, attr);
  drawTitle(left, top, right, title, attr);
  if (frame & Frame::Shadow) drawShadow(left, top, right, bottom);
}

void DrawBox(int left, int top, int right, int bottom, int frame, std::string_view title, bool clearInside) {
  DrawBox(left, top, right, bottom, frame, title, clearInside, Colors().say);
}

void SayAt(int col, int row, std::string_view text) { TheConsole().write(col, row, text, Colors().say); }
void SayAt(int col, int row, std::string_view text, uint8_t attr) { TheConsole().write(col, row, text, attr); }

}  // namespace vx
