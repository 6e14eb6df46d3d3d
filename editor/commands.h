// Every editor command: its code (EditCommand), and the operation that
// runs it. The command groups live in one file each:
//   cmd_cursor.cpp   cursor movement, go to line
//   cmd_typing.cpp   typing, literal next, new line, auto-indent, tab
//   cmd_delete.cpp   delete at cursor, delete left/word/line, insert
//                    line, delete all text
//   cmd_modes.cpp    insert and word-wrap toggles
//   cmd_exit.cpp     save-and-exit, quit
//   cmd_block.cpp    marking, copy, move, delete block
//   cmd_find.cpp     find, replace, repeat
//   cmd_files.cpp    save, load, block files, default extension, help
//                    (loading and saving themselves in file_io.cpp,
//                    printing in print.cpp, the directory, help-file
//                    and printer dialogues in settings_dialogs.cpp)
//   cmd_reformat.cpp reformat, wrap width dialogue
//   resize.cpp       window moving and resizing
// The key map (keymap.cpp) binds keys to codes and says when a command
// is not run; the dispatcher checks that once for every command.
//
// Adding or building a command:
//   1. its code in EditCommand (the codes of every key are there already);
//   2. the operation declared here and defined in its group's file: a
//      parameterless function on Ed() (state.h) that redraws what it
//      changed (RedrawCurrentLine, Redraw, DrawStatusLine; a compound
//      command sets Ed().modes.suppressed and redraws once at its end);
//   3. one row of KeyMap in keymap.cpp: code, name, the function, its
//      NotRunWhen flags and up to three keys. Refusals are never tested
//      inside the command itself.
// Text changes call MarkModified(); deletions that may leave one empty
// line call NoteIfEmptied(); block bounds follow the text (see
// ShiftBlockRight, RemoveLine) and RecomputeBlock() runs after them.
#pragma once

#include <cstdint>

namespace vx::editor {

// Command codes 1..62; 0 is no command. 13, 31, 32, 33, 39, 47 and 57 are
// not used; SaveUnderNewName has no key.
enum EditCommand : uint8_t {
  NoCommand = 0,
  CmdDeleteLeft = 1,
  CmdUnmarkBlock = 2,
  CmdReadBlock = 3,
  CmdWriteBlock = 4,
  CmdCopyBlock = 5,
  CmdMoveBlock = 6,
  CmdDeleteBlock = 7,
  CmdPrintBlockOrDocument = 8,
  CmdSave = 9,
  CmdSaveAndExit = 10,
  CmdQuit = 11,
  CmdRepeatFind = 12,
  CmdFind = 14,
  CmdReplace = 15,
  CmdGoToBlockStart = 16,
  CmdGoToBlockEnd = 17,
  CmdDeleteWord = 18,
  CmdDeleteLine = 19,
  CmdTab = 20,
  CmdNewLine = 21,
  CmdInsertLine = 22,
  CmdEscape = 23,
  CmdBackTab = 24,
  CmdHelp = 25,
  CmdHelpFileName = 26,
  CmdSaveUnderNewName = 27,
  CmdDefaultDirectory = 28,
  CmdLoadFile = 29,
  CmdDefaultExtension = 30,
  CmdPrintDocument = 34,
  CmdPrinterSettings = 35,
  CmdGoToLine = 36,
  CmdWindowResize = 37,
  CmdDeleteAllText = 38,
  CmdLineStart = 40,
  CmdPageDown = 41,
  CmdCursorLeft = 42,
  CmdCursorRight = 43,
  CmdCursorDown = 44,
  CmdCursorUp = 45,
  CmdPageUp = 46,
  CmdToggleInsert = 48,
  CmdDeleteAtCursor = 49,
  CmdWordLeft = 50,
  CmdWordRight = 51,
  CmdEndOfDocument = 52,
  CmdTopOfDocument = 53,
  CmdMarkBlockStart = 54,
  CmdMarkBlockEnd = 55,
  CmdLineEnd = 56,
  CmdSaveAndExitSecond = 58,
  CmdLiteralNext = 59,
  CmdWrapWidth = 60,
  CmdReformat = 61,
  CmdToggleWrap = 62,
  Unassigned = 255,
};
constexpr int MaxEditCommand = 62;

// --- cursor ----------------------------------------------------------
void CursorLeft();
void CursorRight();
void CursorUp();
void CursorDown();
void LineStart();
void LineEnd();
void PageUp();
void PageDown();
void EndOfDocument();  // Ctrl-PgDn: the last screenful
void TopOfDocument();
void WordLeft();
void WordRight();
void GoToLine();
// Page down's last step: the last line current, shown as far down as it goes.
void GoToLastLine();

// --- typing and lines ------------------------------------------------
void TypeChar(uint8_t ch);
void LiteralNext();
void NewLine();
// Indents a line just opened by NewLine like the line above it.
void AutoIndent();
void Tab();
void BackTab();

// --- deleting ----------------------------------------------------------
void DeleteAtCursor();
// Removes line n (not the only line) and moves the block bounds with
// the text: later lines move up.
void RemoveLine(int n);
void DeleteLeft();
void DeleteWord();
void DeleteLine();
void InsertLine();
void DeleteAllText();     // asks first
void ClearDocument();     // the same without asking (used by loading)

// --- modes -------------------------------------------------------------
void ToggleInsert();
void ToggleWrap();

// --- exits -------------------------------------------------------------
void SaveAndExit();
void SaveAndExitSecond();
void Quit();

// --- blocks ----------------------------------------------------------
void MarkBlockStart();
void MarkBlockEnd();
void UnmarkBlockCommand();
void CopyBlock();
void MoveBlock();
void DeleteBlock();
void GoToBlockStart();
void GoToBlockEnd();

// --- find and replace ------------------------------------------------
void FindText();
void ReplaceText();
void RepeatFind();

// --- files, printing, settings, help ---------------------------------
// Saves the document under its name; true on success. Memo editing and
// an unchanged document succeed without writing.
bool SaveDocument();
void SaveCommand();
void SaveUnderNewName();
void LoadFile();
void ReadBlock();
void WriteBlock();
void PrintBlockOrDocument();
void PrintDocument();
void PrinterSettings();
void DefaultDirectoryDialog();
void DefaultExtensionDialog();
void HelpFileNameDialog();
void Help();

// --- reformatting and the window -------------------------------------
void ReformatParagraph();
void WrapWidthDialog();
void WindowResize();
// Whether window moving and resizing can run in this edit.
bool WindowResizeAvailable();

}  // namespace vx::editor
