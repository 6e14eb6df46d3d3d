/*
 * Runs menus over text that is already on the screen. BarMenu finds the items in the screen cells,
 * records their colours, then moves a highlight by repainting colours until a key ends the wait.
 * The preset, the last result and the hot keys live in one shared state that the setters change
 * and BarMenu reads and updates. PushMenu copies that state to a stack and PopMenu puts it back,
 * so the two belong in pairs. A hot-key handler runs inside the wait and works on the same state.
 */
#include "platform/toolkit/menu.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/toolkit/detail.h"

namespace vx {

namespace {

// What PushMenu saves and PopMenu brings back.
struct MenuState {
  MenuResult last;
  int preset = 1;
  int fg = 0, bg = 7;
  std::string hotKeys;
  HotKeyHandler handler;
};

// Built on first use and kept until the program ends. BarMenu holds a reference to it while
// hot-key handlers run, so PopMenu assigns into this object and the reference stays good.
MenuState& menu() {
  static MenuState m;
  return m;
}

// A saved state, or an empty place held by a PushMenu that found no
// memory (its PopMenu then changes nothing).
struct SavedMenu {
  bool saved = false;
  MenuState state;
};

std::vector<SavedMenu>& menuStack() {
  static std::vector<SavedMenu> s;
  return s;
}

// A fixed charge for one saved state. PopMenu and ResetMenus must give back the same amount that
// PushMenu took, or the memory budget drifts.
constexpr size_t MenuStateBytes = sizeof(MenuState);

// One item of a bar menu: where it is highlighted and its letter.
struct Item {
  int row, first, last;
  char letter;
  std::vector<uint8_t> attrs;  // the colours under the highlight
};

// Returns 0 when the text has no letter or digit, which both item finders take to mean that there
// is no item here.
char letterOf(std::string_view text) {
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) return char(std::toupper(static_cast<unsigned char>(c)));
  return 0;
}

// Word groups of a one-row bar: words joined by single blanks; two or
// more blanks end a group. The highlight takes one blank on each side.
std::vector<Item> barItems(int left, int right, int row) {
  std::string text = TheConsole().text(left, row, right - left + 1);
  std::vector<Item> items;
  size_t i = 0, n = text.size();
  while (i < n) {
    while (i < n && text[i] == ' ') ++i;
    if (i == n) break;
    size_t start = i;
    while (i < n && (text[i] != ' ' || (i + 1 < n && text[i + 1] != ' '))) ++i;
    char letter = letterOf(std::string_view(text).substr(start, i - start));
    if (letter) {
      // With left 1 and the text " File  Edit ", File starts at index 1 and ends before index 5,
      // so its highlight covers columns 1 to 6. The limits keep a group at the edge inside the
      // rectangle.
      int first = std::max(left, left + int(start) - 1);
      int last = std::min(right, left + int(i));
      items.push_back({row, first, last, letter, {}});
    }
  }
  return items;
}

// Rows of a column menu: every row holding a letter or digit.
std::vector<Item> columnItems(int left, int top, int right, int bottom) {
  std::vector<Item> items;
  for (int r = top; r <= bottom; ++r) {
    char letter = letterOf(TheConsole().text(left, r, right - left + 1));
    if (letter) items.push_back({r, left, right, letter, {}});
  }
  return items;
}

// Must run before the item is first highlighted, or the bar colour would be saved as the item's
// own.
void saveAttrs(Item& it) {
  it.attrs.clear();
  for (int c = it.first; c <= it.last; ++c) it.attrs.push_back(TheConsole().cell(c, it.row).attr);
}

void highlight(const Item& it, uint8_t attr) { TheConsole().paint(it.first, it.row, it.last, it.row, attr); }

// Takes the characters as they are on the screen now and puts back just the saved colours, so text
// changed since saveAttrs is kept.
void unhighlight(const Item& it) {
  Console& con = TheConsole();
  for (int c = it.first; c <= it.last; ++c) {
    Cell cell = con.cell(c, it.row);
    cell.attr = it.attrs[size_t(c - it.first)];
    con.putCell(c, it.row, cell);
  }
}

// The list holds scan codes, so a plain character with the same byte value as a listed code does
// not count.
bool isHotKey(Key k) {
  const MenuState& m = menu();
  return k.extended() && m.handler && m.hotKeys.find(char(k.scan)) != std::string::npos;
}

enum class Move { None, Prev, Next, First, Last, Choose, End, Escape };

// Arrow keys that run across the menu's direction give End, which closes it with the highlighted
// item. For a plain character, None lets BarMenu try it as an item letter.
Move moveFor(Key k, bool bar) {
  if (!k.extended()) {
    switch (k.ch) {
      case Ch::Enter: return Move::Choose;
      case Ch::Esc: return Move::Escape;
      case ' ':
      case Ch::Tab: return Move::Next;
      default: return Move::None;
    }
  }
  switch (k.scan) {
    case Scan::ShiftTab: return Move::Prev;
    case Scan::Left: return bar ? Move::Prev : Move::End;
    case Scan::Right: return bar ? Move::Next : Move::End;
    case Scan::Up: return bar ? Move::End : Move::Prev;
    case Scan::Down: return bar ? Move::End : Move::Next;
    case Scan::Home:
    case Scan::PgUp: return bar ? Move::End : Move::First;
    case Scan::End:
    case Scan::PgDn: return bar ? Move::End : Move::Last;
    default: return Move::None;
  }
}

}  // namespace

void SetMenuItem(int item) { menu().preset = item; }
int MenuItem() { return menu().preset; }
const MenuResult& LastMenu() { return menu().last; }
Key MenuKey() { return menu().last.key; }

void SetHotKeys(std::string_view scanCodes, HotKeyHandler handler) {
  menu().hotKeys = std::string(scanCodes);
  menu().handler = std::move(handler);
}

std::string HotKeyRange(uint8_t first, uint8_t last) {
  std::string s;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end
  // when last is 255.
  for (int c = first; c <= last; ++c) s += char(c);
  return s;
}

bool RunHotKey(Key k) {
  if (!isHotKey(k)) return false;
  // Stored before the call so that the handler can read its key with MenuKey.
  menu().last.key = k;
  HotKeyHandler run = menu().handler;  // the handler may set new hot keys
  run();
  return true;
}

MenuResult BarMenu(int left, int top, int right, int bottom, int fg, int bg, int preset) {
  SetMenuItem(preset);
  return BarMenu(left, top, right, bottom, fg, bg);
}

MenuResult BarMenu(int left, int top, int right, int bottom, int fg, int bg) {
  MenuState& m = menu();
  m.fg = fg;
  m.bg = bg;
  Console& con = TheConsole();
  bool bar = top == bottom;
  std::vector<Item> items = bar ? barItems(left, right, top) : columnItems(left, top, right, bottom);
  if (items.empty()) {
    // Returns at once without waiting for a key, and the preset keeps its value.
    m.last = MenuResult{};
    return m.last;
  }
  for (Item& it : items) saveAttrs(it);
  // A bright background (white, 15) is shown as its dim twin: bit 7 of
  // an attribute is blink, and a blinking bar is not what was asked for.
  const uint8_t barAttr = Attr(fg, bg);
  const int count = int(items.size());
  int cur = (m.preset >= 1 && m.preset <= count) ? m.preset : 1;
  highlight(items[size_t(cur - 1)], barAttr);

  // The old item is restored first, so in a menu of one item, where next equals cur, the highlight
  // is still there afterwards.
  auto moveTo = [&](int next) {
    unhighlight(items[size_t(cur - 1)]);
    cur = next;
    highlight(items[size_t(cur - 1)], barAttr);
  };
  MenuResult result;
  for (;;) {
    Key k = con.readKey();
    // Hot keys are tried first, so a scan code listed as one loses its meaning as a menu move. The
    // handler may have drawn over the highlighted item, hence the repaint.
    if (RunHotKey(k)) {
      highlight(items[size_t(cur - 1)], barAttr);
      continue;
    }
    Move mv = moveFor(k, bar);
    if (mv == Move::None && !k.extended()) {
      char letter = letterOf(std::string(1, char(k.ch)));
      auto hit = std::find_if(items.begin(), items.end(), [&](const Item& it) { return letter && it.letter == letter; });
      if (hit != items.end()) {
        moveTo(int(hit - items.begin()) + 1);
        mv = Move::Choose;
      }
    }
    switch (mv) {
      // Here continue goes back to the key wait, while break leaves the switch and reaches the
      // break below it, which ends the loop.
      case Move::None: continue;
      case Move::Prev: moveTo(cur == 1 ? count : cur - 1); continue;
      case Move::Next: moveTo(cur == count ? 1 : cur + 1); continue;
      case Move::First: moveTo(1); continue;
      case Move::Last: moveTo(count); continue;
      // The preset is left alone, so after Esc the next menu starts where this one did.
      case Move::Escape:
        unhighlight(items[size_t(cur - 1)]);
        result = MenuResult{0, ' ', k};
        break;
      case Move::Choose:
      case Move::End:
        result = MenuResult{cur, items[size_t(cur - 1)].letter, k};
        m.preset = cur;
        break;
    }
    break;
  }
  // Written after the loop because a hot key pressed during the wait has overwritten the key, and
  // its handler may have run a menu of its own.
  m.last = result;
  return result;
}

void PushMenu() {
  auto& stack = menuStack();
  if (!MemTake(MenuStateBytes)) {
    toolkit::StackFailure(Err::NoMemory, "Insufficient Memory [PushMenu]");
    stack.push_back({});
  } else {
    stack.push_back({true, menu()});
  }
  // The last result is not cleared, so LastMenu still gives the earlier menu's answer after a
  // push.
  menu().handler = nullptr;
  menu().hotKeys.clear();
  menu().preset = 1;
}

void PopMenu() {
  auto& stack = menuStack();
  if (stack.empty()) {
    toolkit::StackFailure(Err::InvalidParameter, "No saved menu to restore [PopMenu]");
    return;
  }
  SavedMenu top = std::move(stack.back());
  stack.pop_back();
  if (!top.saved) return;
  MemGive(MenuStateBytes);
  menu() = std::move(top.state);
  // If the saved menu ended with item 3, the next one starts on 3. After Esc the item is 0 and the
  // saved preset stands.
  if (menu().last.item > 0) menu().preset = menu().last.item;
}

int MenuDepth() { return int(menuStack().size()); }

namespace toolkit {
// Gives back the budget before the stack is emptied; entries that found no memory took nothing and
// are passed over.
void ResetMenus() {
  for (const SavedMenu& s : menuStack())
    if (s.saved) MemGive(MenuStateBytes);
  menuStack().clear();
  menu() = MenuState{};
}
}  // namespace toolkit

}  // namespace vx
