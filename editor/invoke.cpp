// Starting and ending an edit: the command string, the window records,
// EditFile's start-up (screen environment, directory, options, window,
// screen copy, store) and shut-down, the document name rules.
#include "editor/invoke.h"

#include <cctype>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/editor.h"
#include "editor/file_io.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/text_ops.h"
#include "platform/core/console.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/picker/picker.h"
#include "platform/toolkit/picklist.h"
#include "platform/toolkit/window.h"

namespace vx {

using namespace editor;

namespace editor {

namespace {

constexpr size_t MaxTitle = 80;
constexpr int MinWindowSpanX = 20;  // x2 - x1 must exceed it
constexpr int MinWindowSpanY = 3;   // y2 - y1 must exceed it
constexpr uint8_t FullScreenBox = 1;

// Message boxes and pick lists of an edit.
constexpr int PickLeft = 5, PickTop = 5, PickRight = 19, PickBottom = 20;
constexpr int PickFrame = Frame::Single | Frame::Shadow;

// The option words in the order they are looked for.
struct OptionWord {
  const char* word;
  bool EditOptionFlags::*flag;
};
constexpr OptionWord OptionWords[] = {
    {"FULLSCREEN", &EditOptionFlags::fullScreen}, {"NOBACKUP", &EditOptionFlags::noBackup},
    {"AUTOSAVE", &EditOptionFlags::autoSave},     {"NOEDIT", &EditOptionFlags::noEdit},
    {"NOSTATUS", &EditOptionFlags::noStatus},     {"NORESIZE", &EditOptionFlags::noResize},
    {"NORESTORE", &EditOptionFlags::noRestore},   {"NOCREATE", &EditOptionFlags::noCreate},
    {"RULER", &EditOptionFlags::ruler},           {"SHOW", &EditOptionFlags::show},
    {"PLAIN", &EditOptionFlags::plain},
};

EditWindow fullScreenWindow() {
  EditWindow w;
  w.x1 = 1;
  w.y1 = 1;
  w.x2 = ScreenCols;
  w.y2 = ScreenRows;
  w.boxStyle = FullScreenBox;
  w.title.clear();
  return w;
}

std::string lastComponent(const std::string& name) {
  size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}


// Where " WORD" stands as a word of its own (a blank or the end after
// it), so that a name such as SHOWROOM.TXT or RULERS.REG stays a name.
size_t findWord(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    size_t after = at + word.size();
    if (after == text.size() || text[after] == ' ') return at;
  }
  return std::string::npos;
}

// What an edit changes of the toolkit and gives back at its end.
class EditEnvironment {
 public:
  EditEnvironment()
      : settings_(Settings()),
        colors_(Colors()),
        cursorCol_(TheConsole().cursorCol()),
        cursorRow_(TheConsole().cursorRow()),
        shape_(TheConsole().cursorShape()),
        directory_(CurrentDirectory()),
        maxLines_(Ed().maxLines),
        pickArea_(CurrentPickListArea()) {
    Settings().messageRow = ScreenRows / 2;
    SetPickListArea(PickLeft, PickTop, PickRight, PickBottom, PickFrame);
  }
  ~EditEnvironment() {
    EditorState& e = Ed();
    if (!e.memoMode) EndEdit();
    e.maxLines = maxLines_;
    SetColors(colors_.say, colors_.get, colors_.edit);
    if (HaveScreenCopy() && !e.opt.noRestore) RestoreScreenCopy();
    DropScreenCopy();
    Console& con = TheConsole();
    con.gotoXY(cursorCol_, cursorRow_);
    con.setCursorShape(shape_);
    ChangeDirectory(directory_);
    ToolkitSettings& s = Settings();
    s.messageFrame = settings_.messageFrame;
    s.messageText = settings_.messageText;
    s.messageRow = settings_.messageRow;
    s.pickText = settings_.pickText;
    s.pickBar = settings_.pickBar;
    s.pickFrame = settings_.pickFrame;
    SetPickListArea(pickArea_.left, pickArea_.top, pickArea_.right, pickArea_.bottom, pickArea_.frame,
                    pickArea_.title);
  }
  EditEnvironment(const EditEnvironment&) = delete;
  EditEnvironment& operator=(const EditEnvironment&) = delete;

 private:
  ToolkitSettings settings_;
  ColorSet colors_;
  int cursorCol_, cursorRow_;
  CursorShape shape_;
  std::string directory_;
  uint16_t maxLines_;
  PickListAreaSpec pickArea_;
};

// Message boxes and pick lists in the palette's pairs (once the palette
// of the edit's kind is in use).
void usePaletteForPopups() {
  ToolkitSettings& s = Settings();
  s.messageFrame = PairAttr(Pair::Message);
  s.messageText = PairAttr(Pair::Prompt);
  s.pickText = PairAttr(Pair::Pick);
  s.pickFrame = PairAttr(Pair::Pick);
  s.pickBar = PairAttr(Pair::PickBar);
}

void applyOptions(const EditCommandLine& cmd) {
  EditorState& e = Ed();
  e.opt = cmd.opt;
  if (e.opt.fullScreen) StoredWindow() = fullScreenWindow();
  e.win = StoredWindow();
  ApplyWindowAndModes();
  if (cmd.wrap) {
    e.modes.wrap = true;
    // WRAP=0 (or a number that is 0 as a byte) means the window's width,
    // as 0 does in the wrap width dialogue.
    e.modes.wrapWidth = cmd.wrapWidth.value_or(0) != 0 ? *cmd.wrapWidth : uint8_t(e.win.width());
  }
  if (e.opt.plain) e.opt.noEdit = e.opt.noCreate = true;
  e.autoSaveCount = 0;
}

// Puts the file (or one empty line) into the store. False when a new
// file under the default name cannot be made: the edit ends at once.
bool loadDocument() {
  EditorState& e = Ed();
  std::string name = Trimmed(e.docName);
  if (!name.empty() && FileExists(name)) {
    bool defaultName = e.docName == DefaultDocumentName;
    FullLoad(name);  // a failure is shown there; the edit goes on with what was read
    // An existing NONAME.TXT is read, but saving still asks for a name.
    if (defaultName) SetDocumentName(DefaultDocumentName);
    return true;
  }
  Store().clear();
  if (e.docName.find("NONAME.TXT") != std::string::npos) {
    if (name.empty() || e.docName.front() == ' ' || !CanCreateFile(name)) {
      EditorNotice(e.docName + " is an Invalid filename. ");
      return false;
    }
  }
  return true;
}

void runEdit(const EditCommandLine& cmd) {
  EditorState& e = Ed();
  e.cur.firstCol = 1;
  e.exitFlag = false;
  if (!e.opt.fullScreen) DrawBorder();
  ClearTextArea();
  if (e.memoMode) {
    SetDocumentName(".");
  } else {
    SetDocumentName(DocumentNameFor(cmd.fileName));
    if (!loadDocument()) return;
    SetDocumentName(e.docName);
  }
  UnmarkBlock();
  e.cur = Cursor{};
  e.modified = false;
  e.changedSinceKey = false;
  DrawEditScreen();
  if (e.opt.show) {
    e.result = EditEnd::Unchanged;
    return;
  }
  RunKeyLoop();
}

}  // namespace

EditCommandLine ParseEditCommand(std::string_view command) {
  EditCommandLine cmd;
  // The words are looked for in the upper-cased text and cut out of both,
  // so that the file name keeps the case it was written in.
  std::string text = " " + Trimmed(command);
  std::string up = UpperAscii(text);
  auto cut = [&](size_t at, size_t length) {
    text.erase(at, length);
    up.erase(at, length);
  };
  for (const OptionWord& w : OptionWords) {
    std::string word = std::string(" ") + w.word;
    size_t at = findWord(up, word);
    if (at == std::string::npos) continue;
    cmd.opt.*(w.flag) = true;
    cut(at, word.size());
  }
  size_t at = up.find(" WRAP=");
  if (at != std::string::npos) {
    size_t end = at + 6;
    unsigned value = 0;
    while (end < up.size() && std::isdigit(uint8_t(up[end]))) value = (value * 10 + unsigned(up[end++] - '0')) & 0xFF;
    if (end > at + 6) cmd.wrapWidth = uint8_t(value);
    cmd.wrap = true;
    cut(at, end - at);
  }
  at = findWord(up, " WRAP");
  if (at != std::string::npos) {
    cmd.wrap = true;
    cut(at, 5);
  }
  cmd.fileName = Trimmed(text);
  return cmd;
}

EditWindow CheckedWindow(int x1, int y1, int x2, int y2, uint8_t boxStyle, std::string_view title) {
  EditWindow w = fullScreenWindow();
  bool spanX = x1 + MinWindowSpanX < x2, spanY = y1 + MinWindowSpanY < y2;
  if (x1 > 0 && x1 <= ScreenCols && spanX) w.x1 = x1;
  if (y1 > 0 && y1 <= ScreenRows && spanY) w.y1 = y1;
  if (x2 > 0 && x2 <= ScreenCols && spanX) w.x2 = x2;
  if (y2 > 0 && y2 <= ScreenRows && spanY) w.y2 = y2;
  // One corner kept and the other refused may still leave a window too
  // small to edit in; then the whole width (or height) is used.
  if (w.x1 + MinWindowSpanX >= w.x2) w.x1 = 1, w.x2 = ScreenCols;
  if (w.y1 + MinWindowSpanY >= w.y2) w.y1 = 1, w.y2 = ScreenRows;
  w.boxStyle = boxStyle;
  w.title = std::string(title.substr(0, MaxTitle));
  return w;
}

}  // namespace editor

std::string DocumentNameFor(const std::string& fileName) {
  std::string name = fileName;
  if (name.find_first_of("?*") != std::string::npos) name = PickFile(name);
  if (name.empty()) return DefaultDocumentName;
  if (lastComponent(name).find('.') == std::string::npos) name += "." + Ed().settings.defaultExtension;
  name = AbsoluteName(name);
  return FileExists(name) ? ResolveFileName(name) : name;
}

namespace editor {

int MemoTextRows(std::string_view command) {
  EditCommandLine cmd = ParseEditCommand(command);
  EditWindow w = cmd.opt.fullScreen ? fullScreenWindow() : Ed().memoWindow;
  ComputeTextArea(w, !cmd.opt.noStatus, cmd.opt.ruler && !cmd.opt.fullScreen);
  return w.height();
}

std::string DefaultDirectoryNow() {
  std::string dir = CurrentDirectory();
  if (dir.size() > 1 && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace editor

void SetFileWindow(int x1, int y1, int x2, int y2, uint8_t boxStyle, std::string_view title) {
  Ed().fileWindow = CheckedWindow(x1, y1, x2, y2, boxStyle, title);
}

void SetMemoWindow(int x1, int y1, int x2, int y2, uint8_t boxStyle, std::string_view title) {
  Ed().memoWindow = CheckedWindow(x1, y1, x2, y2, boxStyle, title);
}

void SetMemoColor(int pair, uint8_t fg, uint8_t bg) {
  if (pair < 1 || pair > int(Ed().memoPalette.size())) return;
  Ed().memoPalette[size_t(pair - 1)] = ColorPair{fg, bg};
}

void EditFile(std::string_view command) {
  EditorState& e = Ed();
  if (!e.initialized) InitEditor();
  EditKind kind = e.memoMode ? EditKind::Memo : EditKind::File;
  e.result = EditEnd::Unchanged;
  EditCommandLine cmd = ParseEditCommand(command);
  EditEnvironment environment;
  BeginEdit(kind);
  usePaletteForPopups();
  applyOptions(cmd);
  TakeScreenCopy();
  if (kind == EditKind::File) {
    uint16_t capacity = PlanCapacity(e.maxLines);
    if (capacity == 0 || !AllocateStore(capacity)) {
      EditorNotice("Insufficient memory to initialize editor.");
      return;
    }
    e.maxLines = capacity;
  }
  e.modified = false;
  runEdit(cmd);
}

}  // namespace vx
