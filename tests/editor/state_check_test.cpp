// The editor's own check of its cursor and block: each broken rule is
// found, and a build with the checks stops at the first key after it.
#include <gtest/gtest.h>

#include <functional>

#include "editor/keymap.h"
#include "editor/session.h"
#include "editor/state.h"
#include "harness.h"

namespace vx::editortest {
namespace {

using namespace editor;

// Three lines in a 20 by 5 text area, the cursor on line 2.
void ThreeLineEdit() {
  UseScriptedConsole();
  InitEditor();
  EditorState& e = Ed();
  e.fileWindow = EditWindow{};
  e.fileWindow.x2 = 22;
  e.fileWindow.y2 = 7;
  BeginEdit(EditKind::File);
  ApplyWindowAndModes();
  ASSERT_TRUE(AllocateStore(20));
  LoadLines({"one", "two", "three"});
  e.cur = Cursor{2, 3, 2, 3, 1};
}

Block Marked(int startLine, int startCol, int endLine, int endCol) {
  Block b;
  b.startLine = startLine, b.startCol = startCol, b.endLine = endLine, b.endCol = endCol;
  b.marked = true;
  return b;
}

TEST(EditorStateCheck, FindsEachBrokenRule) {
  struct Case {
    const char* broken;
    std::function<void(EditorState&)> damage;
  } cases[] = {
      {"cursor line", [](EditorState& e) { e.cur.line = 4; }},
      {"cursor line", [](EditorState& e) { e.cur.line = 0; }},
      {"cursor column", [](EditorState& e) { e.cur.col = 256, e.cur.screenCol = 256; }},
      {"disagrees", [](EditorState& e) { e.cur.screenCol = 4; }},
      {"outside the window", [](EditorState& e) { e.cur.col = 30, e.cur.screenCol = 30; }},
      {"row", [](EditorState& e) { e.cur.row = 3; }},  // below the line's own place
      {"block lines", [](EditorState& e) { e.block = Marked(3, 1, 2, 1); }},
      {"block lines", [](EditorState& e) { e.block = Marked(1, 1, 4, 1); }},
      {"block column", [](EditorState& e) { e.block = Marked(1, 0, 2, 1); }},
  };
  for (const Case& c : cases) {
    ThreeLineEdit();
    ASSERT_EQ(CheckEditorState(), "");
    c.damage(Ed());
    EXPECT_NE(CheckEditorState().find(c.broken), std::string::npos) << c.broken << ": " << CheckEditorState();
    EndEdit();
  }
}

#ifdef VX_STATE_CHECKS
TEST(EditorStateCheckDeathTest, AKeyAfterABrokenStateStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ThreeLineEdit();
  Ed().cur.line = 9;
  EXPECT_DEATH(HandleKey(EditKey{EditKey::Ignored, 0}), "editor state broken.*cursor line 9");
  EndEdit();
}
#endif

}  // namespace
}  // namespace vx::editortest
