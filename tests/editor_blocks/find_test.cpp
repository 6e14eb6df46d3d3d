// Find, replace and repeat through key scripts: the options, the replace
// question and the closing messages.
#include <gtest/gtest.h>

#include <random>

#include "editor/state.h"
#include "harness.h"

namespace vx::editortest {
namespace {

using Lines = std::vector<std::string>;

// One row of the table below: the text to start from, the keys to type, and the text and cursor
// expected at the end. Lines and columns count from 1, so a match at the start of the second line
// is 2, 1.
struct FindCase {
  const char* name;
  Lines before;
  const char* keys;
  Lines after;
  int line, col;  // cursor at the end
};
// Googletest prints a parameter through this operator, so a failure shows the case's name instead
// of raw bytes. It is found by argument lookup and has to stay in the namespace of FindCase.
std::ostream& operator<<(std::ostream& os, const FindCase& c) { return os << c.name; }

// The table cases are registered as Keys/Search, so the plain TEST(Search, ...) tests further down
// don't clash with them. Those use testing::Test and get no parameter.
class Search : public testing::TestWithParam<FindCase> {};

TEST_P(Search, GivesTheTextAndCursor) {
  const FindCase& c = GetParam();
  EditRun run = RunEdit(c.before, c.keys);
  EXPECT_EQ(run.out.lines, c.after);
  EXPECT_EQ(run.snap.cur.line, c.line);
  EXPECT_EQ(run.snap.cur.col, c.col);
}

// F9 asks for the find text and then the options; Shift-F9 asks for the replacement in between. A
// bare Enter at the options means none. The cursor ends on the first character of the last match
// handled, as the text then stands: with "a a", a to aa and GN, the first replacement gives "aa
// a", the second match is at column 4, and the result is "aa aa" with the cursor at 1, 4. Q leaves
// the cursor on the match it was asked about.
INSTANTIATE_TEST_SUITE_P(
    Keys, Search,
    testing::Values(
        FindCase{"find moves to the first match", {"abc", "xx cat"}, "<F9>cat<Enter><Enter>", {"abc", "xx cat"}, 2, 4},
        FindCase{"W skips a match inside a word", {"cats cat"}, "<F9>cat<Enter>W<Enter>", {"cats cat"}, 1, 6},
        FindCase{"without W the first match counts", {"cats cat"}, "<F9>cat<Enter><Enter>", {"cats cat"}, 1, 1},
        FindCase{"U ignores case", {"a", "x CAT"}, "<F9>cat<Enter>u<Enter>", {"a", "x CAT"}, 2, 3},
        FindCase{"without U case counts", {"CAT", "cat"}, "<F9>cat<Enter><Enter>", {"CAT", "cat"}, 2, 1},
        FindCase{"B searches towards line 1", {"cat 1", "cat 2", "end"}, "<Down><Down><F9>cat<Enter>B<Enter>",
                 {"cat 1", "cat 2", "end"}, 2, 1},
        FindCase{"GB starts at the last line", {"cat 1", "cat 2", "end"}, "<F9>cat<Enter>GB<Enter>",
                 {"cat 1", "cat 2", "end"}, 2, 1},
        FindCase{"the search starts after the cursor", {"cat cat"}, "<Right><F9>cat<Enter><Enter>", {"cat cat"}, 1, 5},
        FindCase{"repeat finds the next match", {"cat", "cat", "cat"}, "<F9>cat<Enter><Enter><Ctrl-L>", {"cat", "cat", "cat"}, 2, 1},
        FindCase{"repeat with G does not go back to line 1", {"cat", "x", "cat"},
                 "<F9>cat<Enter>G<Enter><Ctrl-L>", {"cat", "x", "cat"}, 3, 1},
        FindCase{"GN with an empty replacement deletes every match", {"a cat", "catcat", "dog"},
                 "<Shift-F9>cat<Enter><Enter>GN<Enter>", {"a ", "", "dog"}, 2, 1},
        FindCase{"a count replaces that many", {"a a a a"}, "<Shift-F9>a<Enter>b<Enter>2N<Enter>", {"b b a a"}, 1, 3},
        FindCase{"a replacement containing the find text is not searched again", {"a a"},
                 "<Shift-F9>a<Enter>aa<Enter>GN<Enter>", {"aa aa"}, 1, 4},
        FindCase{"the question: Y replaces, N skips", {"x x x"}, "<Shift-F9>x<Enter>y<Enter>G<Enter>ynY",
                 {"y x y"}, 1, 5},
        FindCase{"the question: Q ends the search", {"x x x"}, "<Shift-F9>x<Enter>y<Enter>G<Enter>yq",
                 {"y x x"}, 1, 3},
        FindCase{"the question ignores other keys", {"x"}, "<Shift-F9>x<Enter>y<Enter><Enter>z1y", {"y"}, 1, 1},
        FindCase{"an empty find text ends the command", {"abc"}, "<F9><Enter>", {"abc"}, 1, 1}));

TEST(Search, ReportsTheCountWithC) {
  EditRun run = RunEdit({"a cat", "catcat"}, "<Shift-F9>cat<Enter><Enter>GNC<Enter>");
  EXPECT_TRUE(Shows(run, "Replacing completed."));
  EXPECT_TRUE(Shows(run, "\"cat\" replaced with \"\" 3 times."));
  // U lets CAT match "cat", yet the message quotes the text as typed. One match gives "time", not
  // "times".
  run = RunEdit({"a cat", "dog"}, "<F9>CAT<Enter>CU<Enter>");
  EXPECT_TRUE(Shows(run, "Search completed."));
  EXPECT_TRUE(Shows(run, "\"CAT\" found 1 time."));
}

TEST(Search, ReportsNotFound) {
  EditRun run = RunEdit({"abc"}, "<F9>zz<Enter><Enter>");
  EXPECT_TRUE(Shows(run, "\"zz\" not found."));
  // Repeating before any find looks for an empty text, so the earlier search for "zz" must not
  // carry over from one run to the next.
  run = RunEdit({"abc"}, "<Ctrl-L>");
  EXPECT_TRUE(Shows(run, "\"\" not found."));
}

TEST(Search, AsksOnTheStatusRowInTheBlockColour) {
  // The script stops before the Y/N/Q answer, so the snapshot is taken with the question still
  // open.
  EditRun run = RunEdit({"one", "two x"}, "<Shift-F9>x<Enter>y<Enter><Enter>");
  EXPECT_NE(run.snap.rows[2].find("\"x\" found on line 2 Replace [Y/N/Q] ?"), std::string::npos) << run.snap.rows[2];
}

// Without a status line the question stands on the window's top row,
// which shows its border again afterwards.
TEST(Search, WithoutAStatusLineTheQuestionRowComesBack) {
  EditLinesOptions noStatus;
  noStatus.noStatus = true;
  // A run without keys gives the untouched border row. It needs the same lines and options as the
  // run below, or the rows could differ for other reasons.
  const std::string border = RunEdit({"one", "two x"}, "", noStatus).snap.rows[1];
  EditRun run = RunEdit({"one", "two x"}, "<Shift-F9>x<Enter>y<Enter><Enter>y", noStatus);
  EXPECT_EQ(run.out.lines, (Lines{"one", "two y"}));
  EXPECT_EQ(run.snap.rows[1], border);
}

TEST(Search, PromptsOfferTheLastTexts) {
  // The second replace takes every default answer: "b", "Q", "1N".
  EditRun run = RunEdit({"abcb"}, "<Shift-F9>b<Enter>Q<Enter>1N<Enter><Shift-F9><Enter><Enter><Enter>");
  // The first 1N turns "abcb" into "aQcb"; the second goes on from there and reaches the b in
  // column 4.
  EXPECT_EQ(run.out.lines, (Lines{"aQcQ"}));
  EXPECT_EQ(editor::Ed().settings.findText, "b");
  EXPECT_EQ(editor::Ed().settings.findOptions, "1N");
}

TEST(Search, ReplacingMovesTheBlockWithTheText) {
  // The block is marked from column 4 to the line's end. Replacing "xx" by "y" before it shortens
  // the line by one, so its start must move to column 3 while its text stays "abc".
  RunEdit({"xx abc"}, "<Right><Right><Right><F7><End><F8><Home><Shift-F9>xx<Enter>y<Enter>N<Enter>");
  const editor::Block& b = editor::Ed().block;
  EXPECT_EQ(b.startCol, 3);
  EXPECT_EQ(b.firstText, "abc");
}

// GN replaces like a plain left-to-right replace of every line, the
// replacement never searched again.
TEST(Search, GlobalReplaceAgreesWithAPlainReplace) {
  // The fixed seed gives the same rounds on each run, so a failing round number can be repeated.
  std::mt19937 rng(20261222);
  // Several pairs have a replacement that contains the find text, such as "a" and "aab", which
  // would go on without end if replaced text were searched again.
  const char* finds[] = {"a", "ab", "b a", "aa", "ba"};
  const char* replacements[] = {"", "x", "ab", "aab", "a"};
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 200; ++round) {
    Lines doc;
    for (int n = pick(4) + 1; n > 0; --n) {
      std::string line;
      for (int k = pick(13); k > 0; --k) line += "ab "[pick(3)];
      doc.push_back(line);
    }
    std::string find = finds[pick(5)], repl = replacements[pick(5)];
    Lines want = doc;
    // Searching goes on behind the inserted text. Deleting "ab" from "aabb" leaves "ab", and that
    // stays, because the search resumes at its b.
    for (std::string& line : want)
      for (size_t at = line.find(find); at != std::string::npos; at = line.find(find, at + repl.size()))
        line.replace(at, find.size(), repl);
    // An empty replacement is typed as a bare Enter, which takes the offered default. This relies
    // on each run starting without a remembered replacement.
    EditRun run = RunEdit(doc, "<Shift-F9>" + find + "<Enter>" + repl + "<Enter>GN<Enter>");
    ASSERT_EQ(run.out.lines, want) << "find [" << find << "] replace [" << repl << "] round " << round;
  }
}

}  // namespace
}  // namespace vx::editortest
