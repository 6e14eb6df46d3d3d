// The toolkit's memo operations with the editor connected: EditMemo reads
// the memo into the editor's store, edits it in the memo window and
// writes a new memo (or 0) by how the edit ended; DisplayMemo shows the
// first lines.
#include "platform/toolkit/memo.h"

#include <filesystem>
#include <optional>

#include "tests/support/file_size_limit.h"
#include "invoke_harness.h"
#include "platform/table/table.h"
#include "tests/support/file_size_limit.h"

namespace vx::invoketest {
namespace {

// Runs EditMemo and DisplayMemo against a table and memo file on disk, then checks the memo
// reference, the stored lines, the screen and the error state. The fixture opens NOTES in area 1
// and leaves a two-line memo in memo_, which EditMemo takes as an in-out value: a successful save
// of changed text replaces it. Tests content with the harness's ending go through EditWith; those
// that must act during the edit set be_->onIdle and call EditMemo themselves. A script that ends
// the edit by itself leaves the Run without a snapshot, so such tests look at the memo instead.
class Memo : public InDirectory {
 protected:
  void SetUp() override {
    InDirectory::SetUp();
    // The M field matters: with a table that has none selected, EditMemo stops with " No Memo
    // Field".
    CreateDbf("NOTES", {FieldSpec{"NAME", 'C', 10, 0}, FieldSpec{"MEMO", 'M', 10, 0}});
    Select(1);
    USE("NOTES", record_);
    memo_ = WriteMemoLines({"first line", "second line"});
    // Reference 0 means "no memo", so a failed write ends the test here, before its body runs.
    ASSERT_NE(memo_, 0u);
    SetMemoWindow(45, 14, 79, 23, 1, "");
  }
  void TearDown() override {
    CloseDatabases();
    InDirectory::TearDown();
  }
  Run EditWith(const std::string& script, const std::string& options = "") {
    return RunWith(script, [&] { EditMemo(memo_, options); });
  }

  // Searches the snapshot taken during the edit, not the live screen, and row by row, so a text
  // broken over two rows is not found.
  static bool ScreenHas(const Run& run, const std::string& text) {
    for (const std::string& row : run.snap.rows)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

  Record record_;
  uint32_t memo_ = 0;
};

TEST_F(Memo, IsEditedInTheMemoWindowAndAChangeIsStoredAsANewMemo) {
  uint32_t old = memo_;
  Run run = EditWith("new <Ctrl-End>");
  EXPECT_NE(memo_, old);
  EXPECT_EQ(ReadMemoLines(memo_), (std::vector<std::string>{"new first line", "second line"}));
  EXPECT_EQ(ReadMemoLines(old), (std::vector<std::string>{"first line", "second line"})) << "the old memo stays";
  EXPECT_EQ(EditResult(), EditEnd::Saved);
  EXPECT_FALSE(editor::Ed().memoMode);
  EXPECT_FALSE(editor::Store().allocated()) << "the store is given back";
}

// A memo file that may not grow (a full disk): the save-and-exit says so
// and the edit goes on with the text; abandoning it then keeps the old
// memo and its reference.
TEST_F(Memo, AMemoThatCannotBeWrittenStaysInTheEditor) {
  uint32_t old = memo_;
  Run run;
  {
    // The limit is the file's present size, so appending a memo fails. The inner block lifts it
    // before the checks that follow.
    vxtest::FileSizeLimit full(std::filesystem::file_size(MemoFileName()));
    run = EditWith("new <Ctrl-End>");
  }
  // The failed save waits for a key with the script used up, which is when the harness takes its
  // snapshot; message and kept text are therefore both in run.
  EXPECT_TRUE(ScreenHas(run, "Sorry. NOTES.DBT could not be written."));
  EXPECT_TRUE(ScreenHas(run, "File too large."));
  EXPECT_TRUE(ScreenHas(run, "The memo was not saved and the files are as they were."));
  EXPECT_EQ(run.lines, (std::vector<std::string>{"new first line", "second line"}));
  EXPECT_EQ(memo_, old);
  EXPECT_EQ(ErrorCode(), 0) << "the failure was shown, not left behind";

  {
    vxtest::FileSizeLimit full(std::filesystem::file_size(MemoFileName()));
    EditWith("new <Alt-X><Enter><Esc>y");
  }
  EXPECT_EQ(EditResult(), EditEnd::Unchanged);
  EXPECT_EQ(memo_, old);
  EXPECT_EQ(ReadMemoLines(memo_), (std::vector<std::string>{"first line", "second line"}));
}

// The failure names the memo file and the reason; once there is room
// again the same save-and-exit stores the text the edit kept.
TEST_F(Memo, AMemoThatCannotBeWrittenIsSavedOnceThereIsRoom) {
  const uint32_t old = memo_;
  // Held in an optional so that the idle handler can lift the limit while EditMemo is still
  // running; a scoped limit would last until the call had returned.
  std::optional<vxtest::FileSizeLimit> full;
  full.emplace(std::filesystem::file_size(MemoFileName()));
  std::string shown;
  be_->onIdle = [&] {
    if (!shown.empty()) return;  // the next read throws
    for (const std::string& row : editortest::TakeSnapshot().rows) shown += row + "\n";
    full.reset();
    // The x is used up by the failure message and does not reach the text: the memo stored below
    // begins "new first line".
    be_->type("x<Ctrl-End>");
  };
  be_->type("new <Ctrl-End>");
  EditMemo(memo_, "");
  be_->onIdle = nullptr;
  // Does nothing if the handler already lifted the limit; otherwise the checks below would still
  // run under it.
  full.reset();
  EXPECT_NE(shown.find("The memo was not saved"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Sorry. NOTES.DBT could not be written."), std::string::npos) << shown;
  EXPECT_NE(shown.find("File too large."), std::string::npos) << shown;
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_NE(memo_, old);
  EXPECT_EQ(ReadMemoLines(memo_), (std::vector<std::string>{"new first line", "second line"}));
}

TEST_F(Memo, TheEditorShowsItsMemoWindowAndStatus) {
  uint32_t start = memo_;
  Run run = EditWith("<End>");
  // Columns 45 to 79 make 35 characters, two corners and 33 line characters. A row string counts
  // from 0, so column 45 is at index 44, while rows is indexed by the screen row itself.
  EXPECT_EQ(run.snap.rows[14].substr(44, 35), "\xDA" + std::string(33, '\xC4') + "\xBF");
  EXPECT_EQ(run.snap.rows[15].substr(45, 12), " >> MEMO << ");
  EXPECT_EQ(run.snap.rows[16].substr(45, 12), "first line  ");
  EXPECT_EQ(run.docName, ".");
  EXPECT_EQ(memo_, start) << "Esc on an unchanged memo keeps the reference";
}

TEST_F(Memo, EndsByResult) {
  struct Case {
    const char* script;
    bool kept;       // the reference unchanged
    bool zero;       // the reference 0
  } cases[] = {
      {"<Ctrl-End>", true, false},                         // unchanged: 1
      {"x<Esc>y", true, false},                            // abandoned: 1
      {"<Shift-F10>y<Ctrl-End>", false, true},             // emptied: 2
      {"<Ctrl-Y><Ctrl-Y><Ctrl-End>", false, true},         // changed to one empty line: 0, no memo
  };
  for (const Case& c : cases) {
    // Each case needs a fresh memo, since an earlier one may have left memo_ at 0 or pointing to
    // other text.
    uint32_t start = memo_ = WriteMemoLines({"first line", "second line"});
    EditWith(c.script);
    if (c.kept) {
      EXPECT_EQ(memo_, start) << c.script;
    }
    if (c.zero) {
      EXPECT_EQ(memo_, 0u) << c.script;
    }
  }
}

TEST_F(Memo, ShowDisplaysAndReturnsAtOnce) {
  bool waited = false;
  // Types nothing and just records the call: the handler runs when the program waits for a key, so
  // the flag stays false if EditMemo returns without reading one.
  be_->onIdle = [&] { waited = true; };
  uint32_t start = memo_;
  EditMemo(memo_, "show noRestore");
  EXPECT_FALSE(waited);
  EXPECT_EQ(EditResult(), EditEnd::Unchanged);
  EXPECT_EQ(memo_, start);
  EXPECT_EQ(TheConsole().text(46, 16, 11), "first line ");
  EXPECT_EQ(TheConsole().text(46, 17, 11), "second line");
}

// A soft line end is stored as \x8d\n, a hard one as \r\n. The second edit starts from the first
// one's result, hence "three!?"; with word wrap off, the soft mark \xae is saved as a character
// and a hard end follows it.
TEST_F(Memo, SoftLineEndsSurviveAnEditWithWordWrap) {
  memo_ = WriteMemoText("one two\x8d\nthree\r\n");
  SetWordWrap(true, 30);
  EditWith("<Down><End>!<Ctrl-End>");
  EXPECT_EQ(ReadMemoText(memo_), "one two\x8d\nthree!\r\n");
  SetWordWrap(false, 30);
  EditWith("<Down><End>?<Ctrl-End>");
  EXPECT_EQ(ReadMemoText(memo_), "one two\xae\r\nthree!?\r\n") << "without word wrap the mark is text";
}

TEST_F(Memo, FailuresAreReportedAndTheEditorIsNotEntered) {
  QuietErrors quiet;
  uint32_t start = memo_;
  DisconnectEditor();
  ClearError();
  EditMemo(memo_, "");
  EXPECT_EQ(ErrorCode(), Err::InvalidParameter);
  EXPECT_EQ(ErrorMessage(), "Editor unit EDIT not linked in. [EditMemo]");
  InitEditor();

  // Budgets are counted from what is taken now, so earlier allocations do not shift the point of
  // failure.
  SetMemoryBudget(MemTaken() + 1024 * 4 + 9000);
  ClearError();
  EditMemo(memo_, "");
  EXPECT_EQ(ErrorCode(), Err::NoMemory);
  EXPECT_NE(ErrorMessage().find("[EditMemo]"), std::string::npos);
  ResetMemoryBudget();

  // Room for the store but not for every line of the memo.
  uint32_t big = WriteMemoLines(std::vector<std::string>(1000, std::string(20, 'm')));
  // 1000 lines of 20 characters need 20000 bytes for the text alone, more than the 14196 allowed
  // here.
  SetMemoryBudget(MemTaken() + 1024 * 4 + 10100);
  ClearError();
  // EditMemo gets a copy, so big keeps the original reference for the comparison.
  uint32_t bigRef = big;
  EditMemo(bigRef, "");
  EXPECT_EQ(ErrorCode(), Err::NoMemory) << "a memo the store cannot hold whole is not edited";
  EXPECT_EQ(bigRef, big);
  EXPECT_FALSE(editor::Store().allocated());
  ResetMemoryBudget();

  Record plain;
  CreateDbf("PLAIN", {FieldSpec{"NAME", 'C', 10, 0}});
  // NOTES stays open in area 1. The refusal depends on the selected area, since memo_ still refers
  // to a good memo.
  Select(2);
  USE("PLAIN", plain);
  ClearError();
  EditMemo(memo_, "");
  EXPECT_EQ(ErrorMessage(), " No Memo Field [EditMemo]");
  Select(1);
  EXPECT_EQ(memo_, start);
}

TEST_F(Memo, AMemoTooLongForTheEditorIsShownWithoutChanges) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
  } cases[] = {
      {"more lines than MaxLines", std::vector<std::string>(1030, "x")},
      {"a line longer than 255", {"short", std::string(300, 'y')}},
      {"a paragraph of 600 characters in one line",
       {std::string(200, 'a') + " " + std::string(250, 'b') + " " + std::string(148, 'c'), "end"}},
  };
  for (const Case& c : cases) {
    memo_ = WriteMemoLines(c.lines);
    uint32_t start = memo_;
    bool told = false;
    std::vector<std::string> shown;
    // First the notice is answered with Enter; at the next wait the view is copied and typing is
    // tried. Had the typing been accepted, Ctrl-End would have stored a new memo and changed
    // memo_.
    be_->onIdle = [&] {
      if (!told && editortest::ScreenShows("This memo is too long for the editor")) {
        told = true;
        be_->type("<Enter>");
      } else if (told) {
        shown = editor::Store().lines();
        be_->type("typed<Ctrl-End>");
      }
    };
    EditMemo(memo_, "");
    be_->onIdle = nullptr;
    EXPECT_TRUE(told) << c.what;
    EXPECT_EQ(memo_, start) << c.what << ": typing is refused and nothing is stored";
    EXPECT_EQ(ReadMemoLines(memo_), c.lines) << c.what;
    if (c.lines.size() > 2) continue;
    // The view splits a long line, after a blank where it has one, and
    // keeps every character of it.
    std::string joined, original;
    for (const std::string& line : shown) {
      EXPECT_LE(line.size(), 255u) << c.what;
      // Rebuilds the memo from the view: a piece of 255 characters or one ending in a blank is
      // continued by the next, any other ends a line and gets a "|". The 300 y's come as 255 and
      // 45; the 600-character paragraph as 201, 251 and 148.
      joined += line + (line.size() < 255 && line.back() != ' ' ? "|" : "");
    }
    for (const std::string& line : c.lines) original += line + "|";
    EXPECT_EQ(joined, original) << c.what;
  }
}

// Width 9, at most 4 rows. Without wrap, lines are cut and the soft mark is dropped. With wrap, a
// soft mark joins a line to the next before breaking: "three four" has 10 characters, one too
// many, so it takes two rows. A word longer than the width is split, 14 letters into 9 and 5.
TEST(MemoDisplayLines, CutOrRewrapToTheWindow) {
  const std::string soft = "\xae";
  struct Case {
    std::vector<std::string> lines;
    bool wrap;
    std::vector<std::string> shown;
  } cases[] = {
      {{"a long line of text", "b" + soft, "end"}, false, {"a long li", "b", "end"}},
      {{"a long line of text", "end"}, true, {"a long", "line of", "text", "end"}},
      {{"one two " + soft, "three four", "x"}, true, {"one two", "three", "four", "x"}},
      {{"abcdefghijklmn"}, true, {"abcdefghi", "jklmn"}},
      {{"1", "2", "3", "4", "5", "6"}, false, {"1", "2", "3", "4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoDisplayLines(c.lines, 9, 4, c.wrap), c.shown);
}

TEST_F(Memo, DisplayMemoDrawsItsOwnWindowWithoutTheEditor) {
  SetDisplayMemoWindow(45, 14, 60, 18, 1, "");
  memo_ = WriteMemoLines({"the first words here", "more"});
  // Clears what earlier steps drew, so the checks see what DisplayMemo itself puts on the screen.
  TheConsole().clear();
  SetWordWrap(true, 70);
  DisplayMemo(memo_);
  EXPECT_EQ(TheConsole().text(45, 14, 16), "\xDA" + std::string(14, '\xC4') + "\xBF");
  // Columns 45 to 60 leave 14 inside the frame, and the text is wrapped to that, not to the 70 set
  // above: "the first words" would need 15. There is no header row here, so text starts right
  // under the border.
  EXPECT_EQ(TheConsole().text(46, 15, 14), "the first     ");
  EXPECT_EQ(TheConsole().text(46, 16, 14), "words here    ");
  EXPECT_EQ(TheConsole().text(46, 17, 14), "more          ");
  SetWordWrap(false, 70);
  DisplayMemo(0);
  EXPECT_EQ(TheConsole().text(46, 15, 14), std::string(14, ' ')) << "no memo: an empty window";
  EXPECT_FALSE(editor::Store().allocated());
}

}  // namespace
}  // namespace vx::invoketest
