// Keys to commands. The two key tables are filled once, by
// FillKeyTables, from the readable command table in keymap.cpp, which
// also says when each command is not run; the dispatcher tests those
// conditions once, before it runs a command.
#pragma once

#include <cstdint>

#include "editor/commands.h"

namespace vx::editor {

constexpr int ControlKeys = 27;   // Ctrl-A .. Ctrl-Z and Esc
constexpr int ControlColumns = 28;  // 0: the key alone; 1..27: second key
constexpr int ExtendedKeys = 241;   // scan codes 0..240

// ControlKeyTable[c - 1][0] is the command of control key c alone; a row
// whose column 0 is 0 is a prefix row, its other columns chosen by a
// second key. ExtendedKeyTable[scan] is the command of an extended key.
extern uint8_t ControlKeyTable[ControlKeys][ControlColumns];
extern uint8_t ExtendedKeyTable[ExtendedKeys];

void FillKeyTables();
// Keys the map binds more than once (0 for a sound map).
int KeyBindingConflicts();

// Conditions under which a command is not run (the key map's "Not run
// when" column).
enum NotRunWhen : uint16_t {
  RefusedNoEdit = 1 << 0,        // NOEDIT
  RefusedOverwrite = 1 << 1,     // overwrite mode
  RefusedNoBlock = 1 << 2,       // no block marked
  RefusedWrapOff = 1 << 3,       // word wrap off
  RefusedMemo = 1 << 4,          // memo editing
  RefusedNoResize = 1 << 5,      // NORESIZE, or no copy of the screen
  RefusedBeyondEndNoWrap = 1 << 6,  // word wrap off and cursor beyond the line end
};

struct CommandInfo {
  uint8_t code = 0;
  const char* name = nullptr;
  void (*run)() = nullptr;
  uint16_t notRunWhen = 0;
};
// The command of a code, or an empty entry.
const CommandInfo& CommandOf(uint8_t code);
// Whether the conditions of the current state refuse the command.
bool CommandRefused(const CommandInfo& info);

// A keystroke as the editor classifies it.
struct EditKey {
  enum Kind { Control, Extended, Typed, ScrollLockOn, Ignored } kind = Ignored;
  uint8_t code = 0;  // control key 1..27, scan code, or the character
};
// Waits for a keystroke; Scroll Lock switched on (F12) while resizing
// can run gives ScrollLockOn.
EditKey ReadEditKey();
// The command a keystroke selects; reads the second key of a prefix row.
uint8_t CommandForKey(const EditKey& k);
// Runs a command through the refusal check; beeps for no command.
void RunCommand(uint8_t code);
// One keystroke: a command, or a typed character unless NOEDIT.
void HandleKey(const EditKey& k);

}  // namespace vx::editor
