// vendalux-edit: the editor on its own, full screen in the terminal.
//
//   vendalux-edit "FILE OPTIONS"
//
// Runs one edit of the command string (a file name followed by option
// words: FULLSCREEN NOBACKUP AUTOSAVE NOEDIT NOSTATUS NORESIZE NORESTORE
// NOCREATE RULER SHOW PLAIN WRAP WRAP=n; several arguments are joined
// with blanks). The editing window is the whole screen unless
// VENDALUX_EDIT_WINDOW=x1,y1,x2,y2 sets one. The exit status is how the
// edit ended: 0 saved, 1 unchanged or abandoned, 2 the text was emptied
// (and, before any edit, an unknown --option); 220 for a bad
// VENDALUX_EDIT_WINDOW or no terminal.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "editor/editor.h"
#include "platform/core/cli.h"
#include "platform/core/files.h"
#include "platform/core/error.h"
#include "platform/terminal/terminal.h"
#include "platform/toolkit/toolkit.h"

namespace {

constexpr int ExitUsage = vx::Err::InvalidParameter;

constexpr std::string_view Usage = "usage: vendalux-edit \"FILE OPTIONS\"\n";
constexpr std::string_view Help =
    "usage: vendalux-edit \"FILE OPTIONS\"\n"
    "  options: FULLSCREEN NOBACKUP AUTOSAVE NOEDIT NOSTATUS NORESIZE NORESTORE\n"
    "           NOCREATE RULER SHOW PLAIN WRAP WRAP=n\n"
    "  VENDALUX_EDIT_WINDOW=x1,y1,x2,y2 sets the editing window\n"
    "  --help     this text\n"
    "  --version  the release\n"
    "Exit status: 0 saved, 1 unchanged or abandoned, 2 emptied (or an unknown\n"
    "--option), 220 a bad VENDALUX_EDIT_WINDOW or no terminal.\n";

struct WindowArg {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// "x1,y1,x2,y2": four whole numbers separated by commas.
bool parseWindow(const std::string& text, WindowArg& w) {
  std::istringstream in(text);
  char c1 = 0, c2 = 0, c3 = 0;
  if (!(in >> w.x1 >> c1 >> w.y1 >> c2 >> w.x2 >> c3 >> w.y2)) return false;
  if (c1 != ',' || c2 != ',' || c3 != ',') return false;
  in >> std::ws;
  return in.eof();
}

}  // namespace

int main(int argc, char** argv) {
  vx::KeepRunningPastFileSizeLimit();
  if (vx::cli::AnsweredHelpOrVersion(argc, argv, "vendalux-edit", Help)) return 0;
  std::string command;
  for (int i = 1; i < argc; ++i) {
    // A file name never starts with "--": such a word is a mistyped option.
    if (std::string_view(argv[i]).starts_with("--"))
      return vx::cli::UsageError("vendalux-edit", Usage, std::string("unknown option ") + argv[i]);
    if (i > 1) command += ' ';
    command += argv[i];
  }
  WindowArg window;
  const char* spec = std::getenv("VENDALUX_EDIT_WINDOW");
  bool haveWindow = spec && *spec;
  if (haveWindow && !parseWindow(spec, window)) {
    std::cerr << "vendalux-edit: VENDALUX_EDIT_WINDOW must be x1,y1,x2,y2 (for example 1,1,80,25), not \""
              << spec << "\"\n";
    return ExitUsage;
  }
  if (!vx::UseTerminalConsole()) return ExitUsage;
  vx::ClearError();
  vx::InitToolkit();
  vx::InitEditor();
  if (haveWindow) vx::SetFileWindow(window.x1, window.y1, window.x2, window.y2, 1, "");
  vx::EditFile(command);
  return vx::EditResult();
}
