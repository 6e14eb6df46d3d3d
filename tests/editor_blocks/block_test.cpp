// Marking, copying, moving and deleting blocks through key scripts.
#include <gtest/gtest.h>

#include "editor/state.h"
#include "harness.h"

namespace vx::editortest {
namespace {

using Lines = std::vector<std::string>;

const Lines Five = {"one", "two", "three", "four", "five", "six"};

// One key script with the document before and after it. Adding a case needs no new test code.
struct BlockCase {
  const char* name;
  Lines before;
  const char* keys;
  Lines after;
};
// The test library prints a parameter through this operator, so a failing case shows its name and
// not its raw bytes.
std::ostream& operator<<(std::ostream& os, const BlockCase& c) { return os << c.name; }

class BlockEdit : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockEdit, GivesTheDocument) {
  const BlockCase& c = GetParam();
  // Compares the lines the edit returns, not the screen, so a drawing error does not show up here.
  EditRun run = RunEdit(c.before, c.keys);
  EXPECT_EQ(run.out.lines, c.after);
}

// Lines 2 to 4 whole: start at line 2 column 1, end at column 1 of line 5.
constexpr const char* Lines2To4 = "<Down><F7><Down><Down><Down><F8>";

INSTANTIATE_TEST_SUITE_P(
    Keys, BlockEdit,
    testing::Values(
        BlockCase{"delete lines 2 to 4 whole", Five, "<Down><F7><Down><Down><Down><F8><Ctrl-K>y",
                  {"one", "five", "six"}},
        BlockCase{"copy lines 2 to 4 before line 6", Five,
                  "<Down><F7><Down><Down><Down><F8><Down><Ctrl-K>c",
                  {"one", "two", "three", "four", "five", "two", "three", "four", "six"}},
        BlockCase{"copy lines 2 to 4 before line 1", Five, "<Down><F7><Down><Down><Down><F8><Ctrl-PgUp><Ctrl-K>c",
                  {"two", "three", "four", "one", "two", "three", "four", "five", "six"}},
        BlockCase{"move lines 2 to 4 to the end of the document", {"one", "two", "three", "four", "five", ""},
                  "<Down><F7><Down><Down><Down><F8><Down><Down><Ctrl-K>v",
                  {"one", "five", "two", "three", "four", ""}},
        BlockCase{"move lines 4 and 5 before line 1", Five, "<Down><Down><Down><F7><Down><Down><F8><Ctrl-PgUp><Ctrl-K>v",
                  {"four", "five", "one", "two", "three", "six"}},
        BlockCase{"copy into the middle of a line splits it", {"abcdef", "123456", "xxyy"},
                  // block: "cdef" / "12"; cursor between xx and yy
                  "<Right><Right><F7><Down><Home><Right><Right><F8><Down><Home><Right><Right><Ctrl-K>c",
                  {"abcdef", "123456", "xxcdef", "12yy"}},
        BlockCase{"whole-line copy into a line keeps its tail on a line of its own", {"ab", "cd", "xy"},
                  "<F7><Down><Down><F8><Right><Ctrl-K>c", {"ab", "cd", "xab", "cd", "y"}},
        BlockCase{"delete columns 2 to the end of a one-line block", {"abcd", "x"},
                  "<Right><F7><End><F8><Ctrl-K>y", {"a", "x"}},
        BlockCase{"delete a whole one-line block removes the line", {"abcd", "x"},
                  "<F7><End><F8><Ctrl-K>y", {"x"}},
        BlockCase{"delete a partial multi-line block joins the lines", {"abcd", "efgh", "ijkl"},
                  "<Right><F7><Down><Down><Right><Right><F8><Ctrl-K>y", {"al"}},
        BlockCase{"delete everything leaves one empty line", {"ab", "cd"},
                  "<F7><Down><End><F8><Ctrl-K>y", {""}},
        BlockCase{"copy within a line, block after the cursor", {"abcXYZ"},
                  "<Right><Right><Right><F7><End><F8><Home><Ctrl-K>c", {"XYZabcXYZ"}},
        BlockCase{"move within a line, block after the cursor", {"abcXYZ"},
                  "<Right><Right><Right><F7><End><F8><Home><Ctrl-K>v", {"XYZabc"}},
        BlockCase{"move within a line, block before the cursor", {"XYabc"},
                  "<F7><Right><Right><F8><End><Ctrl-K>v", {"abcXY"}},
        BlockCase{"copy within a line pads to the cursor", {"ab"},
                  "<F7><End><F8><Right><Right><Ctrl-K>c", {"ab  ab"}},
        BlockCase{"copy with the cursor inside the block does nothing", {"abcdef"},
                  "<F7><End><F8><Home><Right><Right><Ctrl-K>c", {"abcdef"}},
        BlockCase{"copy from a line inside the block goes after it", Five,
                  "<Down><F7><Down><Down><Down><F8><Up><Ctrl-K>c",
                  {"one", "two", "three", "four", "two", "three", "four", "five", "six"}},
        BlockCase{"moving a block into itself does nothing", {"abcd", "efgh", "ijkl"},
                  "<Right><F7><Down><Down><Right><F8><Up><Up><End><Ctrl-K>v", {"abcd", "efgh", "ijkl"}},
        BlockCase{"moving a block that ends beyond an empty line to its own start", {"ab", "", "x"},
                  "<F7><Down><Right><Right><F8><Ctrl-PgUp><Ctrl-K>v", {"ab", "", "x"}}));

TEST(Block, MarkingEndAtColumnOneTakesTheLinesAboveWhole) {
  EditRun run = RunEdit(Five, Lines2To4);
  (void)run;
  // The block outlives the edit in the state record.
  const editor::Block& b = editor::Ed().block;
  EXPECT_TRUE(b.marked);
  EXPECT_EQ(b.startLine, 2);
  EXPECT_EQ(b.startCol, 1);
  EXPECT_EQ(b.endLine, 4);
  EXPECT_EQ(b.endCol, editor::BlockToLineEnd);
  EXPECT_FALSE(b.partialEnd);
  EXPECT_EQ(b.firstText, "two");
  EXPECT_EQ(b.lastText, "");
}

TEST(Block, StartAfterTheEndLeavesItUnmarkedUntilANewEnd) {
  RunEdit(Five, "<Down><F8><Down><Down><F7>");
  EXPECT_FALSE(editor::Ed().block.marked);
  RunEdit(Five, "<Down><F8><Down><Down><F7><Down><F8>");
  EXPECT_TRUE(editor::Ed().block.marked);
  EXPECT_EQ(editor::Ed().block.endLine, 4);  // column 1 of line 5: line 4 whole
}

TEST(Block, GoToStartAndEnd) {
  EditRun run = RunEdit({"abcdef", "ghijkl"}, "<Right><Right><F7><Down><Right><F8><Ctrl-Q>b");
  EXPECT_EQ(run.snap.cur.line, 1);
  EXPECT_EQ(run.snap.cur.col, 3);
  // Ctrl-PgUp first takes the cursor away from the end, as the jump would otherwise have nothing
  // to prove.
  run = RunEdit({"abcdef", "ghijkl"}, "<Right><Right><F7><Down><Right><F8><Ctrl-PgUp><Ctrl-Q>k");
  EXPECT_EQ(run.snap.cur.line, 2);
  EXPECT_EQ(run.snap.cur.col, 4);
}

TEST(Block, CopyBecomesTheMarkedBlock) {
  RunEdit({"ab", "cd", "ef"}, "<F7><Down><F8><Down><Ctrl-K>c");
  const editor::Block& b = editor::Ed().block;
  EXPECT_TRUE(b.marked);
  EXPECT_EQ(b.startLine, 3);
  EXPECT_EQ(b.endLine, 3);
  EXPECT_EQ(b.firstText, "ab");
}

TEST(Block, MoveLeavesTheCursorAtTheMovedBlock) {
  EditRun run = RunEdit({"one", "two", "three", "four"}, "<F7><Down><F8><Down><Down><Ctrl-K>v");
  EXPECT_EQ(run.out.lines, (Lines{"two", "three", "one", "four"}));
  EXPECT_EQ(editor::Ed().block.startLine, 3);
  EXPECT_EQ(run.snap.cur.line, 3);
}

TEST(Block, RefusesLinesTooLong) {
  std::string long200(200, 'a');
  // The 200 characters would go into a line of 100, giving 300. The refusal has to come before any
  // change, so both lines are compared in full.
  EditRun run = RunEdit({long200, std::string(100, 'b')},
                        "<F7><End><F8><Down><Home><Right><Right><Ctrl-K>c");
  EXPECT_TRUE(Shows(run, "Line too long... Only 254 Characters possible."));
  EXPECT_EQ(run.out.lines, (Lines{long200, std::string(100, 'b')}));
  // Deleting a block whose joined line would pass 254 characters.
  run = RunEdit({std::string(200, 'a'), "x", std::string(200, 'c')},
                "<End><F7><Down><Down><Home><Right><Right><F8><Ctrl-K>y");
  EXPECT_TRUE(Shows(run, "Line too long"));
  EXPECT_EQ(run.out.lines.size(), 3u);
}

TEST(Block, RefusesACopyBeyondMaxLines) {
  Lines many(1020, "x");
  EditRun run = RunEdit(many, "<F7><Down><Down><Down><Down><Down><Down><F8><Ctrl-K>c");
  EXPECT_TRUE(Shows(run, "Block too long."));
  EXPECT_EQ(run.out.lines.size(), 1020u);
}

TEST(Block, CommandsThatNeedABlockDoNothingWithoutOne) {
  // The script sets no marks, so the result also depends on the edit not taking over a block that
  // an earlier test left in the state record.
  EditRun run = RunEdit({"ab", "cd"}, "<Down><Ctrl-K>c<Ctrl-K>v<Ctrl-K>y<Ctrl-Q>b");
  EXPECT_EQ(run.out.lines, (Lines{"ab", "cd"}));
  // The commands are ignored silently: a missing block does not even cause a beep.
  EXPECT_TRUE(run.beeps.empty());
}

}  // namespace
}  // namespace vx::editortest
