// Block commands: marking, unmarking, going to the bounds, copy, move
// and delete. Not built yet: each beeps. The block record, its drawing,
// RecomputeBlock and the bound shifts of the editing commands exist
// already (state.h, screen.cpp, cmd_typing.cpp, cmd_delete.cpp).
#include "editor/commands.h"
#include "editor/dialogs.h"

namespace vx::editor {

void MarkBlockStart() { BeepNoCommand(); }
void MarkBlockEnd() { BeepNoCommand(); }
void UnmarkBlockCommand() { BeepNoCommand(); }
void CopyBlock() { BeepNoCommand(); }
void MoveBlock() { BeepNoCommand(); }
void DeleteBlock() { BeepNoCommand(); }
void GoToBlockStart() { BeepNoCommand(); }
void GoToBlockEnd() { BeepNoCommand(); }

}  // namespace vx::editor
