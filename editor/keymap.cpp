/*
 * The readable key map is turned into two lookup tables and a list of commands indexed by code,
 * and each keystroke is then led through them to a function. ReadEditKey classifies the key.
 * HandleKey either types the character or gets a code from CommandForKey and passes it to
 * RunCommand, which tests the current editor state before calling the function. FillKeyTables has
 * to run before the first key is handled: until then the tables hold zeros, so a control key waits
 * for a second key and no code has a function to run.
 */
#include "editor/keymap.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "editor/dialogs.h"
#include "editor/state.h"
#include "platform/core/console.h"

namespace vx::editor {

uint8_t ControlKeyTable[ControlKeys][ControlColumns];
uint8_t ExtendedKeyTable[ExtendedKeys];

namespace {

// A key of the map: a control key alone, a control key followed by a
// second key, or an extended key by scan code.
struct KeyRef {
  // None is the default, so the unused slots of a row's three keys are skipped when the row is
  // bound.
  enum Kind : uint8_t { None, Control, Prefixed, Extended } kind = None;
  uint8_t first = 0, second = 0;
};
// The letter must be upper case: 'S' is 83, less 64 gives control code 19, while 's' would give
// 51, beyond the 27 rows of the table.
constexpr KeyRef Ctrl(char letter) { return {KeyRef::Control, uint8_t(letter - '@'), 0}; }
constexpr KeyRef CtrlThen(char prefix, char second) {
  return {KeyRef::Prefixed, uint8_t(prefix - '@'), uint8_t(second - '@')};
}
constexpr KeyRef Ext(uint8_t scan) { return {KeyRef::Extended, scan, 0}; }
constexpr KeyRef EscKey{KeyRef::Control, Ch::Esc, 0};
constexpr uint8_t ShiftF(int n) { return uint8_t(Scan::ShiftF1 + n - 1); }
constexpr uint8_t AltH = 35, AltQ = 16, AltX = 45;

constexpr uint16_t NoEdit = RefusedNoEdit, Overwrite = RefusedOverwrite, NoBlock = RefusedNoBlock,
                   WrapOff = RefusedWrapOff, Memo = RefusedMemo, NoResize = RefusedNoResize,
                   BeyondEnd = RefusedBeyondEndNoWrap;

// A row without keys is still a command: the resize row is reached through ScrollLockOn in
// CommandForKey, not through a table cell.
struct MapRow {
  uint8_t code;
  const char* name;
  void (*run)();
  uint16_t notRunWhen;
  KeyRef keys[3];
};

void saveCommand() { SaveCommand(); }

// The whole key map: code, command, when it is not run, its keys.
// Control keys that appear only as prefixes (Ctrl-K, Ctrl-Q, Ctrl-O) and
// the empty rows (Ctrl-J, Ctrl-U, Ctrl-Z) wait for a second key.
const MapRow KeyMap[] = {
    {CmdCursorLeft, "cursor left", CursorLeft, 0, {Ext(Scan::Left), Ctrl('S')}},
    {CmdCursorRight, "cursor right", CursorRight, 0, {Ext(Scan::Right), Ctrl('D')}},
    {CmdCursorUp, "cursor up", CursorUp, 0, {Ext(Scan::Up), Ctrl('E')}},
    {CmdCursorDown, "cursor down", CursorDown, 0, {Ext(Scan::Down), Ctrl('X')}},
    {CmdPageUp, "page up", PageUp, 0, {Ext(Scan::PgUp), Ctrl('R')}},
    {CmdPageDown, "page down", PageDown, 0, {Ext(Scan::PgDn), Ctrl('C')}},
    {CmdLineStart, "start of line", LineStart, 0, {Ext(Scan::Home)}},
    {CmdLineEnd, "end of line", LineEnd, 0, {Ext(Scan::End)}},
    {CmdWordLeft, "word left", WordLeft, 0, {Ext(Scan::CtrlLeft), Ctrl('A')}},
    {CmdWordRight, "word right", WordRight, 0, {Ext(Scan::CtrlRight), Ctrl('F')}},
    {CmdTopOfDocument, "top of document", TopOfDocument, 0, {Ext(Scan::CtrlPgUp), CtrlThen('Q', 'R')}},
    {CmdEndOfDocument, "end of document", EndOfDocument, 0, {Ext(Scan::CtrlPgDn), CtrlThen('Q', 'C')}},
    {CmdGoToLine, "go to line", GoToLine, 0, {CtrlThen('O', 'N')}},
    {CmdToggleInsert, "toggle insert", ToggleInsert, NoEdit, {Ext(Scan::Ins), Ctrl('V')}},
    {CmdDeleteAtCursor, "delete at cursor", DeleteAtCursor, NoEdit | BeyondEnd, {Ext(Scan::Del), Ctrl('G')}},
    {CmdDeleteLeft, "delete left", DeleteLeft, NoEdit, {Ctrl('H')}},
    {CmdDeleteWord, "delete word", DeleteWord, NoEdit, {Ctrl('T')}},
    {CmdDeleteLine, "delete line", DeleteLine, NoEdit, {Ctrl('Y')}},
    {CmdNewLine, "new line", NewLine, NoEdit, {Ctrl('M')}},
    {CmdInsertLine, "insert line", InsertLine, NoEdit, {Ctrl('N')}},
    {CmdTab, "tab", Tab, NoEdit, {Ctrl('I')}},
    {CmdBackTab, "back tab", BackTab, 0, {Ext(Scan::ShiftTab)}},
    {CmdLiteralNext, "literal next", LiteralNext, 0, {Ctrl('P')}},
    {CmdReformat, "reformat paragraph", ReformatParagraph, WrapOff, {Ctrl('B')}},
    {CmdToggleWrap, "toggle word wrap", ToggleWrap, 0, {CtrlThen('O', 'W')}},
    {CmdWrapWidth, "word wrap width", WrapWidthDialog, 0, {CtrlThen('O', 'R')}},
    {CmdMarkBlockStart, "mark block start", MarkBlockStart, 0, {Ext(Scan::F7), CtrlThen('K', 'B')}},
    {CmdMarkBlockEnd, "mark block end", MarkBlockEnd, 0, {Ext(Scan::F8), CtrlThen('K', 'K')}},
    {CmdUnmarkBlock, "unmark block", UnmarkBlockCommand, NoEdit | Overwrite, {Ext(ShiftF(8)), CtrlThen('K', 'H')}},
    {CmdCopyBlock, "copy block", CopyBlock, NoBlock | NoEdit | Overwrite, {CtrlThen('K', 'C')}},
    {CmdMoveBlock, "move block", MoveBlock, NoBlock | NoEdit | Overwrite, {CtrlThen('K', 'V')}},
    {CmdDeleteBlock, "delete block", DeleteBlock, NoEdit | NoBlock, {CtrlThen('K', 'Y')}},
    {CmdReadBlock, "read block from file", ReadBlock, NoEdit | Overwrite, {CtrlThen('K', 'R')}},
    {CmdWriteBlock, "write block to file", WriteBlock, NoEdit | NoBlock, {CtrlThen('K', 'W')}},
    {CmdGoToBlockStart, "go to block start", GoToBlockStart, NoBlock, {CtrlThen('Q', 'B')}},
    {CmdGoToBlockEnd, "go to block end", GoToBlockEnd, NoBlock, {CtrlThen('Q', 'K')}},
    {CmdFind, "find", FindText, 0, {Ext(Scan::F9), CtrlThen('Q', 'F')}},
    {CmdReplace, "find and replace", ReplaceText, NoEdit, {Ext(ShiftF(9)), CtrlThen('Q', 'A')}},
    {CmdRepeatFind, "repeat last find or replace", RepeatFind, NoEdit, {Ctrl('L')}},
    {CmdSave, "save", saveCommand, Memo, {Ext(Scan::F2), CtrlThen('K', 'S')}},
    {CmdLoadFile, "load file", LoadFile, Memo, {Ext(Scan::F3)}},
    {CmdPrintBlockOrDocument, "print block or document", PrintBlockOrDocument, 0, {CtrlThen('K', 'P')}},
    {CmdPrintDocument, "print document", PrintDocument, 0, {Ext(Scan::F6)}},
    {CmdPrinterSettings, "printer settings", PrinterSettings, 0, {Ext(ShiftF(6))}},
    {CmdDefaultDirectory, "default directory", DefaultDirectoryDialog, 0, {Ext(ShiftF(2))}},
    {CmdDefaultExtension, "default extension", DefaultExtensionDialog, 0, {Ext(ShiftF(3))}},
    {CmdHelp, "help", Help, 0, {Ext(Scan::F1), Ext(AltH)}},
    {CmdHelpFileName, "help file name", HelpFileNameDialog, 0, {Ext(ShiftF(1))}},
    {CmdDeleteAllText, "delete all text", DeleteAllText, NoEdit, {Ext(ShiftF(10))}},
    {CmdSaveAndExit, "save and exit", SaveAndExit, 0, {Ext(AltX), CtrlThen('K', 'D'), Ctrl('W')}},
    {CmdSaveAndExitSecond, "save and exit, second form", SaveAndExitSecond, 0, {Ext(Scan::CtrlEnd)}},
    {CmdQuit, "quit", Quit, 0, {Ext(AltQ), CtrlThen('K', 'Q')}},
    {CmdEscape, "quit (Esc)", Quit, 0, {EscKey}},
    {CmdWindowResize, "move or resize the window", WindowResize, NoResize, {}},
    {CmdSaveUnderNewName, "save under a new name", SaveUnderNewName, 0, {}},
};

// Codes that have no row keep an empty entry with a null function, which RunCommand answers with a
// beep.
CommandInfo Commands[MaxEditCommand + 1];
int bindingConflicts = 0;

// Control codes start at 1 and rows at 0, hence the minus one: Ctrl-K then B is codes 11 and 2,
// stored in row 10, column 2. When a cell is already taken the conflict is counted and the later
// binding wins.
void bind(const KeyRef& k, uint8_t code) {
  uint8_t* cell = nullptr;
  switch (k.kind) {
    case KeyRef::None: return;
    case KeyRef::Control: cell = &ControlKeyTable[k.first - 1][0]; break;
    case KeyRef::Prefixed: cell = &ControlKeyTable[k.first - 1][k.second]; break;
    case KeyRef::Extended: cell = &ExtendedKeyTable[k.first]; break;
  }
  if (*cell != 0) ++bindingConflicts;
  *cell = code;
}

// The second key of a prefix: its character upper-cased, letters (and
// the control codes typed with Ctrl held) giving 1..27.
uint8_t secondKeyColumn(const Key& k) {
  // An extended key has no character to match, so as a second key it selects nothing.
  int v = k.extended() ? 0 : std::toupper(k.ch);
  // 'k' becomes 'K', 75, and then 11, the same column as Ctrl-K, whose code 11 is left as it is.
  // '[' is 91 and gives 27, the column of Esc; '1' is 49, stays outside 1..27 and gives 0.
  if (v >= 65 && v <= 97) v -= 64;
  return v >= 1 && v <= ControlKeys ? uint8_t(v) : 0;
}

bool resizeCanRun() { return !CommandRefused(CommandOf(CmdWindowResize)); }

}  // namespace

// Everything is cleared first, so that a second call does not count each key as a conflict with
// its own earlier binding. Row codes index Commands directly and must not exceed MaxEditCommand.
void FillKeyTables() {
  for (auto& row : ControlKeyTable)
    for (auto& cell : row) cell = 0;
  for (auto& cell : ExtendedKeyTable) cell = 0;
  for (auto& c : Commands) c = CommandInfo{};
  bindingConflicts = 0;
  for (const MapRow& row : KeyMap) {
    Commands[row.code] = CommandInfo{row.code, row.name, row.run, row.notRunWhen};
    for (const KeyRef& k : row.keys) bind(k, row.code);
  }
}

int KeyBindingConflicts() { return bindingConflicts; }

// The result refers to the shared entry itself, so a later FillKeyTables changes what the caller
// holds.
const CommandInfo& CommandOf(uint8_t code) {
  static const CommandInfo none{};
  return code <= MaxEditCommand ? Commands[code] : none;
}

// One condition that holds is enough to refuse, and a mask of 0 is never refused. Copy block, for
// example, needs a marked block, insert mode and editing allowed, all three at once.
bool CommandRefused(const CommandInfo& info) {
  const EditorState& e = Ed();
  uint16_t w = info.notRunWhen;
  if ((w & RefusedNoEdit) && e.opt.noEdit) return true;
  if ((w & RefusedOverwrite) && !e.modes.insert) return true;
  if ((w & RefusedNoBlock) && !e.block.marked) return true;
  if ((w & RefusedWrapOff) && !e.modes.wrap) return true;
  if ((w & RefusedMemo) && e.memoMode) return true;
  if ((w & RefusedNoResize) && (e.opt.noResize || !WindowResizeAvailable())) return true;
  if ((w & RefusedBeyondEndNoWrap) && !e.modes.wrap && e.cur.col > CurrentLength()) return true;
  return false;
}

EditKey ReadEditKey() {
  Console& con = TheConsole();
  // Scroll Lock left on while resizing cannot run must not stop the
  // keyboard: keys are read as usual then.
  if (con.scrollLock() && resizeCanRun()) return {EditKey::ScrollLockOn, 0};
  Key k = con.readKey();
  if (k.extended()) {
    // F12 is never looked up as a command. If Scroll Lock is now off the key is ignored; if it is
    // on but resizing is refused, RunCommand drops it without a beep.
    if (k.scan == Scan::F12) return con.scrollLock() ? EditKey{EditKey::ScrollLockOn, 0} : EditKey{};
    // Control and typed keys leave lastKey as it was.
    Ed().lastKey = k.scan;
    return {EditKey::Extended, k.scan};
  }
  // Backspace, Tab and Enter arrive here as codes 8, 9 and 13, so they share the bindings of
  // Ctrl-H, Ctrl-I and Ctrl-M.
  if (k.ch >= 1 && k.ch <= ControlKeys) return {EditKey::Control, k.ch};
  return {EditKey::Typed, k.ch};
}

// A Control key must carry a code of 1..27, as ReadEditKey ensures, because the code less one is
// used as a row number unchecked.
uint8_t CommandForKey(const EditKey& k) {
  switch (k.kind) {
    case EditKey::Extended: return k.code < ExtendedKeys ? ExtendedKeyTable[k.code] : 0;
    case EditKey::ScrollLockOn: return CmdWindowResize;
    case EditKey::Control: {
      const uint8_t* row = ControlKeyTable[k.code - 1];
      // A command in column 0 wins at once, so a control key bound alone can't also serve as a
      // prefix.
      if (row[0] != 0) return row[0];
      // This waits for another keystroke, which is used up even when it selects nothing.
      uint8_t column = secondKeyColumn(TheConsole().readKey());
      return column != 0 ? row[column] : 0;
    }
    default: return 0;
  }
}

void RunCommand(uint8_t code) {
  const CommandInfo& info = CommandOf(code);
  // An unknown command beeps, while a known one that is refused does nothing and stays silent.
  if (code == NoCommand || !info.run) {
    BeepNoCommand();
    return;
  }
  if (CommandRefused(info)) return;
  info.run();
}

namespace {

void runKey(const EditKey& k) {
  switch (k.kind) {
    case EditKey::Ignored: return;
    case EditKey::Typed:
      // Under NOEDIT typed characters are dropped silently.
      if (!Ed().opt.noEdit) TypeChar(k.code);
      return;
    default: RunCommand(CommandForKey(k)); return;
  }
}

#ifdef VX_STATE_CHECKS
// A broken cursor or block is a fault of the command just run: stopping
// here names it, where going on would fail later and elsewhere.
void expectSoundState(const EditKey& k) {
  std::string finding = CheckEditorState();
  if (finding.empty()) return;
  // Kind and code are printed as numbers: Ctrl-Y shows as 0/25.
  std::fprintf(stderr, "editor state broken after key %d/%d: %s\n", int(k.kind), int(k.code), finding.c_str());
  std::abort();
}
#endif

}  // namespace

// The key's work is done in runKey so that its early returns still lead to the state check below.
void HandleKey(const EditKey& k) {
  runKey(k);
#ifdef VX_STATE_CHECKS
  expectSoundState(k);
#endif
}

}  // namespace vx::editor
