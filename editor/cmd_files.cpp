// Files, printing, settings dialogues and help. Not built yet: the
// commands beep, and saving a changed file document fails (so the exits
// report "Error writing current file." instead of claiming success).
#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/state.h"

namespace vx::editor {

bool SaveDocument() {
  const EditorState& e = Ed();
  if (e.memoMode || !e.modified) return true;
  return false;
}

void SaveCommand() {
  if (!SaveDocument()) EditorNotice("Error writing current file.");
}

void SaveUnderNewName() { BeepNoCommand(); }
void LoadFile() { BeepNoCommand(); }
void ReadBlock() { BeepNoCommand(); }
void WriteBlock() { BeepNoCommand(); }
void PrintBlockOrDocument() { BeepNoCommand(); }
void PrintDocument() { BeepNoCommand(); }
void PrinterSettings() { BeepNoCommand(); }
void DefaultDirectoryDialog() { BeepNoCommand(); }
void DefaultExtensionDialog() { BeepNoCommand(); }
void HelpFileNameDialog() { BeepNoCommand(); }
void Help() { BeepNoCommand(); }

}  // namespace vx::editor
