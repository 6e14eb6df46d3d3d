// Paragraph reformatting, the word wrap width dialogue and window
// moving and resizing. Not built yet: the commands beep, and resizing
// reports itself unavailable so that Scroll Lock does not hold up the
// keyboard.
#include "editor/commands.h"
#include "editor/dialogs.h"

namespace vx::editor {

void ReformatParagraph() { BeepNoCommand(); }
void WrapWidthDialog() { BeepNoCommand(); }
void WindowResize() { BeepNoCommand(); }
bool WindowResizeAvailable() { return false; }

}  // namespace vx::editor
