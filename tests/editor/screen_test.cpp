// What the editor shows: status line, ruler, text rows, block colours,
// scrolling.
#include <gtest/gtest.h>

#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "harness.h"

namespace vx::editortest {
namespace {

using Lines = std::vector<std::string>;

// Full-screen bordered window: status on row 2 from column 2, text rows
// 3..24 (3..23 with the ruler), 78 columns wide.
constexpr int StatusRow = 2, TextTop = 3, TextLeft = 2, Width = 78;

// Rows are indexed by the screen row number itself, but characters in a row by column less one, so
// column 2 is offset 1. The same shift holds for each direct use of snap.rows below.
std::string StatusOf(const EditRun& run) { return run.snap.rows[StatusRow].substr(TextLeft - 1, Width); }
std::string TextRow(const EditRun& run, int row) {
  return run.snap.rows[size_t(TextTop + row - 1)].substr(TextLeft - 1, Width);
}
// Cuts as well as pads, because resize works both ways. Expected texts therefore must not be
// longer than n, or their tail would drop out of the comparison unnoticed.
std::string Padded(std::string s, size_t n = Width) {
  s.resize(n, ' ');
  return s;
}

// The status strings fix the width of each field: the name takes 12 characters and a blank, so
// "Line" starts at the same place in all three cases. In the second case End on "hello" gives
// column 6 and two Rights give 8, as the cursor may stand beyond the text. The first case also
// shows the directory being dropped and the name put in capitals.
TEST(StatusLine, ShowsNamePositionAndModesFieldByField) {
  struct Case {
    const char* name;
    const char* keys;
    bool wrap;
    bool memo;
    std::string status;
  } cases[] = {
      {"c:\\text\\letter.reg", "", false, false,
       "LETTER.REG   Line 1     Col 1   Insert    Wrap OFF      "},
      {"ABCDEFGH.TXT", "<End><Right><Right><Ins>", true, false,
       "ABCDEFGH.TXT Line 1     Col 8   OverWrite Wrap ON       "},
      {"", "<Down>", false, true, " >> MEMO <<  Line 2     Col 1   Insert    Wrap OFF      "},
  };
  for (const Case& c : cases) {
    EditLinesOptions opt;
    opt.name = c.name;
    opt.wrap = c.wrap;
    opt.memo = c.memo;
    EditRun run = RunEdit({"hello", "x"}, c.keys, opt);
    EXPECT_EQ(StatusOf(run), Padded(c.status)) << c.name;
  }
  // Without a status line the text area grows upwards, so the row read as StatusRow here holds the
  // first text line.
  EditLinesOptions none;
  none.noStatus = true;
  EditRun run = RunEdit({"hello"}, "", none);
  EXPECT_EQ(run.snap.rows[StatusRow].substr(1, 5), "hello") << "without status the text starts one row higher";
}

TEST(StatusLine, IsCutToANarrowWindow) {
  EditRun run = RunEdit({"abc"}, "<End>", {}, SmallWindow());
  // The 28 columns end just after "Col ": 13 for the name, 11 for the line field and 4 more. The
  // column number itself no longer fits and is dropped, not wrapped or squeezed.
  EXPECT_EQ(run.snap.rows[StatusRow].substr(1, 28), "NONAME.TXT   Line 1     Col ");
  EXPECT_EQ(run.snap.rows[StatusRow][29], '\xB3') << "the border is untouched";
}

TEST(Ruler, ShowsDotsDigitsAndTheWrapMarkOnlyWhenVisible) {
  EditLinesOptions opt;
  opt.ruler = true;
  opt.wrap = true;
  opt.wrapWidth = 20;
  EditRun run = RunEdit({"abc"}, "", opt);
  // The ruler takes the last row inside the border, row 24, which is why the text then ends at row
  // 23.
  std::string ruler = run.snap.rows[24].substr(TextLeft - 1, Width);
  std::string dots(9, '\xF9');
  // Each tenth column carries its tens digit. Column 20 would show 2, but the wrap mark for
  // wrapWidth 20 replaces it, so the row reads 1, ], 3 at columns 10, 20 and 30.
  EXPECT_EQ(ruler.substr(0, 30), dots + "1" + dots + "]" + dots + "3");
  EXPECT_EQ(ruler[69], '7');

  // Scrolled so that column 20 is out of view: no mark.
  std::string keys;
  // A hundred Rights from column 1 end at column 101. The view then starts at 101 - 78 + 1 = 24,
  // which puts column 20 just out of sight on the left.
  for (int i = 0; i < 100; ++i) keys += "<Right>";
  run = RunEdit({"abc"}, keys, opt);
  ruler = run.snap.rows[24].substr(TextLeft - 1, Width);
  EXPECT_EQ(ruler.find(']'), std::string::npos);
  EXPECT_EQ(run.snap.cur.firstCol, 101 - Width + 1);
  // Column 100 is at offset 100 - 24 = 76. Its tens count is 10, of which the last digit is shown.
  EXPECT_EQ(ruler[size_t(100 - run.snap.cur.firstCol)], '0') << "column 100 carries 0";
}

TEST(TextArea, ShowsA255CharacterLineFromAnyFirstColumn) {
  std::string line;
  // Neighbouring letters differ, so a view that is off by one column fails the comparison.
  for (int i = 0; i < 255; ++i) line += char('A' + i % 26);
  EditRun run = RunEdit({line}, "<End>");
  EXPECT_EQ(run.snap.cur.col, 254);
  // The cursor at 254 is kept in the last window column, so the view starts at 254 - 78 + 1 = 177.
  int first = 254 - Width + 1;
  EXPECT_EQ(run.snap.cur.firstCol, first);
  EXPECT_EQ(run.snap.cur.screenCol, Width);
  EXPECT_EQ(TextRow(run, 1), line.substr(size_t(first - 1), Width));
  run = RunEdit({line}, "<End><Right><Right>");
  EXPECT_EQ(run.snap.cur.col, 255) << "the cursor stops at column 255";
  // One column further on the view starts at 178, which is offset 177, hence first without the -1.
  // The 78 characters from there run exactly to the end of the line.
  EXPECT_EQ(TextRow(run, 1), line.substr(size_t(first), Width));
  std::string rights;
  // 79 Rights lead to column 80 and a view from column 3, so of "abcd" only "cd" is left.
  for (int i = 0; i < Width + 1; ++i) rights += "<Right>";
  run = RunEdit({"abcd"}, rights);
  EXPECT_EQ(run.snap.cur.firstCol, 3);
  EXPECT_EQ(TextRow(run, 1), Padded("cd")) << "columns beyond the line show blanks";
  run = RunEdit({line}, "<End><Home>");
  EXPECT_EQ(TextRow(run, 1), line.substr(0, Width));
}

// End moves right from column 1, so a short line is shown from its
// start even when the view was scrolled for a longer one.
TEST(TextArea, EndOnAShortLineAfterAScrolledOneShowsItFromColumn1) {
  // The first End scrolls the view to column 24. If the second one moved the view back just far
  // enough to show column 4, the text would lie left of it and the row would look empty.
  EditRun run = RunEdit({std::string(100, 'x'), "abc"}, "<End><Down><End>");
  EXPECT_EQ(run.snap.cur.col, 4);
  EXPECT_EQ(run.snap.cur.firstCol, 1);
  EXPECT_EQ(run.snap.cur.screenCol, 4);
  EXPECT_EQ(TextRow(run, 2), Padded("abc"));
  // The first line leaves the view at column 34, where column 41 would already be visible in
  // window column 8. The expected start of 14 proves that End works the view out anew from column
  // 1.
  run = RunEdit({std::string(60, 'x'), std::string(40, 'y')}, "<End><Down><End>", {}, SmallWindow());
  EXPECT_EQ(run.snap.cur.firstCol, 41 - 28 + 1) << "a line wider than the window ends in its last column";
  EXPECT_EQ(run.snap.cur.screenCol, 28);
}

TEST(TextArea, SingleRowScrollsKeepTheRowsInOrder) {
  Lines doc;
  for (int i = 1; i <= 12; ++i) doc.push_back("line" + std::to_string(i));
  // Height 5: five Downs scroll one row.
  EditRun run = RunEdit(doc, "<Down><Down><Down><Down><Down>", {}, SmallWindow());
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(run.snap.rows[size_t(2 + r)].substr(1, 6), Padded("line" + std::to_string(r + 1), 6));
  EXPECT_EQ(run.snap.cur.row, 5);
  run = RunEdit(doc, "<Down><Down><Down><Down><Down><Up><Up><Up><Up><Up>", {}, SmallWindow());
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(run.snap.rows[size_t(2 + r)].substr(1, 6), Padded("line" + std::to_string(r), 6));
  EXPECT_EQ(run.snap.cur.row, 1);
  EXPECT_EQ(run.snap.cur.line, 1);
}

TEST(TextArea, PagingKeepsTheRowAndEndsOnTheLastLine) {
  Lines doc;
  for (int i = 1; i <= 12; ++i) doc.push_back("line" + std::to_string(i));
  struct Case {
    const char* keys;
    int line, row;
  } cases[] = {
      {"<PgDn>", 6, 1},
      {"<PgDn><PgDn>", 11, 1},
      {"<PgDn><PgDn><PgDn>", 12, 2},
      {"<PgDn><PgDn><PgDn><PgUp>", 7, 2},
      {"<Down><PgUp>", 1, 1},
      {"<Ctrl-PgDn><Ctrl-PgUp>", 1, 1},
  };
  for (const Case& c : cases) {
    EditRun run = RunEdit(doc, c.keys, {}, SmallWindow());
    EXPECT_EQ(run.snap.cur.line, c.line) << c.keys;
    EXPECT_EQ(run.snap.cur.row, c.row) << c.keys;
  }
}

TEST(TextArea, CtrlPgDnOnTwiceTheHeightShowsOnlyTheLastLineInRow1) {
  Lines doc;
  for (int i = 1; i <= 10; ++i) doc.push_back("line" + std::to_string(i));
  EditRun run = RunEdit(doc, "<Ctrl-PgDn>", {}, SmallWindow());
  EXPECT_EQ(run.snap.cur.line, 10);
  EXPECT_EQ(run.snap.cur.row, 1);
  EXPECT_EQ(run.snap.rows[3].substr(1, 28), Padded("line10", 28));
  for (int r = 4; r <= 7; ++r) EXPECT_EQ(run.snap.rows[size_t(r)].substr(1, 28), Padded("", 28)) << r;
  // A document of 12 lines: the last screenful starts at line 11.
  doc.push_back("line11");
  doc.push_back("line12");
  run = RunEdit(doc, "<Ctrl-Q>c", {}, SmallWindow());
  EXPECT_EQ(run.snap.cur.row, 2);
  EXPECT_EQ(run.snap.rows[3].substr(1, 6), "line11");
}

// An edit starts in insert mode with the block cursor, and one Ins switches to overwriting with
// the line cursor.
TEST(TextArea, CursorShapeFollowsInsertMode) {
  EXPECT_EQ(RunEdit({"a"}, "").snap.shape, CursorShape::Block);
  EXPECT_EQ(RunEdit({"a"}, "<Ins>").snap.shape, CursorShape::Line);
}

// Block drawing, set up directly (marking arrives with the block commands).
class BlockColours : public testing::Test {
 protected:
  void Draw(int sl, int sc, int el, int ec, int firstCol = 1) {
    UseScriptedConsole();
    InitEditor();
    using namespace editor;
    BeginEdit(EditKind::File);
    ApplyWindowAndModes();
    ASSERT_TRUE(AllocateStore(100));
    Store().store(1, "abcdef");
    Store().openLine(2);
    Store().store(2, "ghijkl");
    Store().openLine(3);
    Store().store(3, "mnopqr");
    Block& b = Ed().block;
    b.startLine = sl, b.startCol = sc, b.endLine = el, b.endCol = ec;
    RecomputeBlock();
    Ed().cur.firstCol = firstCol;
    DrawEditScreen();
  }
  // Closes the edit that Draw began. A test that draws twice has to call EndEdit itself in
  // between.
  void TearDown() override { editor::EndEdit(); }
  // Per text column of row r: 'B' block colour, '.' text colour.
  std::string Colours(int r, int n = 10) {
    std::string s;
    uint8_t block = editor::PairAttr(editor::Pair::Block);
    // Any attribute other than the block's gives a dot, so a dot does not prove the text colour.
    for (int x = 0; x < n; ++x) s += TheConsole().cell(TextLeft + x, TextTop + r - 1).attr == block ? 'B' : '.';
    return s;
  }
};

TEST_F(BlockColours, StartAndEndLinesAreDrawnInSegments) {
  Draw(1, 3, 3, 2);
  EXPECT_EQ(Colours(1), "..BBBBBBBB") << "marked colour runs past the text to the edge";
  EXPECT_EQ(Colours(2), "BBBBBBBBBB");
  EXPECT_EQ(Colours(3), "B.........");
  EXPECT_EQ(Colours(4), "..........");
  EXPECT_EQ(Colours(1, Width).back(), 'B');
}

TEST_F(BlockColours, OneLineBlocks) {
  // Columns 2 and 3 of "ghijkl" are marked, since end column 4 is left out, and firstText is "hi".
  Draw(2, 2, 2, 4);
  EXPECT_EQ(Colours(1), "..........");
  EXPECT_EQ(Colours(2), ".BB.......");
  EXPECT_EQ(editor::Ed().block.firstText, "hi");
}

TEST_F(BlockColours, EndColumn255MarksToTheRightEdge) {
  Draw(2, 3, 2, 255);
  EXPECT_EQ(Colours(2, Width), ".." + std::string(Width - 2, 'B'));
  editor::EndEdit();
  Draw(1, 1, 2, 255);
  EXPECT_EQ(Colours(2, Width), std::string(Width, 'B'));
  EXPECT_EQ(Colours(3), "..........");
  // With the end at column 255 the last line belongs to the block as a whole, so no partial text
  // is kept for it.
  EXPECT_EQ(editor::Ed().block.lastText, "");
  EXPECT_EQ(editor::Ed().block.firstText, "abcdef");
}

TEST_F(BlockColours, ScrolledViewCutsTheSegments) {
  Draw(1, 5, 2, 3, 4);  // columns 4.. shown
  // Window column 1 shows text column 4, so a block from column 5 starts in the second cell.
  EXPECT_EQ(Colours(1, 4), ".BBB");
  EXPECT_EQ(Colours(2, 3), "...") << "end column 3 lies left of the view";
}

}  // namespace
}  // namespace vx::editortest

namespace vx::editortest {
namespace {

TEST(Palettes, DefaultsFollowTheDisplayAndTheKindOfEdit) {
  struct Case {
    bool colour, memo;
    uint8_t text, status, border;
  } cases[] = {
      {true, false, Attr(14, 1), Attr(7, 1), Attr(7, 1)},
      {false, false, Attr(15, 0), Attr(7, 0), Attr(7, 0)},
      {true, true, Attr(14, 0), Attr(15, 2), Attr(15, 2)},
      {false, true, Attr(15, 0), Attr(7, 0), Attr(7, 0)},
  };
  // Only the colour display tells a memo from a file edit: text goes from Attr(14, 1) to Attr(14,
  // 0), status and border from Attr(7, 1) to Attr(15, 2). The two monochrome cases are alike.
  for (const Case& c : cases) {
    ScriptedBackend& be = UseScriptedConsole();
    be.setColour(c.colour);
    InitEditor();
    // The key is queued before EditLines runs, so the edit finds its end at once. The cells are
    // read after it has returned, from what is left on the console.
    be.type("<Esc>");
    EditLinesOptions opt;
    opt.memo = c.memo;
    EditLines({"abc"}, {}, opt);
    EXPECT_EQ(TheConsole().cell(TextLeft, TextTop).attr, c.text) << c.colour << c.memo;
    EXPECT_EQ(TheConsole().cell(TextLeft, StatusRow).attr, c.status) << c.colour << c.memo;
    EXPECT_EQ(TheConsole().cell(1, 1).attr, c.border) << c.colour << c.memo;
  }
}

}  // namespace
}  // namespace vx::editortest
