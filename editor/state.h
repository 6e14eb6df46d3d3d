// The editor's state. There is one edit at a time, so the document, the
// cursor, the window in use and the modes live in one process-wide
// record, Ed(), which every module reads and changes. Settings that
// last for the whole run (stored windows, palettes, word wrap, wrap
// width) live in it too; what lasts for one edit is reset by
// StartEditState().
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "editor/editor.h"
#include "editor/line_store.h"

namespace vx::editor {

// Character 174 at the end of a line marks, in word-wrap mode, a soft
// line end: the text continues in the next line. It only arrives with
// loaded text.
constexpr uint8_t SoftBreakMark = 174;
constexpr int MaxColumn = 255;
constexpr int BlockToLineEnd = 255;  // end column: through the line break
constexpr char DefaultDocumentName[] = "NONAME.TXT  ";
constexpr size_t DisplayNameWidth = 12;

// The window an edit runs in and its text area (computed from it).
struct EditWindow {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
  int textLeft = 2, textTop = 3, textRight = 79, textBottom = 24;
  uint8_t boxStyle = 1;  // low bits: border kind (0 none); 64 explode; 128 shadow
  std::string title;
  int width() const { return textRight - textLeft + 1; }
  int height() const { return textBottom - textTop + 1; }
  bool bordered() const { return (boxStyle & 63) != 0; }
};

// Ten colour pairs; Pair names their use.
struct ColorPair {
  uint8_t fg = 7, bg = 0;
};
using EditPalette = std::array<ColorPair, 10>;
enum class Pair : int {
  Text = 1,
  Block = 2,
  Border = 3,
  Status = 4,  // status line and ruler
  Message = 5,
  Prompt = 6,  // message text and the one-line prompts
  Pick = 7,
  PickBar = 8,
  Help = 9,
  HelpText = 10,
};

// The marked region. Lines and columns are 0 when unset; the end column
// is the first column after the block, BlockToLineEnd for a block that
// ends with its end line's line break.
struct Block {
  int startLine = 0, startCol = 0;
  int endLine = 0, endCol = 0;
  bool marked = false;
  std::string firstText;  // the block's text on its start line
  std::string lastText;   // its text on the end line before the end column
  bool partialEnd = true;
};

struct Cursor {
  int line = 1;       // 1..LineCount
  int col = 1;        // 1..255, may lie beyond the end of the line
  int row = 1;        // 1..height
  int screenCol = 1;  // 1..width
  int firstCol = 1;   // first text column shown
};

struct Modes {
  bool insert = true;
  bool wrap = false;
  uint8_t wrapWidth = 80;
  bool ruler = false;
  bool status = true;
  bool literalNext = false;
  bool suppressed = false;  // drawing does nothing while a compound command runs
};

// Option words of one edit.
struct EditOptionFlags {
  bool fullScreen = false, noBackup = false, autoSave = false, noEdit = false, noStatus = false,
       noResize = false, noRestore = false, noCreate = false, ruler = false, show = false,
       plain = false;
};

enum class ResizeMode : int { None = 0, Grow = 1, Shrink = 2, Move = 3 };

// Settings that last for the whole run; InitEditor sets the defaults.
struct EditorSettings {
  std::string defaultDirectory;  // ends with the separator ("/") unless it is the root
  std::string defaultExtension = "TXT";
  std::string helpFileName = "EDITOR.HLP";
  std::string findText, replaceText, findOptions;
  int lastSearch = 0;  // the kind of the last search, for repeat: 0 none, 1 find, 2 replace
  std::string printerPort = "1";
  int topMargin = 6, leftMargin = 10, linesPerPage = 54;
  std::string blockFileName;
};

struct EditorState {
  LineStore store;
  uint16_t maxLines = DefaultMaxLines;  // MaxLines, shared with the memo operations
  bool initialized = false;
  Cursor cur;
  Modes modes;
  Block block;
  EditOptionFlags opt;
  EditorSettings settings;

  // Document identity and change state.
  std::string docName = DefaultDocumentName;
  std::string displayName = DefaultDocumentName;
  bool modified = false;
  bool changedSinceKey = false;
  int16_t result = EditEnd::Unchanged;  // EditResult
  bool exitFlag = false;
  bool memoMode = false;

  // The window in use and the two stored ones.
  EditWindow win;
  EditWindow fileWindow, memoWindow;
  EditPalette palette, filePalette, memoPalette;
  bool colourDisplay = true;

  ResizeMode resizeMode = ResizeMode::None;
  bool screenSaved = false;  // window resizing needs the copy of the screen
  uint8_t lastKey = 0;       // scan code of the last extended key
  int autoSaveCount = 0;
  std::string lastGoToLine;
};

EditorState& Ed();

// Shorthands for the document.
inline LineStore& Store() { return Ed().store; }
inline int LineCount() { return Ed().store.lineCount(); }
inline std::string CurrentText() { return std::string(Ed().store.text(Ed().cur.line)); }
inline int CurrentLength() { return Ed().store.length(Ed().cur.line); }

// Sets the modified flag and the changed-since-last-key flag.
void MarkModified();
// Exit status 2 whenever deletions leave a single empty line.
void NoteIfEmptied();

// Palettes chosen by the kind of display; both window records to the
// whole screen.
void ChooseDefaultPalettes(bool colour);
// Per-edit state: cursor home, block unmarked, flags cleared, status 1.
void StartEditState();

// Block helpers shared by every command that moves text.
void UnmarkBlock();
// Rebuilds marked, first-line and last-line text from the four bounds.
void RecomputeBlock();

// What is wrong with the cursor and the block ("" when nothing): the
// cursor on a line of the document and a column of 1..255, its screen
// column and row inside the window and in step with the first column
// shown and the line; a marked block's bounds in order and inside the
// document. Builds with VX_STATE_CHECKS run it after every key and stop
// the program at the first finding.
std::string CheckEditorState();

}  // namespace vx::editor
