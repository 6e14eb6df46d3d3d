// Moving and resizing the window while Scroll Lock is on (F12): plain
// arrows move, Shift+arrows grow, Ctrl+arrows shrink.
#include "editor/state.h"
#include "invoke_harness.h"

namespace vx::invoketest {
namespace {

using editor::Ed;
using editortest::EditRun;
using editortest::RunEdit;

std::string Times(int n, const std::string& key) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

std::vector<int> Corners(const editor::EditWindow& w) { return {w.x1, w.y1, w.x2, w.y2}; }

// Text 28 x 6 (bordered, status line) at (1,1)-(30,8).
EditorWindowSpec Window(uint8_t box = 1) { return EditorWindowSpec{1, 1, 30, 8, box, {}}; }

// The keys are repeated more often than the window can shrink, so the result is the limit itself.
// Ctrl-Left pulls in the right edge and Ctrl-Up the bottom one: columns 1-14 are 12 of text and
// two borders, rows 1-5 are two of text, two borders and the status line.
TEST(Resize, ShrinkStopsAtTheMinimumTextArea) {
  std::string shrink = "<F12>" + Times(30, "<Ctrl-Left>") + Times(10, "<Ctrl-Up>") + "<F12>";
  RunEdit({"abc"}, shrink, {}, Window());
  const editor::EditWindow& w = Ed().fileWindow;
  EXPECT_EQ(Corners(w), (std::vector<int>{1, 1, 14, 5})) << "12 text columns, 2 text rows";
  EXPECT_EQ(w.width(), 12);
  EXPECT_EQ(w.height(), 2);

  EditLinesOptions noEdit;
  noEdit.noEdit = true;
  // Ctrl-Right and Ctrl-Down pull in the left and top edges instead, so the corner at (30,8)
  // stays. Columns 25-30 hold 4 of text between two borders.
  RunEdit({"abc"}, "<F12>" + Times(30, "<Ctrl-Right>") + Times(10, "<Ctrl-Down>") + "<F12>", noEdit, Window());
  EXPECT_EQ(Corners(Ed().fileWindow), (std::vector<int>{25, 4, 30, 8})) << "4 columns under NOEDIT";
}

TEST(Resize, GrowAndMoveStayOnTheScreen) {
  RunEdit({"abc"}, "<F12>" + Times(3, "<Shift-Down>") + Times(90, "<Shift-Right>") + "<F12>", {}, Window());
  EXPECT_EQ(Corners(Ed().fileWindow), (std::vector<int>{1, 1, 80, 11}));
  // The window keeps its 30 columns and 8 rows while moving, so it stops at 51-80 and 18-25. The
  // single Up then takes effect at once and gives rows 17-24: the surplus Downs are not saved up.
  RunEdit({"abc"}, "<F12>" + Times(90, "<Right>") + Times(30, "<Down>") + "<Up><F12>", {}, Window());
  EXPECT_EQ(Corners(Ed().fileWindow), (std::vector<int>{51, 17, 80, 24}));
  // In grow and shrink mode the digits work as arrows; in move mode
  // they do nothing.
  RunEdit({"abc"}, "<F12><Shift-Right>666<Right>66<F12>", {}, Window());
  // Shift-Right and the three digits after it move the right edge from 30 to 34. The plain Right
  // switches to moving and gives 2-35, after which the last two digits change nothing.
  EXPECT_EQ(Corners(Ed().fileWindow), (std::vector<int>{2, 1, 35, 8}));
}

TEST(Resize, UncoveredCellsShowTheScreenBeforeTheEdit) {
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  // A screen full of one letter in one colour shows any cell that isn't put back.
  for (int r = 1; r <= ScreenRows; ++r) TheConsole().write(1, r, std::string(80, 'z'), Attr(7, 0));
  be.type("<F12><Right><Right><Down><Ctrl-Left><F12>");
  int idles = 0;
  editortest::Snapshot snap;
  // The picture is taken at the first idle, while the edit is still open and the resize keys are
  // used up. Later idles only send Esc again, so they can't overwrite it with a closed screen.
  be.onIdle = [&] {
    if (idles++ == 0) snap = editortest::TakeSnapshot();
    be.type("<Esc>");
  };
  EditLines({"abc"}, Window(1 | 128));
  // Window now (3,2)-(31,9) with its shadow below and right of it.
  EXPECT_EQ(snap.rows[1].substr(0, 40), std::string(40, 'z')) << "row 1 uncovered";
  EXPECT_EQ(snap.rows[5].substr(0, 2), "zz") << "columns 1-2 uncovered";
  // Rows are counted from 1 but characters within a row from 0, so index 2 is screen column 3, the
  // window's left edge, and index 30 is column 31, its right edge.
  EXPECT_EQ(snap.rows[2][2], '\xDA');
  EXPECT_EQ(snap.rows[2][30], '\xBF');
  EXPECT_EQ(snap.rows[5][31], 'z') << "old shadow and border columns restored";
  EXPECT_EQ(snap.attrs[5][31], ShadowAttr) << "the shadow lies on the new right edge";
  EXPECT_EQ(snap.attrs[5][33], Attr(7, 0));
  EXPECT_EQ(snap.attrs[10][5], ShadowAttr) << "the row below, two columns in";
  EXPECT_EQ(snap.rows[10][5], 'z') << "the shadow keeps the characters";
  EXPECT_EQ(snap.attrs[2][32], Attr(7, 0)) << "a shadow cell of an earlier step is gone";
  EXPECT_EQ(snap.rows[2][32], 'z');
  be.onIdle = nullptr;
}

TEST(Resize, StatusLineShowsTheModeAndEscSwitchesScrollLockOff) {
  // The second F12 is left out on purpose, so the picture shows the status line with the mode
  // still active. The text starts behind the border, and each name is padded to 12 characters,
  // which covers a longer one shown before.
  EditRun run = RunEdit({"abc"}, "<F12><Ctrl-Left>", {}, Window());
  EXPECT_EQ(run.snap.rows[2].substr(1, 12), "Shrink Mode ");
  EXPECT_FALSE(TheConsole().scrollLock()) << "Esc ended the loop and Scroll Lock";
  run = RunEdit({"abc"}, "<F12><Shift-Up>", {}, Window());
  EXPECT_EQ(run.snap.rows[2].substr(1, 12), "Grow Mode   ");
  run = RunEdit({"abc"}, "<F12><Shift-Up><Left>", {}, Window());
  EXPECT_EQ(run.snap.rows[2].substr(1, 12), "Move Mode   ");
  run = RunEdit({"abc"}, "<F12><Left><F12>", {}, Window());
  EXPECT_EQ(run.snap.rows[2].substr(1, 12), "NONAME.TXT  ") << "F12 again ends it";
}

TEST(Resize, NotRunUnderNoResize) {
  EditLinesOptions noResize;
  noResize.noResize = true;
  RunEdit({"abc"}, "<F12><Right><F12>", noResize, Window());
  EXPECT_EQ(Corners(Ed().fileWindow), (std::vector<int>{1, 1, 30, 8}));
}

// The text is 28 columns wide and ten steps make it 18. With "y" the wrap width follows and the
// line breaks after "cccc", since adding "dddd" would need 19. With "n" the width stays 28 and the
// line isn't touched, although it is 29 characters long.
TEST(Resize, AChangedWidthOffersToReformatToIt) {
  EditLinesOptions wrap;
  wrap.wrap = true;
  EditRun yes = RunEdit({"aaaa bbbb cccc dddd eeee ffff", "end"}, "<F12>" + Times(10, "<Ctrl-Left>") + "<F12>y",
                        wrap, Window());
  EXPECT_EQ(WordWrapWidth(), 18);
  EXPECT_EQ(yes.out.lines, (std::vector<std::string>{"aaaa bbbb cccc", "dddd eeee ffff", "end"}));

  EditRun no = RunEdit({"aaaa bbbb cccc dddd eeee ffff", "end"}, "<F12>" + Times(10, "<Ctrl-Left>") + "<F12>n",
                       wrap, Window());
  EXPECT_EQ(WordWrapWidth(), 28);
  EXPECT_EQ(no.out.lines, (std::vector<std::string>{"aaaa bbbb cccc dddd eeee ffff", "end"}));
}

using ResizeFile = InDirectory;

TEST_F(ResizeFile, TheNewSizeLastsForTheNextFileEdit) {
  ScriptedBackend& be = *be_;
  SetFileWindow(1, 1, 30, 8, 1, "");
  be.type("<F12><Right><Right><F12><Esc>");
  EditFile("");
  EXPECT_EQ(Corners(Ed().fileWindow), (std::vector<int>{3, 1, 32, 8}));
  uint8_t corner = 0;
  // Reads the screen while the second edit is open, at the column where the first edit left the
  // window's top left corner. One Esc then ends the edit.
  be.onIdle = [&] {
    corner = TheConsole().cell(3, 1).ch;
    be.type("<Esc>");
    be.onIdle = nullptr;
  };
  EditFile("");
  EXPECT_EQ(corner, 0xDA) << "the next edit opens where the window was left";
}

}  // namespace
}  // namespace vx::invoketest
