/*
 * Sets the editor's starting state and runs one edit of a list of lines. The state lives in the
 * shared records behind Ed() and Store(), so one edit runs at a time. EditLines fills the window
 * record and options first, then allocates the store, loads the text and hands control to the key
 * loop. The result and text are copied out before the edit is closed.
 */
#include "editor/editor.h"

#include "editor/dialogs.h"
#include "editor/invoke.h"
#include "editor/keymap.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "platform/core/console.h"

namespace vx {

using namespace editor;

namespace {

constexpr size_t MaxTitle = 80;

// The editor's side of memo editing, lent to the toolkit.
// A memo the store cannot hold whole (memory short for its lines) is
// not edited: storing it afterwards would cut it.
bool openMemoStore(uint16_t capacity, const std::vector<std::string>& lines) {
  if (!AllocateStore(capacity)) return false;
  LoadLines(lines);
  // An empty list is accepted without the comparison, so it does not matter what the store answers
  // for no text.
  if (lines.empty() || Store().lines() == lines) return true;
  Store().release();
  return false;
}
// The entries are matched to the fields of EditorMemoSide by position. Each lambda reads Ed() or
// Store() when called, so the toolkit sees current values.
const EditorMemoSide MemoSide{
    [] { return Ed().maxLines; },
    openMemoStore,
    [] { return Store().lines(); },
    [] { Store().release(); },
    [](bool on) { Ed().memoMode = on; },
    [] { return Ed().result; },
    [] { return Ed().modes.wrap; },
    MemoTextRows,
};

}  // namespace

void InitEditor() {
  EditorState& e = Ed();
  FillKeyTables();
  // Without a console the colour palettes are chosen.
  ChooseDefaultPalettes(HaveConsole() ? TheConsole().colour() : true);
  e.maxLines = DefaultMaxLines;
  e.modes = Modes{};
  e.docName = e.displayName = DefaultDocumentName;
  e.lastGoToLine.clear();
  e.settings = EditorSettings{};
  e.settings.defaultDirectory = DefaultDirectoryNow();
  e.memoMode = false;
  UnmarkBlock();
  e.cur = Cursor{};
  e.initialized = true;
  ConnectEditor(EditFile, MemoSide);
}

EditOutcome EditLines(const std::vector<std::string>& lines, const EditorWindowSpec& window,
                      const EditLinesOptions& options) {
  EditorState& e = Ed();
  // Must come before the window and modes are set, since InitEditor resets the modes.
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
    // Read after ApplyWindowAndModes, so a width of 0 takes the text width of this edit's window.
    // The width is kept in one byte.
    e.modes.wrapWidth = uint8_t(options.wrapWidth != 0 ? options.wrapWidth : e.win.width());
  }

  uint16_t capacity = PlanCapacity(e.maxLines);
  if (capacity == 0 || !AllocateStore(capacity)) {
    EditorNotice("Insufficient memory to initialize editor.");
    // The caller gets its own lines back, marked unchanged.
    return {EditEnd::Unchanged, lines};
  }
  // The return value is built before this destructor runs, so result and text are read before
  // EndEdit.
  struct ReleaseAtEnd {
    ~ReleaseAtEnd() {
      EndEdit();
      DropScreenCopy();
      Ed().memoMode = false;
    }
  } releaseAtEnd;
  TakeScreenCopy();
  LoadLines(lines);
  SetDocumentName(options.memo ? std::string(".") : options.name.empty() ? std::string(DefaultDocumentName) : options.name);
  DrawEditScreen();
  RunKeyLoop();
  return {e.result, Store().lines()};
}

int16_t EditResult() { return Ed().result; }

bool WordWrapOn() { return Ed().modes.wrap; }
uint8_t WordWrapWidth() { return Ed().modes.wrapWidth; }
// A width of 0 is stored as it is, unlike in EditLines, which replaces it.
void SetWordWrap(bool on, uint8_t width) {
  Ed().modes.wrap = on;
  Ed().modes.wrapWidth = width;
}

}  // namespace vx
