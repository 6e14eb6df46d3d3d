// One edit from start to end, for the entry operations (EditFile, the
// memo editing behind EditMemo, and the test entry EditLines):
//
//   BeginEdit(kind)          palette and window of the kind into use,
//                            per-edit state reset
//   ApplyWindowAndModes()    text area from the window and the modes
//   PlanCapacity()/AllocateStore()
//   ... fill the store, set the document name (SetDocumentName) ...
//   DrawEditScreen()         border, cleared text area, status, text
//   RunKeyLoop()             until an exit command sets the exit flag
//   EndEdit()                releases the store
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/state.h"
#include "platform/core/console.h"

namespace vx::editor {

enum class EditKind { File, Memo };

void BeginEdit(EditKind kind);
void ApplyWindowAndModes();
// The capacity for this edit: MaxLines, lowered when free memory is
// short (free - 10000) / 4. Zero when fewer than 25 lines remain while
// MaxLines was 25 or more ("Insufficient memory to initialize editor.").
uint16_t PlanCapacity(uint16_t maxLines);
bool AllocateStore(uint16_t capacity);
// Puts the lines into the allocated store as the document (one empty
// line for none); stops where the store refuses a line.
void LoadLines(const std::vector<std::string>& lines);
// Sets the document name and the 12-character display name derived
// from it (the name and extension, upper-cased, padded with blanks).
void SetDocumentName(const std::string& name);
std::string DisplayNameOf(const std::string& name);
void DrawEditScreen();
void RunKeyLoop();
void EndEdit();

// The stored window record of the edit's kind (file or memo window):
// what SetFileWindow / SetMemoWindow set and resizing writes back.
EditWindow& StoredWindow();

// The copy of the whole screen taken when an edit starts: put back at
// the end (unless NORESTORE) and the source of the cells that moving or
// shrinking the window uncovers. Taking it needs more free memory than
// the copy's size; without it window resizing is not available.
bool TakeScreenCopy();
bool HaveScreenCopy();
Cell SavedCell(int col, int row);
void RestoreScreenCopy();
void DropScreenCopy();

// Keystrokes that changed the document before an automatic save.
constexpr int AutoSaveEvery = 500;

// Reformats from the current line with wrap width W (cmd_reformat.cpp).
void Reformat(int width);

}  // namespace vx::editor
