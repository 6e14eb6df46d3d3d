// The settings dialogues: default directory (Shift-F2), help file name
// (Shift-F1) and printer settings (Shift-F6). The default extension is
// with the file commands (cmd_files.cpp), since it changes the next
// load prompt.
#include <algorithm>
#include <string>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "editor/text_ops.h"
#include "platform/core/console.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/entry/entry.h"
#include "platform/toolkit/message.h"

namespace vx::editor {

namespace {

constexpr char DirectoryPrompt[] = "Default Directory:";
constexpr int PromptFieldSpan = 59;  // the prompt and its entry field
constexpr int SettingsWidth = 30, SettingsLines = 4;

// The directory as it is offered: without the final separator, except
// for the root.
std::string shownDirectory(const std::string& dir) {
  return dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
}

std::string currentDirectory() {
  std::string dir = CurrentDirectory();
  if (dir.empty()) return {};
  if (dir.size() > 1 && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

void DefaultDirectoryDialog() {
  EditorSettings& s = Ed().settings;
  std::string shown = shownDirectory(s.defaultDirectory);
  std::string typed = Trimmed(PromptLine(DirectoryPrompt, shown));
  // A directory longer than the field comes back cut; taking it
  // unchanged is no change.
  size_t field = size_t(PromptFieldSpan - int(sizeof DirectoryPrompt - 1));
  if (typed.empty() || typed == shown || typed == shown.substr(0, field)) return;
  if (!ChangeDirectory(typed)) {
    EditorMessage("Invalid Directory:;" + typed + "CENTERTEXT");
    return;
  }
  s.defaultDirectory = currentDirectory();
}

void HelpFileNameDialog() {
  EditorSettings& s = Ed().settings;
  s.helpFileName = Trimmed(PromptLine("Help File:", s.helpFileName));
}

void PrinterSettings() {
  EditorSettings& s = Ed().settings;
  std::string box;
  for (int i = 0; i < SettingsLines; ++i) box += std::string(SettingsWidth, ' ') + (i + 1 < SettingsLines ? ";" : "");
  ToolkitSettings saved = Settings();
  Settings().messageFrame = PairAttr(Pair::Message);
  Settings().messageText = PairAttr(Pair::Prompt);
  BoxRect r = ShowMessage(box);
  Settings().messageFrame = saved.messageFrame;
  Settings().messageText = saved.messageText;
  const std::string title = "Printer Settings";
  int titleCol = r.left + (r.right - r.left + 1 - int(title.size())) / 2;
  TheConsole().write(titleCol, r.top, title, PairAttr(Pair::Message));

  std::string port = s.printerPort;
  port.resize(1, ' ');
  int32_t top = s.topMargin, left = s.leftMargin, perPage = s.linesPerPage;
  PushColors();
  SetColors(PairAttr(Pair::Prompt), PairAttr(Pair::Prompt), PairAttr(Pair::Block));
  int col = r.left + 2;
  SayGet(col, r.top + 1, "LPT Printer Port........: ", port, FieldKind::Text, 1);
  PICTURE("9");
  SayGet(col, r.top + 2, "Top Margin (lines)......: ", top, FieldKind::Integer, 2);
  SayGet(col, r.top + 3, "Left Margin (characters): ", left, FieldKind::Integer, 2);
  SayGet(col, r.top + 4, "Lines per Page..........: ", perPage, FieldKind::Integer, 2);
  ReadGets();
  PopColors();
  CloseMessage();
  // The values are used as they were entered.
  s.printerPort = Trimmed(port);
  s.topMargin = top;
  s.leftMargin = left;
  s.linesPerPage = perPage;
  DrawStatusLine();
  PlaceCursor();
}

}  // namespace vx::editor
