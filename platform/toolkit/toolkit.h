// The screen toolkit: windows and boxes, menus, pick lists, message
// boxes, the progress scale and the table layer's activity indicator.
//
// InitToolkit must run once after the console exists (SetConsole) and
// before the tables are used: it empties the window and menu stacks and
// makes the toolkit the table layer's activity listener, so that record
// reads turn the indicator and move the progress scale.
#pragma once

#include "platform/toolkit/menu.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/picklist.h"
#include "platform/toolkit/window.h"

namespace vx {

void InitToolkit();

// The activity indicator: a character at a placed position that turns
// through ►, ▼, ◄, ▲ (CP437 16, 31, 17, 30) each time the table layer
// reads or writes a record, while it is switched on. Switching it off
// leaves the cell as it is. Off and at (1,1) after InitToolkit.
void PlaceActivityIndicator(int col, int row);
void ActivityIndicatorOn();
void ActivityIndicatorOff();
bool ActivityIndicatorShown();

}  // namespace vx
