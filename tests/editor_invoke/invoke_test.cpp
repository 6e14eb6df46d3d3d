// EditFile: the command string, the window arguments, the document name
// rules, the options that change how an edit starts and ends.
#include "editor/invoke.h"

#include <tuple>

#include "editor/session.h"
#include "invoke_harness.h"
#include "tests/support/file_size_limit.h"
#include "platform/core/settings.h"
#include "platform/toolkit/picklist.h"
#include "platform/toolkit/window.h"

namespace vx::invoketest {
namespace {

using editor::Ed;
using editor::EditCommandLine;
using editor::ParseEditCommand;

// The width is kept as a byte, so WRAP=300 gives 300 - 256 = 44, and WRAP= without digits turns
// wrap on with no width. Digits end at the first other character: in WRAP=12x the 12 is used and
// the x stays behind, joined to the name as A.TXTx.
TEST(CommandString, OptionWordsAreCutOutAndTheNameKeepsItsCase) {
  struct Case {
    const char* command;
    std::string name;
    bool wrap;
    int wrapWidth;  // -1: none given
    const char* flags;  // letters of the flags expected on
  } cases[] = {
      {"letter", "letter", false, -1, ""},
      {"*.REG WRAP RULER", "*.REG", true, -1, "R"},
      {"  notes.txt wrap=300 noedit ", "notes.txt", true, 44, "E"},
      {"A.TXT WRAP=", "A.TXT", true, -1, ""},
      {"A.TXT WRAP=12x", "A.TXTx", true, 12, ""},
      {" plain show", "", false, -1, "PS"},
      {"My File.txt FULLSCREEN NOBACKUP AUTOSAVE NOSTATUS NORESIZE NORESTORE NOCREATE", "My File.txt", false, -1,
       "FBAtzrc"},
      // An option word counts only as a word of its own: names that begin
      // with one are names.
      {"SHOWROOM.TXT", "SHOWROOM.TXT", false, -1, ""},
      {"rulers.reg wrap", "rulers.reg", true, -1, ""},
      {"WRAPUP.TXT PLAINS SHOW", "WRAPUP.TXT PLAINS", false, -1, "S"},
  };
  for (const Case& c : cases) {
    EditCommandLine cmd = ParseEditCommand(c.command);
    EXPECT_EQ(cmd.fileName, c.name) << c.command;
    EXPECT_EQ(cmd.wrap, c.wrap) << c.command;
    EXPECT_EQ(cmd.wrapWidth ? int(*cmd.wrapWidth) : -1, c.wrapWidth) << c.command;
    const editor::EditOptionFlags& o = cmd.opt;
    // The letters are added in a fixed order, F B A E t z r c R P S, and the expected strings in
    // the table must follow it whatever the order of the words in the command.
    std::string on;
    if (o.fullScreen) on += 'F';
    if (o.noBackup) on += 'B';
    if (o.autoSave) on += 'A';
    if (o.noEdit) on += 'E';
    if (o.noStatus) on += 't';
    if (o.noResize) on += 'z';
    if (o.noRestore) on += 'r';
    if (o.noCreate) on += 'c';
    if (o.ruler) on += 'R';
    if (o.plain) on += 'P';
    if (o.show) on += 'S';
    EXPECT_EQ(on, c.flags) << c.command;
  }
}

// A corner outside the 80 by 25 screen is replaced by the screen's own edge, and a pair too close
// together is replaced as a pair. The distance is a difference: 30 - 10 = 20 is refused and 31 -
// 10 = 21 passes. Columns and rows do not affect each other, so a refused column pair leaves 5 and
// 20 as the rows.
TEST(WindowArguments, EachCornerIsCheckedOnItsOwn) {
  struct Case {
    int x1, y1, x2, y2;
    int ex1, ey1, ex2, ey2;
  } cases[] = {
      {20, 5, 60, 24, 20, 5, 60, 24},
      {10, 5, 30, 20, 1, 5, 80, 20},   // 20 columns: both columns refused
      {10, 5, 31, 20, 10, 5, 31, 20},  // 21 columns are enough
      {10, 20, 60, 23, 10, 1, 60, 25}, // 3 rows apart: both rows refused
      {0, 0, 81, 26, 1, 1, 80, 25},
      {2, 3, 79, 24, 2, 3, 79, 24},    // the letters window
      // x1 passes against the x2 given, x2 alone is refused: the window
      // would be 11 columns, so the whole width is used.
      {70, 2, 200, 20, 1, 2, 80, 20},
  };
  for (const Case& c : cases) {
    editor::EditWindow w = editor::CheckedWindow(c.x1, c.y1, c.x2, c.y2, 1, "");
    EXPECT_EQ((std::vector<int>{w.x1, w.y1, w.x2, w.y2}), (std::vector<int>{c.ex1, c.ey1, c.ex2, c.ey2}))
        << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
  // A title is cut to 80 characters.
  EXPECT_EQ(editor::CheckedWindow(1, 1, 80, 25, 5, std::string(90, 'T')).title.size(), 80u);
}

using EditFileTest = InDirectory;

// The display name is in capitals and padded to 12 characters, without the directory. An empty
// command gives the default name as the document name too, padded and without a path.
TEST_F(EditFileTest, NamesGetTheDefaultExtensionAndAFullPath) {
  WriteFile("report.txt", "x\r\n");
  // The dot in the directory name must not count as an extension: old.d/readme still gets .TXT.
  fs::create_directory("old.d");
  struct Case {
    const char* command;
    std::string docName;
    const char* display;
  } cases[] = {
      {"LETTER", (dir_ / "LETTER.TXT").string(), "LETTER.TXT  "},
      {"REPORT", (dir_ / "report.txt").string(), "REPORT.TXT  "},  // the existing file, whatever its case
      {"old.d/readme", (dir_ / "old.d/readme.TXT").string(), "README.TXT  "},
      {"notes.md", (dir_ / "notes.md").string(), "NOTES.MD    "},
      {"", "NONAME.TXT  ", "NONAME.TXT  "},
  };
  for (const Case& c : cases) {
    Run run = RunFile(c.command);
    EXPECT_EQ(run.docName, c.docName) << c.command;
    EXPECT_EQ(run.displayName, c.display) << c.command;
  }
  EXPECT_FALSE(fs::exists("NONAME.TXT")) << "the default name is tried and removed again";
  // The same empty command now finds a file under the default name, which must be read and not
  // treated as a trial file.
  WriteFile("NONAME.TXT", "kept\r\n");
  Run existing = RunFile("");
  EXPECT_EQ(existing.lines, std::vector<std::string>{"kept"}) << "an existing NONAME.TXT is read";
  EXPECT_EQ(existing.docName, "NONAME.TXT  ");
}

// The pick list opens on a.REG, so one Down reaches b.REG; c.TXT is there to show that files
// outside the pattern do not get in the way.
TEST_F(EditFileTest, APatternLetsTheUserPickTheFile) {
  WriteFile("a.REG", "alpha\r\n");
  WriteFile("b.REG", "bravo\r\n");
  WriteFile("c.TXT", "charlie\r\n");
  // Word wrap is switched off first, so finding it on afterwards is the work of WRAP in the
  // command.
  Ed().modes.wrap = false;
  Run run = RunFile("*.REG WRAP RULER", "<Down><Enter>");
  EXPECT_EQ(run.lines, std::vector<std::string>{"bravo"});
  EXPECT_EQ(run.displayName, "B.REG       ");
  EXPECT_TRUE(WordWrapOn());
  // The window is 80 columns wide and the border takes one on each side, which leaves 78.
  EXPECT_EQ(WordWrapWidth(), 78) << "WRAP alone: the window's text width";
  // Screen rows count from 1: the bottom border is row 25, so the ruler stands in row 24.
  EXPECT_NE(run.snap.rows[24].find("\xF9\xF9\xF9\xF9"), std::string::npos) << "the ruler under the text";

  Run none = RunFile("*.REG", "<Esc>");
  EXPECT_EQ(none.displayName, "NONAME.TXT  ") << "no choice: the default name";
}

// Word wrap lives outside the single edit. The width set by one command can be read after it, and
// a command without WRAP leaves the state as it found it, on or off.
TEST_F(EditFileTest, WrapWidthFromTheCommandIsAByte) {
  RunFile("A WRAP=300");
  EXPECT_EQ(WordWrapWidth(), 44);
  RunFile("A WRAP=0");
  EXPECT_EQ(WordWrapWidth(), 78) << "0 means the window's width";
  SetWordWrap(false, 80);
  RunFile("A");
  EXPECT_FALSE(WordWrapOn()) << "no option switches word wrap off";
}

// FULLSCREEN overwrites the stored window 10,5,60,20 with the whole screen and clears its title,
// but keeps box style 1. That is why the later edit, without the option, fills the screen and has
// a border again.
TEST_F(EditFileTest, FullScreenLastsInTheStoredWindowAndLaterEditsDrawTheBorder) {
  SetFileWindow(10, 5, 60, 20, 1, "Notes");
  TheConsole().clear();
  // Text at the top left corner, where a border would be; it would show up in row 1 of the
  // snapshot if the edit left the old screen in place.
  TheConsole().write(1, 1, "under", Attr(7, 0));
  Run full = RunFile("A FULLSCREEN RULER");
  EXPECT_EQ(full.snap.rows[1].substr(0, 5), "     ") << "no border, and nothing of the screen underneath";
  EXPECT_EQ(full.snap.rows[2].substr(1, 12), "A.TXT       ") << "status line inside the whole screen";
  EXPECT_EQ(full.snap.rows[25].find('\xF9'), std::string::npos) << "no ruler with FULLSCREEN";
  const editor::EditWindow& w = Ed().fileWindow;
  EXPECT_EQ((std::vector<int>{w.x1, w.y1, w.x2, w.y2, w.boxStyle}), (std::vector<int>{1, 1, 80, 25, 1}));
  EXPECT_EQ(w.title, "");

  Run later = RunFile("A");
  EXPECT_EQ(later.snap.rows[1][0], '\xDA') << "the border is drawn again";
  EXPECT_EQ(later.snap.rows[25][79], '\xD9');
}

// The long edit ends far down in a 40-line document, so lines, line count or cursor position
// carried over from it would show in the new one.
TEST_F(EditFileTest, ANewFileAfterALongOneStartsWithOneEmptyLine) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteFile("LONG.TXT", text);
  Run longRun = RunFile("LONG", "<Ctrl-PgDn>");
  EXPECT_EQ(longRun.lineCount, 40);
  Run fresh = RunFile("FRESH");
  EXPECT_EQ(fresh.lineCount, 1);
  EXPECT_EQ(fresh.lines, std::vector<std::string>{""});
  EXPECT_EQ(fresh.snap.cur.line, 1);
  EXPECT_FALSE(fs::exists("FRESH.TXT")) << "nothing is written by looking";
}

TEST_F(EditFileTest, ShowDisplaysOnceAndReturnsWithoutAKey) {
  WriteFile("LOOK.TXT", "look at me\r\n");
  TheConsole().clear();
  bool waited = false;
  be_->onIdle = [&] { waited = true; };
  // With no script typed, a read of the keyboard would call the idle handler and set waited.
  // NORESTORE keeps the text on the screen after the return, where the last check looks for it.
  EditFile("LOOK SHOW NORESTORE");
  EXPECT_FALSE(waited);
  EXPECT_EQ(EditResult(), EditEnd::Unchanged);
  EXPECT_TRUE(editortest::ScreenShows("look at me"));
}

TEST_F(EditFileTest, TheScreenComesBackUnlessNoRestore) {
  TheConsole().clear();
  TheConsole().write(30, 12, "the screen before", Attr(7, 0));
  // Typing changes the document, so the Esc that ends the run brings up the abandon question,
  // which RunWith answers with y.
  RunFile("A", "typed");
  EXPECT_TRUE(editortest::ScreenShows("the screen before"));
  EXPECT_FALSE(editortest::ScreenShows("typed"));
  RunFile("A NORESTORE", "typed");
  EXPECT_TRUE(editortest::ScreenShows("A.TXT"));
}

TEST_F(EditFileTest, PlainRefusesTyping) {
  WriteFile("KEEP.TXT", "keep\r\n");
  // Tries an ordinary letter, a deletion and a new line, since each is a different way to change
  // the text.
  Run run = RunFile("KEEP PLAIN", "xyz<Del><Enter>");
  EXPECT_EQ(run.lines, std::vector<std::string>{"keep"});
  EXPECT_EQ(EditResult(), EditEnd::Unchanged) << "Esc on an unchanged document asks nothing";
}

TEST_F(EditFileTest, AnUnusableDefaultNameEndsTheEditAtOnce) {
  // The working directory is gone: the default name cannot be created.
  fs::create_directory("gone");
  // The process enters the directory before it is removed, so relative names have nowhere to go;
  // the removal itself uses a full path.
  fs::current_path("gone");
  fs::remove(dir_ / "gone");
  bool shown = false;
  // EditFile is called directly because RunWith would replace this handler with its own. One Enter
  // answers the message, and clearing the handler means that a second wait would find no more
  // keys.
  be_->onIdle = [&] {
    shown = shown || editortest::ScreenShows("NONAME.TXT   is an Invalid filename.");
    be_->type("<Enter>");
    be_->onIdle = nullptr;
  };
  EditFile("");
  EXPECT_TRUE(shown);
  EXPECT_EQ(EditResult(), EditEnd::Unchanged);
  // Returns to a directory that exists, so that the teardown does not run from the removed one.
  fs::current_path(dir_);
}

// The refusal comes after the edit has begun to change things, so memory, line capacity and screen
// are each compared with their state before the call.
TEST_F(EditFileTest, ShortMemoryRefusesTheEditAndGivesEverythingBack) {
  size_t taken = MemTaken();
  // The budget is a total, so what is already taken is added to it; the edit itself gets room for
  // 20 slots and the reserve, which is too little to start.
  SetMemoryBudget(taken + 20 * editor::SlotBytes + editor::StoreReserve);
  TheConsole().clear();
  TheConsole().write(1, 5, "before", Attr(7, 0));
  bool shown = false;
  be_->onIdle = [&] {
    shown = shown || editortest::ScreenShows("Insufficient memory to initialize editor.");
    be_->type("<Enter>");
    be_->onIdle = nullptr;
  };
  EditFile("A");
  EXPECT_TRUE(shown);
  EXPECT_EQ(EditResult(), EditEnd::Unchanged);
  EXPECT_EQ(MemTaken(), taken);
  EXPECT_EQ(Ed().maxLines, editor::DefaultMaxLines);
  EXPECT_TRUE(editortest::ScreenShows("before"));
}

TEST_F(EditFileTest, LowMemoryLowersTheCapacityForOneEdit) {
  size_t taken = MemTaken();
  // Room for 100 slots, the reserve and 4500 bytes more: too little for the default capacity but
  // enough to open. The snapshot proves that the editor really started with fewer lines, and the
  // capacity is a shared setting that must return to its default.
  SetMemoryBudget(taken + 100 * editor::SlotBytes + editor::StoreReserve + 4500);
  Run run = RunFile("A");
  EXPECT_TRUE(run.snapped);
  EXPECT_EQ(Ed().maxLines, editor::DefaultMaxLines) << "MaxLines comes back after the edit";
}

TEST_F(EditFileTest, TheToolkitSettingsAndTheDirectoryComeBack) {
  // These values are set just before the edit so that they differ from what the editor would use
  // itself; a setting that was not put back would then show.
  Settings().messageRow = 3;
  Settings().pickBar = Attr(1, 2);
  SetPickListArea(46, 7, 66, 11, Frame::Single, "Select Phone");
  SetColors(Attr(1, 0), Attr(2, 0), Attr(3, 0));
  TheConsole().gotoXY(7, 9);
  fs::create_directory("sub");
  // The script changes the default directory, which is an editor setting and lasts, while the
  // working directory of the process must be the same afterwards.
  RunFile("A", "<Ctrl-O>n<Esc><Shift-F2>sub<Enter>");  // a prompt; the default directory changed
  EXPECT_EQ(Ed().settings.defaultDirectory, (dir_ / "sub").string() + "/") << "the setting lasts";
  EXPECT_EQ(Settings().messageRow, 3);
  EXPECT_EQ(Settings().pickBar, Attr(1, 2));
  PickListAreaSpec area = CurrentPickListArea();
  EXPECT_EQ(std::make_tuple(area.left, area.top, area.right, area.bottom, area.frame, area.title),
            std::make_tuple(46, 7, 66, 11, int(Frame::Single), std::string("Select Phone")))
      << "the caller's pick-list area comes back";
  EXPECT_EQ(Colors().say, Attr(1, 0));
  EXPECT_EQ(TheConsole().cursorCol(), 7);
  EXPECT_EQ(TheConsole().cursorRow(), 9);
  EXPECT_EQ(fs::current_path(), dir_);
}


TEST_F(EditFileTest, CtrlEndSavesTheFileAndEditResultSaysSo) {
  RunFile("NEW", "hello<Ctrl-End>");
  EXPECT_EQ(EditResult(), EditEnd::Saved);
  EXPECT_EQ(ReadFile("NEW.TXT"), "hello\r\n");
  // The second line ends in a bare LF on purpose. Writing the file again would turn it into CR LF,
  // so the unchanged bytes show that Ctrl-End on an untouched document did not rewrite it.
  WriteFile("OLD.TXT", "one\r\ntwo\n");
  Run run = RunFile("old.txt", "<End>");
  EXPECT_EQ(run.lines, (std::vector<std::string>{"one", "two"}));
  RunFile("old.txt", "<Ctrl-End>");
  EXPECT_EQ(EditResult(), EditEnd::Saved) << "unchanged: nothing to write";
  EXPECT_EQ(ReadFile("OLD.TXT"), "one\r\ntwo\n");
}

// A file that cannot be written (a full disk): every save-and-exit says
// so and keeps the edit going with the text; the file and its backup stay
// as they were and no work file is left.
TEST_F(EditFileTest, ASaveAndExitThatFailsKeepsTheTextAndTheFile) {
  const std::string old = "old text\r\n";
  for (const char* exitKeys : {"<Alt-X>", "<Ctrl-K>d", "<Ctrl-W>", "<Ctrl-End>"}) {
    // Both files are written anew in each round, after the limit of the round before has ended
    // with its block; under the limit this setup could fail as well.
    WriteFile("NOTE.TXT", old);
    WriteFile("NOTE.BAK", "backup\r\n");
    Run run, after;
    {
      // The limit is the size of the old file, 10 bytes, so the longer text cannot be written
      // whole.
      vxtest::FileSizeLimit full(old.size());
      // The script stops at the message, so the snapshot holds the screen with the error on it.
      run = RunFile("NOTE.TXT", std::string("a longer line typed in front ") + exitKeys);
      // Past the message the edit goes on.
      after = RunFile("NOTE.TXT", std::string("a longer line typed in front ") + exitKeys + "<Enter>!");
    }
    bool told = false;
    for (const std::string& row : run.snap.rows) told |= row.find("Error writing current file.") != std::string::npos;
    EXPECT_TRUE(told) << exitKeys;
    EXPECT_EQ(after.lines, (std::vector<std::string>{"a longer line typed in front !old text"})) << exitKeys;
    EXPECT_EQ(ReadFile("NOTE.TXT"), old) << exitKeys;
    EXPECT_EQ(ReadFile("NOTE.BAK"), "backup\r\n") << exitKeys;
    // The iterator leaves out the directory's own entries, so the count is 2 for NOTE.TXT and
    // NOTE.BAK, and a work file left behind would make it 3.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << exitKeys;
  }
}

TEST_F(EditFileTest, ASavedFileLeavesTheOldTextAsItsBackupAndKeepsItsPermissions) {
  WriteFile("NOTE.TXT", "old\r\n");
  // Owner-only permissions are narrower than a new file gets under a common umask, so a save that
  // replaced the file without copying them would be noticed.
  fs::permissions("NOTE.TXT", fs::perms::owner_read | fs::perms::owner_write);
  RunFile("NOTE.TXT", "new <Alt-X>");
  EXPECT_EQ(ReadFile("NOTE.TXT"), "new old\r\n");
  EXPECT_EQ(fs::status("NOTE.TXT").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile("NOTE.BAK"), "old\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// The 249 pairs of x and Enter are 498 changes and the last x makes 499. Left and Right do not
// count, so the first run stays below the mark and its text is abandoned; in the second run the
// final Enter is number 500.
TEST_F(EditFileTest, AutoSaveWritesAfter500ChangingKeystrokes) {
  std::string keys;
  for (int i = 0; i < 249; ++i) keys += "x<Enter>";
  RunFile("AUTO AUTOSAVE", keys + "x<Left><Right>");
  EXPECT_FALSE(fs::exists("AUTO.TXT")) << "499 changes and two moves";
  RunFile("AUTO AUTOSAVE", keys + "x<Enter>");
  ASSERT_TRUE(fs::exists("AUTO.TXT"));
  // Each of the 250 lines is x, CR and LF, and the empty last line adds CR and LF: 752 bytes.
  EXPECT_EQ(ReadFile("AUTO.TXT").size(), 250u * 3 + 2) << "250 lines of x and the empty last line";
}

}  // namespace
}  // namespace vx::invoketest
