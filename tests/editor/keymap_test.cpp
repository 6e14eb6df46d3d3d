// The key map: prefix rows, second keys, the two tables.
#include "editor/keymap.h"

#include <gtest/gtest.h>

#include "harness.h"

namespace vx::editor {
namespace {

// Reads one complete command from the script and returns its code. A prefix such as Ctrl-K needs a
// second key, which must be taken even if the pair means nothing: "<Ctrl-J>a" gives NoCommand, yet
// the a may not stay behind to be typed as text.
uint8_t CommandOfScript(const char* keys) {
  ScriptedBackend& be = UseScriptedConsole();
  be.type(keys);
  EditKey k = ReadEditKey();
  uint8_t code = CommandForKey(k);
  EXPECT_EQ(be.keysLeft(), 0u) << keys << ": every key of the command is read";
  return code;
}

TEST(KeyMap, FillsBothTablesWithoutConflicts) {
  FillKeyTables();
  EXPECT_EQ(KeyBindingConflicts(), 0);
  // Rows are numbered from Ctrl-A as 0, so 'K' - '@' - 1 is 75 - 64 - 1 = 10. Column 0 holds the
  // command of the control key pressed alone, and it must be 0 for a prefix.
  for (char prefix : {'K', 'Q', 'O', 'J', 'U', 'Z'})
    EXPECT_EQ(ControlKeyTable[prefix - '@' - 1][0], 0) << "Ctrl-" << prefix << " is a prefix row";
  // J, U and Z are prefixes without any second key, so their whole rows stay 0.
  for (int col = 0; col < ControlColumns; ++col) {
    EXPECT_EQ(ControlKeyTable['J' - '@' - 1][col], 0);
    EXPECT_EQ(ControlKeyTable['U' - '@' - 1][col], 0);
    EXPECT_EQ(ControlKeyTable['Z' - '@' - 1][col], 0);
  }
}

TEST(KeyMap, KeysGiveTheirCommands) {
  // The tables have to be filled before the first lookup; this test does not start the editor.
  FillKeyTables();
  struct Case {
    const char* keys;
    uint8_t code;
  } cases[] = {
      {"<Ctrl-K>b", CmdMarkBlockStart},     {"<Ctrl-K>B", CmdMarkBlockStart},
      {"<Ctrl-K><Ctrl-B>", CmdMarkBlockStart}, {"<Ctrl-Q>c", CmdEndOfDocument},
      {"<Ctrl-PgDn>", CmdEndOfDocument},    {"<Ctrl-O>w", CmdToggleWrap},
      {"<Ctrl-K><Esc>", NoCommand},         {"<Ctrl-K><F1>", NoCommand},
      {"<Ctrl-K>1", NoCommand},             {"<Ctrl-J>a", NoCommand},
      {"<Backspace>", CmdDeleteLeft},       {"<Enter>", CmdNewLine},
      {"<Tab>", CmdTab},                    {"<Esc>", CmdEscape},
      {"<Alt-X>", CmdSaveAndExit},          {"<Alt-Q>", CmdQuit},
      {"<Alt-H>", CmdHelp},                 {"<Shift-F8>", CmdUnmarkBlock},
      {"<Shift-F9>", CmdReplace},           {"<Shift-F10>", CmdDeleteAllText},
      {"<Shift-Tab>", CmdBackTab},          {"<Ctrl-End>", CmdSaveAndExitSecond},
      {"<F10>", NoCommand},                 {"<Ctrl-L>", CmdRepeatFind},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandOfScript(c.keys), c.code) << c.keys;
}

TEST(KeyMap, ScrollLockIsIgnoredWhileResizingCannotRun) {
  // Resizing is not available in this edit (NORESIZE): F12 turns Scroll
  // Lock on without a command, and keys are still read.
  vx::EditLinesOptions noResize;
  noResize.noResize = true;
  // The x must land after "abc": this shows that End moved the cursor as usual after F12.
  vx::editortest::EditRun run = vx::editortest::RunEdit({"abc"}, "<F12><End>x", noResize);
  EXPECT_EQ(run.out.lines, std::vector<std::string>{"abcx"});
  EXPECT_TRUE(run.beeps.empty());
}

}  // namespace
}  // namespace vx::editor
