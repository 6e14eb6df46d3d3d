// Find, find and replace, and repeat. Not built yet: each beeps.
#include "editor/commands.h"
#include "editor/dialogs.h"

namespace vx::editor {

void FindText() { BeepNoCommand(); }
void ReplaceText() { BeepNoCommand(); }
void RepeatFind() { BeepNoCommand(); }

}  // namespace vx::editor
