// File commands: save, save under a new name, load file (F3), read and
// write block, the default extension, and help. Loading and saving
// themselves are in file_io.cpp; printing in print.cpp; the directory,
// help-file and printer dialogues in settings_dialogs.cpp.
#include <cctype>
#include <string>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/file_io.h"
#include "editor/help_file.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "editor/text_ops.h"
#include "platform/core/files.h"
#include "platform/picker/picker.h"
#include "platform/toolkit/window.h"

namespace vx::editor {

namespace {

constexpr char InvalidExtensionChars[] = ".,;:><|/\\ ";
constexpr size_t MaxExtension = 3;
constexpr int PickLeft = 5, PickTop = 5, PickRight = 19, PickBottom = 20;

// After a new default extension the next "Load File:" offers the
// pattern "*." + extension; the document keeps its own name for saving.
bool& offerExtensionPattern() {
  static bool offer = false;
  return offer;
}

std::string directoryOf(const std::string& name) {
  size_t cut = name.find_last_of('/');
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

bool hasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// A name offered by a prompt: without its directory when that is the
// default directory, so that it fits the field.
std::string offeredName(const std::string& name) {
  std::string dir = Ed().settings.defaultDirectory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (!dir.empty() && name.size() > dir.size() && name.compare(0, dir.size(), dir) == 0 &&
      name.find('/', dir.size()) == std::string::npos)
    return name.substr(dir.size());
  return name;
}

// Trimmed, expanded, and chosen from the picker for a pattern. "" when
// nothing was chosen.
std::string chosenName(const std::string& typed) {
  std::string name = ExpandFileName(typed);
  if (!name.empty() && hasWildcards(name)) {
    std::string picked = PickFile(name);
    name = picked.empty() ? std::string() : ExpandFileName(picked);
  }
  return name;
}

void redrawAll() {
  DrawStatusLine();
  Redraw();
}

// The document saved before another is loaded; false when the load
// must not go on.
bool saveBeforeLoading() {
  EditorState& e = Ed();
  if (!e.modified) return true;
  char answer = EditorMessage("Save File:" + e.displayName + "? [Y/N]", "YN\x1b");
  if (answer == '\x1b') return false;
  if (answer == 'Y' && !SaveDocument()) {
    // The changes would be lost with the load.
    EditorNotice("Error writing " + e.displayName);
    return false;
  }
  return true;
}

void loadNamed(const std::string& name) {
  EditorState& e = Ed();
  if (e.opt.noCreate && UpperAscii(name) != UpperAscii(e.docName)) {
    EditorNotice("Cannot create file other than " + e.docName);
    return;
  }
  if (!saveBeforeLoading()) return;
  if (FileExists(name)) {
    FullLoad(ResolveFileName(name));
    return;
  }
  if (EditorMessage(name + " not found;Create a new file? [Y/N]CENTERTEXT", "YN") != 'Y') return;
  if (!CanCreateFile(name)) {
    EditorNotice(name + " is an Invalid filename. ");
    return;
  }
  ClearDocument();
  SetDocumentName(name);
}

}  // namespace

bool SaveDocument() { return Save(SaveKind::Document); }

void SaveCommand() {
  if (!SaveDocument()) EditorNotice("Error writing current file.");
}

void SaveUnderNewName() {
  if (!Save(SaveKind::NewName)) EditorNotice("Error writing current file.");
}

void WriteBlock() {
  if (!Save(SaveKind::Block)) EditorNotice("Error writing current file.");
}

void LoadFile() {
  EditorState& e = Ed();
  std::string offer = offerExtensionPattern() ? "*." + e.settings.defaultExtension
                                              : offeredName(Trimmed(e.docName));
  offerExtensionPattern() = false;
  std::string typed = PromptLine("Load File:", offer);
  if (Trimmed(typed).empty()) return;
  std::string name = chosenName(typed);
  if (!name.empty()) loadNamed(name);
  redrawAll();
}

void ReadBlock() {
  EditorState& e = Ed();
  std::string typed = PromptLine("Load Block:", offeredName(e.settings.blockFileName));
  if (Trimmed(typed).empty()) return;
  std::string name = chosenName(typed);
  if (!name.empty() && !FileExists(name)) {
    std::string picked = PickFile(directoryOf(name) + "*.*");
    name = picked.empty() ? std::string() : ExpandFileName(picked);
  }
  if (!name.empty()) {
    e.settings.blockFileName = name;
    InsertFileAsBlock(ResolveFileName(name));
  }
  redrawAll();
}

void DefaultExtensionDialog() {
  EditorSettings& s = Ed().settings;
  std::string typed = Trimmed(PromptLine("Default Extension:", s.defaultExtension));
  if (typed.empty() || UpperAscii(typed) == UpperAscii(s.defaultExtension)) return;
  if (typed.size() > MaxExtension || typed.find_first_of(InvalidExtensionChars) != std::string::npos) {
    EditorMessage("Invalid extension...");
    return;
  }
  s.defaultExtension = UpperAscii(typed);
  offerExtensionPattern() = true;
}

void Help() {
  const EditorState& e = Ed();
  HelpLook look;
  look.border = PairAttr(Pair::Border);
  look.text = PairAttr(Pair::HelpText);
  look.boxStyle = e.win.boxStyle & 63 ? e.win.boxStyle : Frame::Single;
  look.message = [](std::string_view text, std::string_view answers) { return EditorMessage(text, answers); };
  look.pickAreaAfter = PickArea{PickLeft, PickTop, PickRight, PickBottom, Frame::Single | Frame::Shadow, {}};
  ShowHelp(Ed().settings.helpFileName, look);
  DrawStatusLine();
  PlaceCursor();
  SetEditCursorShape();
}

}  // namespace vx::editor
