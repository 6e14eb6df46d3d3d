// Ending an edit: save and exit (two forms) and quit. Each sets the exit
// flag; the key loop ends once the key has been handled. EditResult:
// 0 saved or to be stored, 1 unchanged or abandoned, 2 emptied.
#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/state.h"
#include "platform/core/text.h"

namespace vx::editor {

namespace {

void saveFailed() { EditorNotice("Error writing current file."); }

bool documentEmpty() { return LineCount() == 1 && Store().length(1) == 0; }

// Memo editing: the caller stores the text when it changed.
void exitMemo() {
  EditorState& e = Ed();
  e.exitFlag = true;
  if (e.modified)
    e.result = 0;
  else if (e.result != 2)
    e.result = 1;
}

}  // namespace

void SaveAndExit() {
  EditorState& e = Ed();
  if (e.memoMode) return exitMemo();
  e.exitFlag = true;
  if (!e.modified) {
    e.result = 0;
    return;
  }
  if (!SaveDocument()) saveFailed();
}

void SaveAndExitSecond() {
  EditorState& e = Ed();
  if (e.memoMode) return exitMemo();
  e.exitFlag = true;
  // An emptied document is not saved; text typed into it since is.
  if (e.result == 2 && documentEmpty()) return;
  if (SaveDocument())
    e.result = 0;
  else
    saveFailed();
}

void Quit() {
  EditorState& e = Ed();
  if (e.modified) {
    std::string question = e.memoMode ? std::string("Abandon changes to memo? [Y/N]")
                                      : "Abandon changes to " + std::string(TrimRight(e.displayName)) + "? [Y/N]";
    if (EditorMessage(question, "YN") != 'Y') return;
  }
  e.result = 1;
  e.exitFlag = true;
}

}  // namespace vx::editor
