/*
 * Keeps the one state record of the editor and the operations that set, derive and check parts of
 * it. Choosing palettes also resets both stored windows, while starting an edit resets only what
 * belongs to that edit. The block's four bounds are the source from which its marked flag and edge
 * texts are derived, so a change to the bounds or to the text under them calls for a new
 * derivation. The consistency check changes nothing and returns the first disagreement it finds.
 */
#include "editor/state.h"

namespace vx::editor {

// Built on the first call, so the record exists whenever another module first asks for it.
EditorState& Ed() {
  static EditorState state;
  return state;
}

void MarkModified() {
  Ed().modified = true;
  Ed().changedSinceKey = true;
}

void NoteIfEmptied() {
  if (LineCount() == 1 && Store().length(1) == 0) Ed().result = EditEnd::Emptied;
}

namespace {

constexpr EditPalette MakePalette(const int (&pairs)[10][2]) {
  EditPalette p{};
  for (int i = 0; i < 10; ++i) p[size_t(i)] = ColorPair{uint8_t(pairs[i][0]), uint8_t(pairs[i][1])};
  return p;
}

constexpr int FileColour[10][2] = {{14, 1}, {1, 7},  {7, 1},  {7, 1},  {15, 7},
                                   {0, 7},  {0, 7},  {15, 0}, {15, 7}, {0, 7}};
constexpr int FileMono[10][2] = {{15, 0}, {0, 7},  {7, 0},  {7, 0},  {15, 7},
                                 {0, 7},  {0, 7},  {15, 0}, {15, 7}, {0, 7}};
constexpr int MemoColour[10][2] = {{14, 0}, {7, 0},  {15, 2}, {15, 2}, {15, 2},
                                   {15, 2}, {0, 3},  {14, 0}, {15, 2}, {0, 2}};
constexpr int MemoMono[10][2] = {{15, 0}, {0, 7},  {7, 0},  {7, 0},  {15, 7},
                                 {0, 7},  {0, 7},  {15, 0}, {15, 7}, {0, 7}};

}  // namespace

void ChooseDefaultPalettes(bool colour) {
  EditorState& e = Ed();
  e.colourDisplay = colour;
  e.filePalette = MakePalette(colour ? FileColour : FileMono);
  e.memoPalette = MakePalette(colour ? MemoColour : MemoMono);
  e.palette = e.filePalette;
  e.fileWindow = EditWindow{};
  e.memoWindow = EditWindow{};
}

void StartEditState() {
  EditorState& e = Ed();
  e.cur = Cursor{};
  UnmarkBlock();
  e.modified = false;
  e.changedSinceKey = false;
  e.result = EditEnd::Unchanged;
  e.exitFlag = false;
  e.resizeMode = ResizeMode::None;
  e.modes.literalNext = false;
  e.modes.suppressed = false;
  e.autoSaveCount = 0;
}

void UnmarkBlock() {
  Block& b = Ed().block;
  b = Block{};
}

// Bounds that are reversed or only partly set stay stored with marked false. On one line
// "abcdefghij" with columns 5 to 9, firstText becomes "efgh" and lastText "abcdefgh", since
// lastText counts from column 1.
void RecomputeBlock() {
  Block& b = Ed().block;
  if (b.startLine == b.endLine && b.startCol == b.endCol && b.startLine != 0) {
    UnmarkBlock();
    return;
  }
  b.marked = b.startLine > 0 && b.endLine > 0 && b.endLine >= b.startLine &&
             (b.startLine != b.endLine || b.startCol < b.endCol);
  b.firstText.clear();
  b.lastText.clear();
  if (!b.marked) return;
  std::string_view first = Store().text(b.startLine);
  size_t from = size_t(b.startCol - 1);
  // A start column may lie beyond the line's end; firstText then stays empty, and substr is not
  // called with a position past the end, which would throw.
  if (from < first.size()) {
    size_t count = b.startLine == b.endLine && b.endCol != BlockToLineEnd
                       ? size_t(b.endCol - b.startCol)
                       : std::string_view::npos;
    b.firstText = std::string(first.substr(from, count));
  }
  if (b.endCol != BlockToLineEnd) {
    std::string_view last = Store().text(b.endLine);
    b.lastText = std::string(last.substr(0, std::min(last.size(), size_t(b.endCol - 1))));
  }
}

std::string CheckEditorState() {
  const EditorState& e = Ed();
  const Cursor& c = e.cur;
  if (c.line < 1 || c.line > LineCount()) return "cursor line " + std::to_string(c.line) + " outside the document";
  if (c.col < 1 || c.col > MaxColumn) return "cursor column " + std::to_string(c.col) + " outside 1..255";
  // With firstCol 31, column 100 must be at screen column 70.
  if (c.firstCol < 1 || c.screenCol != c.col - c.firstCol + 1) return "screen column disagrees with the column";
  if (c.screenCol < 1 || c.screenCol > e.win.width()) return "screen column outside the window";
  if (c.row < 1 || c.row > e.win.height() || c.row > c.line) return "cursor row outside the view";
  const Block& b = e.block;
  if (!b.marked) return {};
  if (b.startLine < 1 || b.endLine < b.startLine || b.endLine > LineCount()) return "block lines out of order";
  if (b.startCol < 1 || b.startCol > MaxColumn || b.endCol < 1 || b.endCol > BlockToLineEnd)
    return "block column out of range";
  return {};
}

}  // namespace vx::editor
