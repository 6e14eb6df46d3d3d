/*
 * Carries one edit from setup through the key loop to the release of its text. BeginEdit() resets
 * options and modes, so options are set after it and then turned into modes and a text area by
 * ApplyWindowAndModes(). The store must be allocated before LoadLines() fills it. Apart from that,
 * a copy of the screen is kept in a function-local static, so cells under the window can be put
 * back later.
 */
#include "editor/session.h"

#include <algorithm>
#include <cctype>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/keymap.h"
#include "editor/screen.h"
#include "platform/core/memory.h"
#include "platform/core/text.h"

namespace vx::editor {

namespace {

constexpr uint16_t MinimumCapacity = 25;
constexpr size_t ScreenCopyBytes = size_t(ScreenRows) * ScreenCols * 2;  // rows x 160

// The cells and their budget reservation are taken and dropped together.
struct ScreenCopy {
  std::vector<Cell> cells;
  MemReservation budget;
};

ScreenCopy& screenCopy() {
  static ScreenCopy copy;
  return copy;
}

}  // namespace

void BeginEdit(EditKind kind) {
  EditorState& e = Ed();
  // Must be set before StoredWindow() is called below, which picks the memo or file window by it.
  e.memoMode = kind == EditKind::Memo;
  e.palette = e.memoMode ? e.memoPalette : e.filePalette;
  e.win = StoredWindow();
  e.opt = EditOptionFlags{};
  e.modes.insert = true;
  e.modes.status = true;
  e.modes.ruler = false;
  StartEditState();
}

// Returns a reference, so assigning to it changes the window later edits start from.
EditWindow& StoredWindow() { return Ed().memoMode ? Ed().memoWindow : Ed().fileWindow; }

void ApplyWindowAndModes() {
  EditorState& e = Ed();
  e.modes.status = !e.opt.noStatus;
  e.modes.ruler = e.opt.ruler && !e.opt.fullScreen;
  ComputeTextArea(e.win, e.modes.status, e.modes.ruler);
}

// Returns 0 when memory is too short. A request for 1024 lines needs 4096 + 10000 bytes; with
// 12000 free it is cut to (12000 - 10000) / 4 = 500, and with 10080 free the 20 left fall below
// the minimum. Requests under 25 skip that test and get at least 1.
uint16_t PlanCapacity(uint16_t maxLines) {
  size_t need = size_t(maxLines) * SlotBytes + StoreReserve;
  size_t avail = MemAvail();
  size_t capacity = maxLines;
  if (avail < need) capacity = avail > StoreReserve ? (avail - StoreReserve) / SlotBytes : 0;
  if (capacity < MinimumCapacity && maxLines >= MinimumCapacity) return 0;
  return uint16_t(std::max<size_t>(capacity, 1));
}

bool AllocateStore(uint16_t capacity) { return Store().allocate(capacity); }

void LoadLines(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    int n = int(i) + 1;
    if (n > 1 && !Store().openLine(n)) break;
    if (!Store().store(n, lines[i])) break;
  }
  Store().dropTrailingEmptySlots();
}

std::string DisplayNameOf(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  base = UpperAscii(base);
  // Pads short names and cuts long ones to the same width.
  base.resize(DisplayNameWidth, ' ');
  return base;
}

void SetDocumentName(const std::string& name) {
  Ed().docName = name;
  Ed().displayName = DisplayNameOf(name);
}

void DrawEditScreen() {
  const EditorState& e = Ed();
  if (e.opt.fullScreen) {
    // No border is drawn: the cells it would take are blanked so that
    // nothing of the screen underneath shows around the text.
    TheConsole().fill(e.win.x1, e.win.y1, e.win.x2, e.win.y2, ' ', PairAttr(Pair::Text));
  } else {
    DrawBorder();
  }
  ClearTextArea();
  DrawStatusLine();
  Redraw();
  SetEditCursorShape();
}

void RunKeyLoop() {
  EditorState& e = Ed();
  while (!e.exitFlag) {
    PlaceCursor();
    HandleKey(ReadEditKey());
    DrawStatusPosition();
    if (!e.opt.autoSave) continue;
    // Only keys that changed the document count. The counter restarts even after a failed save, so
    // the next try waits for another AutoSaveEvery changes.
    if (e.changedSinceKey && ++e.autoSaveCount >= AutoSaveEvery) {
      if (!SaveDocument()) EditorNotice("Error writing current file.");
      e.autoSaveCount = 0;
    }
    e.changedSinceKey = false;
  }
}

void EndEdit() { Store().release(); }

bool TakeScreenCopy() {
  ScreenCopy& copy = screenCopy();
  // The earlier copy goes first, so a failed attempt leaves no copy at all.
  DropScreenCopy();
  if (MemAvail() <= ScreenCopyBytes) return false;
  copy.budget = MemReservation(ScreenCopyBytes);
  if (!copy.budget.ok()) return false;
  const Cell* cells = TheConsole().cells();
  copy.cells.assign(cells, cells + size_t(ScreenRows) * ScreenCols);
  Ed().screenSaved = true;
  return true;
}

bool HaveScreenCopy() { return !screenCopy().cells.empty(); }

Cell SavedCell(int col, int row) {
  const std::vector<Cell>& cells = screenCopy().cells;
  if (cells.empty() || col < 1 || col > ScreenCols || row < 1 || row > ScreenRows) return Cell{};
  // Cells are stored row by row: with 80 columns, column 3 of row 2 is index 82.
  return cells[size_t((row - 1) * ScreenCols + (col - 1))];
}

void RestoreScreenCopy() {
  if (!HaveScreenCopy()) return;
  Console& con = TheConsole();
  for (int row = 1; row <= ScreenRows; ++row)
    for (int col = 1; col <= ScreenCols; ++col) con.putCell(col, row, SavedCell(col, row));
}

void DropScreenCopy() {
  ScreenCopy& copy = screenCopy();
  copy.cells.clear();
  copy.cells.shrink_to_fit();
  copy.budget = MemReservation();
  Ed().screenSaved = false;
}

}  // namespace vx::editor
