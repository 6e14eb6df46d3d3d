// Typing and line editing through key scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "editor/state.h"
#include "harness.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::editortest {
namespace {

using Lines = std::vector<std::string>;

// One table row gives the text before, the key script and the wrap setting, then the text and
// cursor expected afterwards. Lines and columns count from 1, so a cursor just past "abcd" is at
// column 5. Rows with wrap off pass 0 as wrapWidth.
struct EditCase {
  const char* name;
  Lines before;
  const char* keys;
  bool wrap;
  int wrapWidth;
  Lines after;
  int line, col;  // cursor at the end
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. A failing case then prints its name instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const EditCase& c) { return os << c.name; }

class Editing : public testing::TestWithParam<EditCase> {};

// The cursor comes from the snapshot taken when the script runs out, before the harness types its
// own Esc. The lines come from the finished edit: abandoning it still returns the changed text, so
// they show what the keys did.
TEST_P(Editing, GivesTheTextAndCursor) {
  const EditCase& c = GetParam();
  EditLinesOptions opt;
  opt.wrap = c.wrap;
  opt.wrapWidth = c.wrapWidth;
  EditRun run = RunEdit(c.before, c.keys, opt);
  EXPECT_EQ(run.out.lines, c.after);
  EXPECT_EQ(run.snap.cur.line, c.line);
  EXPECT_EQ(run.snap.cur.col, c.col);
}

// Kept as a separate std::string because a hex escape takes every hex digit that follows: "\xAEcd"
// in one literal would read c and d as part of the number. Being a std::string, it also lets "ab"
// + Soft concatenate.
const std::string Soft = "\xAE";  // the soft line end, 174

// Some rows rest on a count. With wrap width 10 a line keeps at most 9 characters: "abcd efg"
// takes the h, then the i moves the whole word, giving "abcd " and "efghi" with the cursor at 2,6.
// Joining puts one blank between the lines, so 200 + 1 + 54 = 255 characters is already refused. A
// blank typed past the end moves the cursor to column 5 but leaves "abc" stored; only a later
// letter makes it part of the line, as "abc x".
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    testing::Values(
        // typing
        EditCase{"insert", {"abd"}, "<Right><Right>c", false, 0, {"abcd"}, 1, 4},
        EditCase{"overwrite", {"abcd"}, "<Ins>XY", false, 0, {"XYcd"}, 1, 3},
        EditCase{"blank at the end is not kept", {"abc"}, "<End> ", false, 0, {"abc"}, 1, 5},
        EditCase{"letter after a blank keeps the blank", {"abc"}, "<End> x", false, 0, {"abc x"}, 1, 6},
        EditCase{"typing beyond the end pads", {"ab"}, "<End><Right><Right>x", false, 0, {"ab  x"}, 1, 6},
        EditCase{"typing drops a soft line end", {"ab" + Soft, "cd"}, "<End>x", true, 60, {"abx", "cd"}, 1, 4},
        EditCase{"Ctrl-Backspace deletes left", {"abc"}, "<End><#127>", false, 0, {"ab"}, 1, 3},
        EditCase{"literal control character", {""}, "<Ctrl-P><Ctrl-A>", false, 0, {"\x01"}, 1, 2},
        EditCase{"literal extended key gives its scan code", {""}, "<Ctrl-P><F1>", false, 0, {";"}, 1, 2},
        EditCase{"literal Enter is refused", {"a"}, "<Ctrl-P><Enter>", false, 0, {"a"}, 1, 1},
        // word wrap while typing (width 10)
        EditCase{"wrap moves the word being typed", {"abcd efg"}, "<End>hi", true, 10, {"abcd ", "efghi"}, 2, 6},
        EditCase{"wrap of one long word breaks at the cursor", {""}, "abcdefghij", true, 10, {"abcdefghi", "j"}, 2, 2},
        // in overwrite mode the break still opens a line: Enter there
        // would leave the word behind and type over what follows
        EditCase{"overwrite wrap on the last line keeps its text", {""}, "<Ins>abcdefghijk", true, 10, {"abcdefghi", "jk"}, 2, 3},
        EditCase{"overwrite wrap moves the word being typed", {"abcd efg", "next"}, "<Ins><End>hi", true, 10, {"abcd ", "efghi", "next"}, 2, 6},
        // new line
        EditCase{"Enter splits the line", {"abcdef"}, "<Right><Right><Right><Enter>", false, 0, {"abc", "def"}, 2, 1},
        EditCase{"Enter in overwrite mode inserts no line", {"abc", "def"}, "<Ins><Right><Enter>", false, 0, {"abc", "def"}, 2, 1},
        EditCase{"Enter indents like the line above", {"  abc"}, "<End><Enter>x", false, 0, {"  abc", "  x"}, 2, 4},
        EditCase{"Ctrl-N keeps the cursor at the end", {"abcdef"}, "<Right><Right><Right><Ctrl-N>", false, 0, {"abc", "def"}, 1, 4},
        EditCase{"Tab goes to the next word above", {"abc   def", ""}, "<Down><Tab>x", false, 0, {"abc   def", "      x"}, 2, 8},
        EditCase{"Tab on line 1 does nothing", {"abc"}, "<Tab>", false, 0, {"abc"}, 1, 1},
        // deleting
        EditCase{"Backspace at column 1 after an empty line", {"", "abc"}, "<Down><Backspace>", false, 0, {" abc"}, 1, 1},
        EditCase{"Backspace at column 1 joins with one blank", {"abc", "def"}, "<Down><Backspace>", false, 0, {"abc def"}, 1, 4},
        EditCase{"Backspace right of the text only moves", {"abc", "def"}, "<End><Right><Backspace>", false, 0, {"abc", "def"}, 1, 4},
        EditCase{"Backspace inside the line", {"abc"}, "<End><Backspace><Backspace>", false, 0, {"a"}, 1, 2},
        EditCase{"Del beyond the end without wrap does nothing", {"abc", "def"}, "<End><Del>", false, 0, {"abc", "def"}, 1, 4},
        EditCase{"Del beyond the end with wrap joins with a blank", {"abc", "def"}, "<End><Del>", true, 60, {"abc def"}, 1, 4},
        EditCase{"Del on the soft line end joins without a blank", {"abc" + Soft, "def"}, "<End><Del>", true, 60, {"abcdef"}, 1, 4},
        EditCase{"Del keeps a soft line end on the last line", {"abc" + Soft}, "<End><Del>", true, 60, {"abc" + Soft}, 1, 4},
        EditCase{"join refused at 255 characters", {std::string(200, 'a'), std::string(54, 'b')}, "<End><Del>", true, 60,
                 {std::string(200, 'a'), std::string(54, 'b')}, 1, 201},
        EditCase{"Ctrl-T deletes a word, then the blanks", {"hello  world"}, "<Ctrl-T>", false, 0, {"  world"}, 1, 1},
        EditCase{"Ctrl-T on blanks", {"hello  world"}, "<Ctrl-T><Ctrl-T>", false, 0, {"world"}, 1, 1},
        EditCase{"Ctrl-T beyond the end joins", {"ab", "cd"}, "<End><Ctrl-T>", false, 0, {"ab cd"}, 1, 3},
        EditCase{"Ctrl-Y removes the line", {"a", "b", "c"}, "<Down><Right><Ctrl-Y>", false, 0, {"a", "c"}, 2, 1},
        EditCase{"Ctrl-Y on the last line empties it", {"a", "b"}, "<Down><Ctrl-Y>", false, 0, {"a", ""}, 2, 1},
        // cursor
        EditCase{"End with wrap stops on the soft line end", {"ab" + Soft}, "<End>", true, 60, {"ab" + Soft}, 1, 3},
        EditCase{"End without wrap ignores character 174", {"ab" + Soft + "c"}, "<End>", false, 0, {"ab" + Soft + "c"}, 1, 5},
        EditCase{"End without wrap on a soft line end goes back to column 1", {"ab" + Soft, "cd"}, "<Right><Right><End>", false, 0, {"ab" + Soft, "cd"}, 1, 1},
        EditCase{"word right", {"abc  def"}, "<Ctrl-Right>", false, 0, {"abc  def"}, 1, 6},
        EditCase{"word right at the end goes down", {"abc", "x"}, "<End><Ctrl-F>", false, 0, {"abc", "x"}, 2, 1},
        EditCase{"word left", {"x abc def"}, "<End><Left><Left><Ctrl-Left>", false, 0, {"x abc def"}, 1, 3},
        EditCase{"word left at column 1 goes to the line above", {"abc", "def"}, "<Down><Ctrl-A>", false, 0, {"abc", "def"}, 1, 3},
        EditCase{"go to line", {"a", "b", "c"}, "<Ctrl-O>n2<Enter>", false, 0, {"a", "b", "c"}, 2, 1},
        EditCase{"go to line beyond the end", {"a", "b", "c"}, "<Ctrl-O>n99<Enter>", false, 0, {"a", "b", "c"}, 3, 1},
        EditCase{"go to line with no number", {"a", "b", "c"}, "<Down><Ctrl-O>nx<Enter>", false, 0, {"a", "b", "c"}, 2, 1},
        // prefixes
        EditCase{"Ctrl-Q Ctrl-R is Ctrl-Q R", {"a", "b"}, "<Down><End><Ctrl-Q><Ctrl-R>", false, 0, {"a", "b"}, 1, 1},
        EditCase{"Ctrl-J waits for a second key", {""}, "<Ctrl-J>x", false, 0, {""}, 1, 1}),
    [](const testing::TestParamInfo<EditCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here and needs each name to be
      // unique. "word left" becomes "word_left", so two rows whose names differ only in
      // punctuation would collide.
      std::string n = info.param.name;
      // The cast to uint8_t matters because std::isalnum is undefined for negative values other
      // than EOF, which a plain char may hold.
      for (char& ch : n)
        if (!std::isalnum(uint8_t(ch))) ch = '_';
      return n;
    });

// The line already has 255 characters, so the x is dropped rather than wrapped or cut in, and the
// refusal is heard as two tones in a fixed order.
TEST(Typing, StopsAtTheLineLimitWithTwoTones) {
  std::string full(255, 'a');
  EditRun run = RunEdit({full}, "<End>x");
  EXPECT_EQ(run.out.lines, Lines{full});
  // This is an ASSERT because the next lines index the list; with fewer beeps they would read past
  // its end.
  ASSERT_EQ(run.beeps.size(), 2u);
  EXPECT_EQ(run.beeps[0].freq, 990);
  EXPECT_EQ(run.beeps[1].freq, 770);
}

// The key after Ctrl-P belongs to it even when the line is full: it is
// not run as a command (here Ctrl-Y would delete the line).
TEST(Typing, LiteralNextAtTheLineLimitTakesItsKey) {
  std::string full(255, 'a');
  // The second line makes a stray Ctrl-Y visible: if it ran as a command, the full line would go
  // and only "b" would remain.
  EditRun run = RunEdit({full, "b"}, "<Ctrl-P><Ctrl-Y>");
  EXPECT_EQ(run.out.lines, (Lines{full, "b"}));
  // Counting the beeps also shows that the swallowed key adds no tone of its own to the two for
  // the full line.
  EXPECT_EQ(run.beeps.size(), 2u) << "only the two tones";
}

// Breaking a line while overwriting has to open a new one, as the overwrite rows of the table
// above show. This checks that the mode itself survives the break: eleven letters at width 10
// force one, and afterwards both the status text and the cursor shape must still be those of
// overwrite mode.
TEST(Typing, OverwriteWrapKeepsOverwriteOnTheStatusLine) {
  EditLinesOptions opt;
  opt.wrap = true;
  opt.wrapWidth = 10;
  EditRun run = RunEdit({""}, "<Ins>abcdefghijk", opt);
  // Snapshot rows are indexed by screen row from 1, so this is the second row of the screen. The
  // row is added to the message so that a failure shows what stood there.
  EXPECT_NE(run.snap.rows[2].find("OverWrite"), std::string::npos) << run.snap.rows[2];
  EXPECT_EQ(run.snap.shape, CursorShape::Line);
}

TEST(Typing, NoEditIgnoresTypingAndRefusesEditingCommandsSilently) {
  EditLinesOptions opt;
  opt.noEdit = true;
  EditRun run = RunEdit({"abc", "def"}, "x<Del><Enter><Ctrl-Y><Ctrl-T><Tab><Down><Backspace><Shift-F10>", opt);
  EXPECT_EQ(run.out.lines, (Lines{"abc", "def"}));
  EXPECT_TRUE(run.beeps.empty());
  EXPECT_EQ(run.snap.cur.line, 2) << "cursor keys still work";
}

// These three prefixes have no second keys at all. The editor still has to read the next key as
// part of the command, so the x must not reach the text, and the failed command gives a single
// 2200 beep.
TEST(Keys, EmptyPrefixRowsWaitThenBeep) {
  for (const char* prefix : {"<Ctrl-J>", "<Ctrl-U>", "<Ctrl-Z>"}) {
    // Each round starts a new run, and the beep count below is for that run alone.
    EditRun run = RunEdit({""}, std::string(prefix) + "x");
    EXPECT_EQ(run.out.lines, Lines{""}) << prefix << ": the second key is not typed";
    ASSERT_EQ(run.beeps.size(), 1u) << prefix;
    EXPECT_EQ(run.beeps[0].freq, 2200);
  }
}

// The leading Ins switches to overwrite mode, and the commands after it are then refused without a
// sound, unlike a prefix with an unknown second key, which beeps. The letters c, v, r and h must
// be taken as second keys, or they would overwrite the text.
TEST(Keys, OverwriteModeRefusesBlockCopyMoveReadAndUnmark) {
  EditRun run = RunEdit({"abc"}, "<Ins><Ctrl-K>c<Ctrl-K>v<Ctrl-K>r<Ctrl-K>h<Ctrl-B>");
  EXPECT_TRUE(run.beeps.empty()) << "refused commands give no beep";
  EXPECT_EQ(run.out.lines, Lines{"abc"});
}

TEST(Deleting, DeleteAllTextLeavesAnUnnamedEmptyDocument) {
  EditLinesOptions opt;
  opt.name = "LETTER.REG";
  EditRun run = RunEdit({"abc", "def"}, "<Down><Shift-F10>y", opt);
  EXPECT_EQ(run.out.lines, Lines{""});
  // The two trailing blanks belong to the expected value: the name is padded to 12 characters. The
  // editor state is read here after the edit has ended, so it has to outlive EditLines.
  EXPECT_EQ(editor::Ed().displayName, "NONAME.TXT  ");
  EXPECT_EQ(run.snap.cur.line, 1);
  EXPECT_EQ(run.out.result, EditEnd::Unchanged) << "Esc on the cleared (unmodified) document";
}

// The n must be taken as the answer to the question. If it reached the text, the line would read
// "nabc".
TEST(Deleting, DeleteAllTextAnsweredNoKeepsTheText) {
  EditRun run = RunEdit({"abc"}, "<Shift-F10>n");
  EXPECT_EQ(run.out.lines, Lines{"abc"});
}

// The limit is lowered to the number of lines passed in, so the first Enter already needs a line
// too many. The edit then has to show the message, keep the text and still count as unchanged,
// since a single Esc ends it with no question.
TEST(NewLine, RefusedAtTheCapacityWithAMessage) {
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  editor::Ed().maxLines = 3;
  bool shown = false;
  be.onIdle = [&] {
    if (!shown) {
      // The callback runs while the editor waits for a key with the script used up, which is when
      // the message is on the screen. ScreenShows looks at one row at a time, so the message has
      // to fit on a single row to be found.
      shown = ScreenShows("Document can contain up to 3 lines.");
      be.type("<Esc>");  // closes the message
      be.type("<Esc>");  // ends the unchanged edit
    }
  };
  be.type("<Enter>");
  EditOutcome out = EditLines({"a", "b", "c"});
  EXPECT_TRUE(shown);
  EXPECT_EQ(out.lines, (Lines{"a", "b", "c"}));
  EXPECT_EQ(out.result, EditEnd::Unchanged);
}

// Enter that opens the last line the store can hold leaves the text
// where it is, so the block stays with it.
TEST(NewLine, OpeningTheLastLineKeepsTextAndBlockTogether) {
  // With room for two lines and one in use, Enter at column 2 would normally give "a" and "bcdef".
  // Here it opens an empty second line and "abcdef" stays whole, so the block's columns still
  // point at the same letters.
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  editor::Ed().maxLines = 2;
  editor::Block after;
  int idles = 0;
  be.onIdle = [&] {
    editor::Block& b = editor::Ed().block;
    if (++idles == 1) {
      // The end column is exclusive: columns 3 to 5 of "abcdef" cover "cd", the text checked
      // below. The bounds are set from the first idle call because the edit has to be open by
      // then, and RecomputeBlock must follow to bring marked and firstText into line with them.
      b.startLine = 1, b.startCol = 3, b.endLine = 1, b.endCol = 5;
      editor::RecomputeBlock();
      be.type("<Right><Enter>");
    } else if (idles == 2) {
      // Takes a copy while the edit is still open, because b refers to the live state that the end
      // of the edit may change. The y after Esc answers the abandon question, as the new line
      // modified the document.
      after = b;
      be.type("<Esc>y");
    }
  };
  EditOutcome out = EditLines({"abcdef"});
  EXPECT_EQ(out.lines, (Lines{"abcdef", ""}));
  EXPECT_TRUE(after.marked);
  EXPECT_EQ(after.firstText, "cd");
  EXPECT_EQ(after.startLine, 1);
  EXPECT_EQ(after.endLine, 1);
}

// --- exits ------------------------------------------------------------

struct ExitCase {
  const char* name;
  bool memo;
  const char* keys;
  // Compared as a plain number with both the outcome and EditResult. In the table 1 stands for
  // leaving without a change to keep, 0 for a finished edit and 2 for a document that was emptied
  // by Shift-F10.
  int16_t result;
};
std::ostream& operator<<(std::ostream& os, const ExitCase& c) { return os << c.name; }

class Exits : public testing::TestWithParam<ExitCase> {};

// Drives EditLines directly instead of through RunEdit, which types Esc by itself when the keys
// run out and would so decide the result. Here the script has to contain the exit.
TEST_P(Exits, SetTheResult) {
  const ExitCase& c = GetParam();
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  be.type(c.keys);
  EditLinesOptions opt;
  opt.memo = c.memo;
  EditOutcome out = EditLines({"abc"}, {}, opt);
  EXPECT_EQ(out.result, c.result);
  EXPECT_EQ(EditResult(), c.result);
  // Catches an exit that comes too early. In "x<Esc>y", if Esc left without asking, the y would
  // remain unread.
  EXPECT_EQ(be.keysLeft(), 0u) << "the edit ended with the last key";
}

// The longest script shows the path through the question: x modifies the text, Esc asks, n returns
// to the edit, Alt-Q asks again and y leaves with 1. For memos the result depends on the change:
// unchanged gives 1, changed gives 0, and emptied by Shift-F10 stays 2 under both Alt-X and
// Ctrl-End.
INSTANTIATE_TEST_SUITE_P(
    Keys, Exits,
    testing::Values(ExitCase{"Esc unchanged exits at once", false, "<Esc>", 1},
                    ExitCase{"Esc changed asks, Y abandons", false, "x<Esc>y", 1},
                    ExitCase{"Esc changed asks, N continues", false, "x<Esc>n<Alt-Q>y", 1},
                    ExitCase{"Alt-X unchanged file", false, "<Alt-X>", 0},
                    ExitCase{"Ctrl-K Ctrl-D is Ctrl-K D", false, "<Ctrl-K><Ctrl-D>", 0},
                    ExitCase{"Ctrl-W unchanged file", false, "<Ctrl-W>", 0},
                    ExitCase{"Ctrl-End unchanged file", false, "<Ctrl-End>", 0},
                    ExitCase{"Alt-X changed memo", true, "x<Alt-X>", 0},
                    ExitCase{"Alt-X unchanged memo", true, "<Alt-X>", 1},
                    ExitCase{"Alt-X emptied memo keeps 2", true, "<Shift-F10>y<Alt-X>", 2},
                    ExitCase{"Ctrl-End emptied memo keeps 2", true, "<Shift-F10>y<Ctrl-End>", 2},
                    ExitCase{"Ctrl-End after emptying a file does not save", false, "<Shift-F10>y<Ctrl-End>", 2},
                    ExitCase{"Esc changed memo asks", true, "x<Esc>y", 1}),
    [](const testing::TestParamInfo<ExitCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(uint8_t(ch))) ch = '_';
      return n;
    });

// Text typed after the document was emptied is saved by Ctrl-End; only
// a document that is still empty is left unsaved.
TEST(Exits, CtrlEndSavesTextTypedAfterEmptying) {
  // The directory is created once, outside the loop, so both rounds use the same path. The name is
  // built as a full path and does not depend on the current directory.
  vxtest::ScratchDir dir("vxedit", vxtest::ScratchDir::Enter::No);
  std::string name = dir.str() + "/NOTE.TXT";
  // std::tuple deduces const char* for the literals despite their different lengths, which gives
  // both entries the one type a braced range needs. Ctrl-Y empties the only line in both rounds;
  // in the first, "hello" is then typed and saved with a CR LF after it.
  for (auto [keys, want, result] : {std::tuple{"<Ctrl-Y>hello<Ctrl-End>", "hello\r\n", 0},
                                    std::tuple{"<Ctrl-Y><Ctrl-End>", "", 2}}) {
    ScriptedBackend& be = UseScriptedConsole();
    InitEditor();
    be.type(keys);
    EditLinesOptions opt;
    opt.name = name;
    EditOutcome out = EditLines({"abc"}, {}, opt);
    EXPECT_EQ(out.result, result) << keys;
    std::string text = vxtest::ReadFile(name);
    EXPECT_EQ(text, want) << keys;
    // Without this the second round would read the "hello" file of the first and fail, although
    // nothing was saved.
    std::remove(name.c_str());
  }
}

// The document is given with a full path, but the question shows only its last part. The callback
// runs while the question waits for its answer, so it can read the screen before it types the y.
TEST(Exits, AbandonQuestionNamesTheDocument) {
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  bool asked = false;
  be.onIdle = [&] {
    asked = ScreenShows("Abandon changes to LETTER.REG? [Y/N]");
    be.type("y");
  };
  be.type("x<Esc>");
  EditLinesOptions opt;
  opt.name = "C:\\TEXT\\LETTER.REG";
  EditOutcome out = EditLines({"abc"}, {}, opt);
  EXPECT_TRUE(asked);
  // Abandoning does not restore the old text in the outcome: the typed x is still there. A caller
  // has to go by the result, not by the lines.
  EXPECT_EQ(out.lines, Lines{"xabc"});
}

// Ctrl-Y on the only line empties the document, and EditResult reports 2 while the edit is still
// open. Finishing the memo with Ctrl-End then replaces this with 0, whereas a memo emptied by
// Shift-F10 keeps its 2.
TEST(Exits, DocumentEmptiedByDeletionHasResult2UntilQuit) {
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  be.type("<Ctrl-Y>");
  be.onIdle = [&] {
    EXPECT_EQ(EditResult(), 2);
    be.onIdle = nullptr;
    be.type("<Ctrl-End>");
  };
  EditLinesOptions opt;
  opt.memo = true;
  EditOutcome out = EditLines({"only line"}, {}, opt);
  EXPECT_EQ(out.lines, Lines{""});
  EXPECT_EQ(out.result, 0) << "a changed memo is stored";
}

}  // namespace
}  // namespace vx::editortest

namespace vx::editortest {
namespace {

// Block bounds follow the text through the editing commands. The block
// is set directly (marking arrives with the block commands).
struct BoundsCase {
  const char* name;
  std::vector<std::string> lines;
  // Start line, start column, end line and end column, all counted from 1, with the end column
  // exclusive.
  int sl, sc, el, ec;  // before
  const char* keys;
  // Compared only when marked is true, so the zeros in the unmarked row are not checked.
  int wantSl, wantSc, wantEl, wantEc;
  bool marked;
};
std::ostream& operator<<(std::ostream& os, const BoundsCase& c) { return os << c.name; }

class BlockBounds : public testing::TestWithParam<BoundsCase> {};

// The edit runs in three steps, one for each time the keys run out: set the block and type the
// script, copy the resulting block and press Esc, then answer the abandon question. The block
// cannot be set earlier, as it belongs to the open edit.
TEST_P(BlockBounds, FollowTheText) {
  const BoundsCase& c = GetParam();
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  int idles = 0;
  editor::Block after;
  be.onIdle = [&] {
    ++idles;
    if (idles == 1) {
      editor::Block& b = editor::Ed().block;
      b.startLine = c.sl, b.startCol = c.sc, b.endLine = c.el, b.endCol = c.ec;
      editor::RecomputeBlock();
      // The row sets only the bounds; RecomputeBlock has to derive marked from them. An ASSERT
      // here returns from the lambda alone, before the keys are typed, not from the test.
      ASSERT_TRUE(b.marked);
      be.type(c.keys);
    } else if (idles == 2) {
      after = editor::Ed().block;
      be.type("<Esc>");
    } else if (idles == 3) {
      be.type("y");
    }
  };
  EditLines(c.lines);
  EXPECT_EQ(after.marked, c.marked);
  if (!c.marked) return;
  EXPECT_EQ(after.startLine, c.wantSl);
  EXPECT_EQ(after.startCol, c.wantSc);
  EXPECT_EQ(after.endLine, c.wantEl);
  EXPECT_EQ(after.endCol, c.wantEc);
}

// Typing at the block's start extends it: an x at column 3 of "abcdef" moves the end from 5 to 6
// and leaves the start, so the block becomes "xcd". Joining "ab" and "cdef" shifts the lower
// line's columns by 3, two letters and the blank, so 1 to 3 become 4 to 6. When the end line is
// deleted, the end moves to the line above at column 255, which takes in all of that line.
INSTANTIATE_TEST_SUITE_P(
    Editing, BlockBounds,
    testing::Values(
        BoundsCase{"typing before the block", {"abcdef"}, 1, 3, 1, 5, "x", 1, 4, 1, 6, true},
        BoundsCase{"typing at its start joins the block", {"abcdef"}, 1, 3, 1, 5, "<Right><Right>x", 1, 3, 1, 6, true},
        BoundsCase{"typing after it", {"abcdef"}, 1, 3, 1, 5, "<End>x", 1, 3, 1, 5, true},
        BoundsCase{"Enter before the block", {"abcdef", "gh"}, 1, 3, 2, 2, "<Right><Enter>", 2, 2, 3, 2, true},
        BoundsCase{"Enter inside it", {"abcdef", "gh"}, 1, 3, 2, 2, "<End><Left><Enter>", 1, 3, 3, 2, true},
        BoundsCase{"joining brings the next line's bounds", {"ab", "cdef"}, 2, 1, 2, 3, "<Down><Backspace>", 1, 4, 1, 6, true},
        BoundsCase{"Del inside the block", {"abcdef"}, 1, 2, 1, 5, "<Right><Right><Del>", 1, 2, 1, 4, true},
        BoundsCase{"deleting the end line", {"a", "b", "c", "d"}, 1, 1, 3, 2, "<Down><Down><Ctrl-Y>", 1, 1, 2, 255, true},
        BoundsCase{"deleting a line inside", {"a", "b", "c", "d"}, 1, 1, 3, 2, "<Down><Ctrl-Y>", 1, 1, 2, 2, true},
        BoundsCase{"deleting a one-line block's line", {"a", "bcd", "e"}, 2, 1, 2, 3, "<Down><Ctrl-Y>", 0, 0, 0, 0, false},
        BoundsCase{"deleting a line above", {"a", "b", "c"}, 2, 1, 3, 1, "<Ctrl-Y>", 1, 1, 2, 1, true}),
    [](const testing::TestParamInfo<BoundsCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(uint8_t(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace vx::editortest
