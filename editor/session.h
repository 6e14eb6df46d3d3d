// One edit from start to end, for the entry operations (EditLines now;
// EditFile and the memo editing later):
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

namespace vx::editor {

enum class EditKind { File, Memo };

void BeginEdit(EditKind kind);
void ApplyWindowAndModes();
// The capacity for this edit: MaxLines, lowered when free memory is
// short (free - 10000) / 4. Zero when fewer than 25 lines remain while
// MaxLines was 25 or more ("Insufficient memory to initialize editor.").
uint16_t PlanCapacity(uint16_t maxLines);
bool AllocateStore(uint16_t capacity);
// Sets the document name and the 12-character display name derived
// from it (the name and extension, upper-cased, padded with blanks).
void SetDocumentName(const std::string& name);
std::string DisplayNameOf(const std::string& name);
void DrawEditScreen();
void RunKeyLoop();
void EndEdit();

// Keystrokes that changed the document before an automatic save.
constexpr int AutoSaveEvery = 500;

}  // namespace vx::editor
