// Files, printing, settings dialogues and help: the commands. Loading
// and saving themselves are in file_io.cpp.
#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/file_io.h"
#include "editor/state.h"

namespace vx::editor {

bool SaveDocument() { return Save(SaveKind::Document); }

void SaveCommand() {
  if (!SaveDocument()) EditorNotice("Error writing current file.");
}

void SaveUnderNewName() {
  if (!Save(SaveKind::NewName)) EditorNotice("Error writing current file.");
}

void LoadFile() { BeepNoCommand(); }
void ReadBlock() { BeepNoCommand(); }
void WriteBlock() {
  if (!Save(SaveKind::Block)) EditorNotice("Error writing current file.");
}
void PrintBlockOrDocument() { BeepNoCommand(); }
void PrintDocument() { BeepNoCommand(); }
void PrinterSettings() { BeepNoCommand(); }
void DefaultDirectoryDialog() { BeepNoCommand(); }
void DefaultExtensionDialog() { BeepNoCommand(); }
void HelpFileNameDialog() { BeepNoCommand(); }
void Help() { BeepNoCommand(); }

}  // namespace vx::editor
