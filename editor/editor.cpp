#include "editor/editor.h"

#include <algorithm>
#include <cctype>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/keymap.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "platform/core/console.h"
#include "platform/core/memory.h"

namespace vx {

using namespace editor;

namespace editor {

namespace {
constexpr uint16_t MinimumCapacity = 25;
constexpr size_t MaxTitle = 80;
}  // namespace

void BeginEdit(EditKind kind) {
  EditorState& e = Ed();
  e.memoMode = kind == EditKind::Memo;
  e.palette = e.memoMode ? e.memoPalette : e.filePalette;
  e.win = e.memoMode ? e.memoWindow : e.fileWindow;
  e.opt = EditOptionFlags{};
  e.modes.insert = true;
  e.modes.status = true;
  e.modes.ruler = false;
  StartEditState();
}

void ApplyWindowAndModes() {
  EditorState& e = Ed();
  e.modes.status = !e.opt.noStatus;
  e.modes.ruler = e.opt.ruler && !e.opt.fullScreen;
  ComputeTextArea(e.win, e.modes.status, e.modes.ruler);
}

uint16_t PlanCapacity(uint16_t maxLines) {
  size_t need = size_t(maxLines) * SlotBytes + StoreReserve;
  size_t avail = MemAvail();
  size_t capacity = maxLines;
  if (avail < need) capacity = avail > StoreReserve ? (avail - StoreReserve) / SlotBytes : 0;
  if (capacity < MinimumCapacity && maxLines >= MinimumCapacity) return 0;
  return uint16_t(std::max<size_t>(capacity, 1));
}

bool AllocateStore(uint16_t capacity) { return Store().allocate(capacity); }

std::string DisplayNameOf(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  for (char& c : base) c = char(std::toupper(uint8_t(c)));
  base.resize(DisplayNameWidth, ' ');
  return base;
}

void SetDocumentName(const std::string& name) {
  Ed().docName = name;
  Ed().displayName = DisplayNameOf(name);
}

void DrawEditScreen() {
  if (!Ed().opt.fullScreen) DrawBorder();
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
    if (e.changedSinceKey && ++e.autoSaveCount >= AutoSaveEvery) {
      if (!SaveDocument()) EditorNotice("Error writing current file.");
      e.autoSaveCount = 0;
    }
    e.changedSinceKey = false;
  }
}

void EndEdit() { Store().release(); }

}  // namespace editor

void InitEditor() {
  EditorState& e = Ed();
  FillKeyTables();
  ChooseDefaultPalettes(HaveConsole() ? TheConsole().colour() : true);
  e.maxLines = DefaultMaxLines;
  e.modes = Modes{};
  e.docName = e.displayName = DefaultDocumentName;
  e.lastGoToLine.clear();
  UnmarkBlock();
  e.cur = Cursor{};
  e.initialized = true;
}

EditOutcome EditLines(const std::vector<std::string>& lines, const EditorWindowSpec& window,
                      const EditLinesOptions& options) {
  EditorState& e = Ed();
  if (!e.initialized) InitEditor();
  EditKind kind = options.memo ? EditKind::Memo : EditKind::File;
  EditWindow& stored = options.memo ? e.memoWindow : e.fileWindow;
  stored.x1 = window.x1;
  stored.y1 = window.y1;
  stored.x2 = window.x2;
  stored.y2 = window.y2;
  stored.boxStyle = window.boxStyle;
  stored.title = window.title.substr(0, MaxTitle);
  BeginEdit(kind);
  e.opt.noEdit = options.noEdit;
  e.opt.noStatus = options.noStatus;
  e.opt.ruler = options.ruler;
  e.opt.autoSave = options.autoSave;
  e.opt.noResize = options.noResize;
  ApplyWindowAndModes();
  if (options.wrap) {
    e.modes.wrap = true;
    e.modes.wrapWidth = uint8_t(options.wrapWidth != 0 ? options.wrapWidth : e.win.width());
  }

  uint16_t capacity = PlanCapacity(e.maxLines);
  if (capacity == 0 || !AllocateStore(capacity)) {
    EditorNotice("Insufficient memory to initialize editor.");
    return {EditEnd::Unchanged, lines};
  }
  struct ReleaseAtEnd {
    ~ReleaseAtEnd() { EndEdit(); }
  } releaseAtEnd;

  for (size_t i = 0; i < lines.size(); ++i) {
    int n = int(i) + 1;
    if (n > 1 && !Store().openLine(n)) break;
    if (!Store().store(n, lines[i])) break;
  }
  SetDocumentName(options.memo ? std::string(".") : options.name.empty() ? std::string(DefaultDocumentName) : options.name);
  DrawEditScreen();
  RunKeyLoop();
  return {e.result, Store().lines()};
}

int16_t EditResult() { return Ed().result; }

bool WordWrapOn() { return Ed().modes.wrap; }
uint8_t WordWrapWidth() { return Ed().modes.wrapWidth; }
void SetWordWrap(bool on, uint8_t width) {
  Ed().modes.wrap = on;
  Ed().modes.wrapWidth = width;
}

}  // namespace vx
