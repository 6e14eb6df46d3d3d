// Paragraph reformatting and the word wrap width dialogue.
#include "editor/commands.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "invoke_harness.h"

namespace vx::invoketest {
namespace {

using editor::Ed;
using Lines = std::vector<std::string>;

// Reformat run on a document without keys, drawing into a 30 x 8 window.
class Reformatting : public ::testing::Test {
 protected:
  // Opens an edit by hand, without a key loop, so that each test can call the editor's functions
  // directly and look at the store and cursor afterwards. The assertion ends a test at once when
  // the store can't be allocated, since loading lines would make no sense then.
  void SetUp() override {
    UseScriptedConsole();
    InitEditor();
    SetFileWindow(1, 1, 30, 8, 1, "");
    editor::BeginEdit(editor::EditKind::File);
    editor::ApplyWindowAndModes();
    ASSERT_TRUE(editor::AllocateStore(100));
  }
  void TearDown() override { editor::EndEdit(); }

  Lines Reformat(const Lines& lines, int width, int fromLine = 1) {
    editor::Store().clear();
    editor::LoadLines(lines);
    // The width is stored as a byte, so 255 is the largest a case may use.
    SetWordWrap(true, uint8_t(width));
    Ed().cur = editor::Cursor{};
    for (int i = 1; i < fromLine; ++i) editor::CursorDown();
    editor::Reformat(width);
    EXPECT_EQ(editor::Store().check(), "");
    EXPECT_TRUE(WordWrapOn());
    EXPECT_FALSE(Ed().modes.suppressed);
    return editor::Store().lines();
  }
};

// The indent counts towards the width: in 12 columns "  three four" just fits, while "  one two
// three" needs 15 and is broken before "three". In the last case 200 + 1 + 53 gives 254
// characters, which a width of 255 would hold, yet the lines stay apart, so a limit other than the
// width decides there.
TEST_F(Reformatting, JoinsAndBreaksTheParagraphToTheWidth) {
  struct Case {
    const char* what;
    Lines in;
    int width;
    Lines out;
  } cases[] = {
      {"joined with exactly one blank, up to the blank line", {"aaa   ", "   bbb", "ccc  ", "", "x", "y"}, 20,
       {"aaa bbb ccc", "", "x", "y"}},
      {"the last line is never joined", {"aa", "bb"}, 20, {"aa", "bb"}},
      {"nor the one before it is joined to it", {"aa", "bb", "cc"}, 20, {"aa bb", "cc"}},
      {"broken at words, continuation indented like the line",
       {"  one two three four five six", "end"}, 12, {"  one two", "  three four", "  five six", "end"}},
      {"a first word wider than the width stops it", {"abcdefghijklmnop qr st", "x"}, 10,
       {"abcdefghijklmnop qr st", "x"}},
      {"joined and broken again", {"one two", "three four five", "six", "last"}, 14,
       {"one two three", "four five six", "last"}},
      {"a soft line end does not stay inside the joined text", {"one two\xae", "three", "end"}, 20,
       {"one two three", "end"}},
      {"too long together: the next line goes on by itself",
       {std::string(200, 'a'), std::string(53, 'b'), "c", "d"}, 255,
       {std::string(200, 'a'), std::string(53, 'b') + " c", "d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Reformat(c.in, c.width), c.out) << c.what;
}

TEST_F(Reformatting, LeavesTheCursorAtTheEndOfTheLastLineHandled) {
  Reformat({"aa bb", "cc", "", "dd"}, 20);
  EXPECT_EQ(Ed().cur.line, 2);
  EXPECT_EQ(Ed().cur.col, 1) << "stopped on the blank line";
  Reformat({"aa", "bb"}, 20);
  EXPECT_EQ(Ed().cur.line, 2);
  EXPECT_EQ(Ed().cur.col, 3);
}

TEST_F(Reformatting, StopsAtTheEndOfAMarkedBlockAndTheBlockFollowsTheText) {
  editor::Store().clear();
  editor::LoadLines({"aa  ", "bb", "cc", "dd", "ee"});
  SetWordWrap(true, 20);
  // A reference to the live block, so the checks after the reformat see the moved corners.
  editor::Block& b = Ed().block;
  b.startLine = 1;
  b.startCol = 1;
  b.endLine = 2;
  b.endCol = 3;
  editor::RecomputeBlock();
  ASSERT_TRUE(b.marked);
  Ed().cur = editor::Cursor{};
  editor::Reformat(20);
  // "aa bb cc" would fit in 20 columns; only the end of the block keeps "cc" on its own line.
  EXPECT_EQ(editor::Store().lines(), (Lines{"aa bb", "cc", "dd", "ee"}));
  EXPECT_TRUE(b.marked);
  EXPECT_EQ(std::vector<int>({b.startLine, b.startCol, b.endLine, b.endCol}), std::vector<int>({1, 1, 1, 6}));
}

TEST_F(Reformatting, OnABlankLineOnlyMovesDown) {
  EXPECT_EQ(Reformat({"   ", "a", "b", "c"}, 20), (Lines{"   ", "a", "b", "c"}));
  EXPECT_EQ(Ed().cur.line, 2);
  EXPECT_EQ(Ed().cur.col, 1);
  // Calls the editor directly from here, because the helper would switch word wrap on again and
  // reset the cursor.
  SetWordWrap(false, 20);
  editor::Reformat(20);
  EXPECT_EQ(Ed().cur.line, 2) << "word wrap off: nothing";
}

// The only blank in the line is its indent, so the one place to break is column 1, which would
// leave an empty line and the same long text after it. The text must come back unchanged.
TEST_F(Reformatting, ABreakAtColumnOneIsRefusedWithTheMessage) {
  ScriptedBackend& be = UseScriptedConsole();
  bool shown = false;
  // The message waits for a key, so the idle hook answers it. The flag is latched because the
  // message is gone by the time the call returns.
  be.onIdle = [&] {
    shown = shown || editortest::ScreenShows("Line too long... Only 254 Characters possible.");
    be.type("<Enter>");
  };
  EXPECT_EQ(Reformat({" abcdefghij", "x"}, 5), (Lines{" abcdefghij", "x"}));
  EXPECT_TRUE(shown);
  // The hook refers to a local variable and must not outlive this test.
  be.onIdle = nullptr;
}

TEST_F(Reformatting, AKeyPressedStopsAfterTheCurrentLine) {
  ScriptedBackend& be = UseScriptedConsole();
  be.type("x");
  // The first line is still broken completely, but "four five six" stays 13 wide although the
  // width is 8. The waiting key is noticed without being taken from the queue.
  EXPECT_EQ(Reformat({"one two three", "four five six", "seven", "end"}, 8),
            (Lines{"one two", "three", "four five six", "seven", "end"}));
  EXPECT_EQ(TheConsole().readKey().ch, 'x') << "the key stays for the editor";
}

// Through the keys: Ctrl-B and the wrap width dialogue.
using editortest::RunEdit;

EditLinesOptions Wrapped(int width) {
  EditLinesOptions o;
  o.wrap = true;
  o.wrapWidth = width;
  return o;
}

// Two Downs put the cursor on "aa", so "top" above it is left alone, and "cc" stays separate as
// the last line.
TEST(ReformatKeys, CtrlBReformatsFromTheCurrentLineAndOnlyWithWordWrap) {
  EXPECT_EQ(RunEdit({"top", "", "aa", "bb", "cc"}, "<Down><Down><Ctrl-B>", Wrapped(20)).out.lines,
            (Lines{"top", "", "aa bb", "cc"}));
  EditLinesOptions off;
  SetWordWrap(false, 20);
  EXPECT_EQ(RunEdit({"aa", "bb", "cc"}, "<Ctrl-B>", off).out.lines, (Lines{"aa", "bb", "cc"}));
}

TEST(ReformatKeys, WrapWidthDialogue) {
  struct Case {
    const char* keys;
    int width;
  } cases[] = {
      {"<Ctrl-O>r300<Enter>", 44},
      {"<Ctrl-O>r200<Enter>50<Enter>", 50},  // 200 asks again
      {"<Ctrl-O>r0<Enter>", 28},             // the window's text width
      {"<Ctrl-O>r<Esc>", 28},
      {"<Ctrl-O>r1<Enter>2<Enter>", 2},  // 1 asks again
  };
  // An entry of 300 is taken at once as 44, which is 300 - 256, the value left in a byte. Esc
  // doesn't keep the 10 the edit was started with but gives 28, the same as entering 0.
  for (const Case& c : cases) {
    RunEdit({"abc"}, c.keys, Wrapped(10), editortest::SmallWindow());
    EXPECT_EQ(WordWrapWidth(), c.width) << c.keys;
  }
  // No Ctrl-B is sent: confirming the new width reformats by itself. "aa bb" fills the 5 columns
  // exactly.
  editortest::EditRun run = RunEdit({"aa bb cc dd", "end"}, "<Ctrl-O>r5<Enter>", Wrapped(20), editortest::SmallWindow());
  EXPECT_EQ(run.out.lines, (Lines{"aa bb", "cc dd", "end"})) << "with word wrap on the paragraph follows the width";
}

}  // namespace
}  // namespace vx::invoketest
