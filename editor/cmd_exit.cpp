// Ending an edit: save and exit (two forms) and quit. Each sets the exit
// flag; the key loop ends once the key has been handled. EditResult:
// 0 saved or stored, 1 unchanged or abandoned, 2 emptied. A save that
// fails keeps the edit going with the text, so that nothing typed is
// lost: the user can free space and save again, or quit.
#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/state.h"
#include "platform/core/text.h"
#include "platform/toolkit/memo.h"

namespace vx::editor {

namespace {

void saveFailed() { EditorNotice("Error writing current file."); }

bool documentEmpty() { return LineCount() == 1 && Store().length(1) == 0; }

// Memo editing: a changed text is stored in the memo file before the
// edit ends (StoreEditedMemo says why when it cannot be).
void exitMemo() {
  EditorState& e = Ed();
  if (e.modified && !StoreEditedMemo()) return;
  e.exitFlag = true;
  if (e.modified)
    e.result = EditEnd::Saved;
  else if (e.result != EditEnd::Emptied)
    e.result = EditEnd::Unchanged;
}

}  // namespace

void SaveAndExit() {
  EditorState& e = Ed();
  if (e.memoMode) return exitMemo();
  if (!e.modified) {
    e.result = EditEnd::Saved;
    e.exitFlag = true;
    return;
  }
  if (SaveDocument())
    e.exitFlag = true;
  else
    saveFailed();
}

void SaveAndExitSecond() {
  EditorState& e = Ed();
  if (e.memoMode) return exitMemo();
  // An emptied document is not saved; text typed into it since is.
  if (e.result == EditEnd::Emptied && documentEmpty()) {
    e.exitFlag = true;
    return;
  }
  if (SaveDocument()) {
    e.result = EditEnd::Saved;
    e.exitFlag = true;
  } else {
    saveFailed();
  }
}

void Quit() {
  EditorState& e = Ed();
  if (e.modified) {
    std::string question = e.memoMode ? std::string("Abandon changes to memo? [Y/N]")
                                      : "Abandon changes to " + std::string(TrimRight(e.displayName)) + "? [Y/N]";
    if (EditorMessage(question, "YN") != 'Y') return;
  }
  e.result = EditEnd::Unchanged;
  e.exitFlag = true;
}

}  // namespace vx::editor
