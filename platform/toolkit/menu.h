// Bar menus over text already on the screen, hot keys, and the menu
// state stack.
//
// BarMenu reads its items from the screen inside the rectangle:
// - a one-row rectangle is a bar: each group of words is an item (words
//   inside a group are separated by one blank, groups by two or more);
// - a taller rectangle is a column: each row holding a letter or digit
//   is an item (rows without one, such as a box's edge, are skipped).
// An item's letter is its first letter or digit, upper-cased.
//
// Keys while the menu waits:
//   bar:    Left / Right (and Shift-Tab / Space, Tab) move, wrapping;
//           Up, Down, PgUp, PgDn, Home, End end the menu with the
//           highlighted item chosen.
//   column: Up / Down (and Shift-Tab / Space, Tab) move, wrapping;
//           Home, PgUp go to the first item, End, PgDn to the last;
//           Left, Right end the menu with the highlighted item chosen.
//   both:   Enter chooses the highlighted item; a letter or digit chooses
//           the first item with that letter; Esc ends with item 0 and a
//           blank letter; a hot key (SetHotKeys) runs the handler and the
//           menu goes on waiting; other keys are ignored.
// The highlighted item is painted in the bar colour fg + 16 x bg; the
// chosen item stays highlighted, after Esc the original colours return.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/console.h"

namespace vx {

struct MenuResult {
  int item = 0;      // 1-based; 0 after Esc or when the area holds no item
  char letter = ' '; // the item's letter; a blank after Esc
  Key key;           // the key that ended the menu
};

// Presets the item highlighted when the next BarMenu starts (1 when out
// of range for that menu). Every BarMenu leaves it at its chosen item.
void SetMenuItem(int item);
int MenuItem();

MenuResult BarMenu(int left, int top, int right, int bottom, int fg, int bg);
// The same with the preset given here.
MenuResult BarMenu(int left, int top, int right, int bottom, int fg, int bg, int preset);

// The result of the last BarMenu; while a hot-key handler runs, key is
// the hot key pressed (a handler reads it with MenuKey()).
const MenuResult& LastMenu();
Key MenuKey();

// Hot keys: scanCodes holds extended-key scan codes, one per byte (F1 to
// F7: "\x3b\x3c\x3d\x3e\x3f\x40\x41"); while a BarMenu waits, each of
// these keys calls the handler, and then the wait goes on. Pick lists and
// message boxes do not run hot keys (the handler opens them itself).
// An empty handler or text switches hot keys off.
using HotKeyHandler = std::function<void()>;
void SetHotKeys(std::string_view scanCodes, HotKeyHandler handler);
// The scan codes from first to last ("F1 to F7" = HotKeyRange(59, 65)).
std::string HotKeyRange(uint8_t first, uint8_t last);
// Runs the handler when k is a hot key; true when it did. For other
// pieces that wait for a key the way a menu does.
bool RunHotKey(Key k);

// Saves the menu state (chosen item number and letter, bar colour, hot
// keys and handler), then clears the handler and presets item 1.
// When the memory budget is exhausted, "Insufficient Memory [PushMenu]"
// with error 217 is shown on row 1 and a key awaited; the state is
// cleared all the same, and the matching PopMenu leaves it as it is.
void PushMenu();
// Restores the state saved by the matching PushMenu and presets its
// chosen item number.
void PopMenu();
int MenuDepth();

}  // namespace vx
