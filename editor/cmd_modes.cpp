// The insert and word-wrap toggles.
#include "editor/commands.h"
#include "editor/screen.h"
#include "editor/state.h"

namespace vx::editor {

void ToggleInsert() {
  Ed().modes.insert = !Ed().modes.insert;
  SetEditCursorShape();
  DrawStatusLine();
}

void ToggleWrap() {
  Ed().modes.wrap = !Ed().modes.wrap;
  DrawStatusLine();
  DrawRuler();  // the wrap mark comes and goes with word wrap
}

}  // namespace vx::editor
