// Loading, inserting, saving and writing blocks; the file-name question;
// the load, read-block and settings commands through key scripts.
#include <gtest/gtest.h>

#include "editor/commands.h"
#include "editor/dialogs.h"
#include "editor/file_io.h"
#include "editor/screen.h"
#include "files_fixture.h"
#include "platform/core/memory.h"

namespace vx::editortest {
namespace {

using namespace editor;

// Each kind of line end is tried: CR LF, a lone LF and a lone CR. The 0x1A byte ends the text, so
// "ignored" is not loaded. A line holds at most 255 characters, so the 300 x's become 255 + 45.
// The words are 5 characters each and 255 is 51 * 5, so their cut after a blank falls at 255 as
// well.
TEST_F(FilesTest, LoadReadsLinesUnderTheFileRules) {
  directEditor();
  std::string longLine(300, 'x');
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";  // 300 characters
  WriteFile(path("a.txt"), "one\r\ntwo  \nthree\r" + longLine + "\r\n" + words + "\nafter\x1aignored\r\n");
  EXPECT_TRUE(FullLoad(path("a.txt")));
  // Long lines are split, after a blank where they have one.
  EXPECT_EQ(Store().lines(), (Lines{"one", "two  ", "three", std::string(255, 'x'), std::string(45, 'x'),
                                    words.substr(0, 255), words.substr(255), "after"}));
  EXPECT_EQ(Ed().docName, path("a.txt"));
  // The display name is the bare file name in capitals, padded with blanks to 12 characters, the
  // length of a full 8.3 name.
  EXPECT_EQ(Ed().displayName, "A.TXT       ");
  EXPECT_FALSE(Ed().modified);
  EXPECT_FALSE(Ed().block.marked);
  EXPECT_EQ(Ed().cur.line, 1);
}

// The store keeps at least one line, so an empty file loads as one empty line and replaces "old".
// A line end closes its line and does not open another: two CR LF pairs give two lines, not three.
TEST_F(FilesTest, LoadOfEmptyAndOneBlankLineFiles) {
  directEditor({"old"});
  WriteFile(path("empty.txt"), "");
  EXPECT_TRUE(FullLoad(path("empty.txt")));
  EXPECT_EQ(Store().lines(), (Lines{""}));
  WriteFile(path("blank.txt"), "\r\n\r\n");
  EXPECT_TRUE(FullLoad(path("blank.txt")));
  EXPECT_EQ(Store().lines(), (Lines{"", ""}));
}

TEST_F(FilesTest, LoadStopsAtMaxLinesWithItsMessage) {
  directEditor();
  std::string bytes;
  for (int i = 1; i <= 2000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  WriteFile(path("big.txt"), bytes);
  EXPECT_FALSE(FullLoad(path("big.txt")));
  EXPECT_EQ(LineCount(), 1024);
  EXPECT_EQ(Store().text(1024), "line 1024");
  EXPECT_TRUE(sawMessage("Maximum of 1024 lines allowed"));
  EXPECT_TRUE(sawMessage("Entire file not loaded."));
}

TEST_F(FilesTest, LoadReportsShortMemory) {
  directEditor();
  std::string bytes;
  for (int i = 1; i <= 200; ++i) bytes += std::string(100, 'm') + "\r\n";
  WriteFile(path("big.txt"), bytes);
  // The budget is a total, so what is already taken is added to leave 6000 bytes free. The file
  // has 200 * 100 = 20,000 characters, so the load must stop somewhere between the first line and
  // the last.
  SetMemoryBudget(MemTaken() + 6000);
  bool whole = FullLoad(path("big.txt"));
  // Put back before the checks, as the budget is not part of the fixture and would otherwise still
  // bind whatever runs next.
  ResetMemoryBudget();
  EXPECT_FALSE(whole);
  EXPECT_GT(LineCount(), 1);
  EXPECT_LT(LineCount(), 200);
  EXPECT_TRUE(sawMessage("Insufficient memory to read file."));
  EXPECT_EQ(Store().check(), "");
}

// Reading a block that memory cannot hold whole gives up inserted lines
// rather than the text that stood after the cursor.
TEST_F(FilesTest, InsertShortOfMemoryKeepsTheTextAfterTheCursor) {
  directEditor({"keep-this-tail"});
  std::string bytes;
  for (int i = 1; i <= 200; ++i) bytes += std::string(100, 'm') + "\r\n";
  WriteFile(path("big.txt"), bytes);
  // Columns count from 1, so column 5 parts the line into "keep" and "-this-tail".
  Ed().cur.col = 5;
  SetMemoryBudget(MemTaken() + 6000);
  bool whole = InsertFileAsBlock(path("big.txt"));
  // Has to come before the ASSERT below, which leaves the test at once when it fails and would
  // leave the small budget in force.
  ResetMemoryBudget();
  EXPECT_FALSE(whole);
  EXPECT_TRUE(sawMessage("Insufficient memory to read file."));
  Lines lines = Store().lines();
  ASSERT_GT(lines.size(), 2u);
  // The first file line joins the text before the cursor, and the tail gets the last line to
  // itself, however few file lines went in between.
  EXPECT_EQ(lines.front(), "keep" + std::string(100, 'm'));
  EXPECT_EQ(lines.back(), "-this-tail");
  const Block& b = Ed().block;
  EXPECT_TRUE(b.marked);
  // The block covers the inserted text alone, so it ends on the line before the tail. Its end
  // column is one past the last character: 100 m's give 101.
  EXPECT_EQ(b.endLine, int(lines.size()) - 1);
  EXPECT_EQ(b.endCol, 101);
  EXPECT_EQ(Store().check(), "");
}

// A file that cannot be read changes nothing: the insert returns false and the line at the cursor
// stays as it was.
TEST_F(FilesTest, LoadOfAMissingFileReportsAReadError) {
  directEditor({"kept"});
  EXPECT_FALSE(InsertFileAsBlock(path("none.txt")));
  EXPECT_TRUE(sawMessage("Disk read error reading file"));
  EXPECT_EQ(Store().lines(), (Lines{"kept"}));
}

TEST_F(FilesTest, InsertIntoTheMiddleOfALineMarksTheInsertedText) {
  directEditor({"abcdef", "z"});
  WriteFile(path("b.txt"), "XX\r\nYY\r\n");
  Ed().cur.col = 4;
  EXPECT_TRUE(InsertFileAsBlock(path("b.txt")));
  EXPECT_EQ(Store().lines(), (Lines{"abcXX", "YY", "def", "z"}));
  const Block& b = Ed().block;
  EXPECT_TRUE(b.marked);
  EXPECT_EQ(b.startLine, 1);
  EXPECT_EQ(b.startCol, 4);
  EXPECT_EQ(b.endLine, 2);
  EXPECT_EQ(b.endCol, 3);
  EXPECT_EQ(b.firstText, "XX");
  EXPECT_EQ(b.lastText, "YY");
  // Inserting counts as a change to the document, while the cursor stays on the line where the
  // insertion began.
  EXPECT_TRUE(Ed().modified);
  EXPECT_EQ(Ed().cur.line, 1);

  // A one-line file: the tail stays on the same line.
  directEditor({"abcdef"});
  WriteFile(path("c.txt"), "XX");
  Ed().cur.col = 4;
  EXPECT_TRUE(InsertFileAsBlock(path("c.txt")));
  EXPECT_EQ(Store().lines(), (Lines{"abcXXdef"}));
  EXPECT_EQ(Ed().block.firstText, "XX");
}

TEST_F(FilesTest, InsertAtCapacityKeepsTheTextAfterTheCursor) {
  Lines lines(1020, "x");
  lines[0] = "abcdef";
  directEditor(lines);
  WriteFile(path("b.txt"), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
  Ed().cur.col = 4;
  EXPECT_FALSE(InsertFileAsBlock(path("b.txt")));
  EXPECT_EQ(LineCount(), 1024);
  EXPECT_EQ(Store().text(1), "abc1");
  EXPECT_EQ(Store().text(5), "def");
  EXPECT_TRUE(sawMessage("Maximum of 1024 lines allowed"));
}

// Three saves in a row. The first has no earlier file to keep, so no .BAK appears; the second
// turns the earlier file into the .BAK; the third finds the document unmodified and leaves the
// disk alone.
TEST_F(FilesTest, SaveWritesCrLfWithoutTrailingBlanksAndKeepsABackup) {
  directEditor({"first  ", "", "second"});
  SetDocumentName(path("LETTER.REG"));
  Ed().modified = true;
  EXPECT_TRUE(Save(SaveKind::Document));
  // Blanks at the end of a line are dropped on writing, and the last line gets its CR LF like the
  // others.
  EXPECT_EQ(ReadFile(path("LETTER.REG")), "first\r\n\r\nsecond\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("LETTER.BAK")));
  EXPECT_FALSE(Ed().modified);

  // A private letter: the saved file and its backup keep its mode.
  const auto privateMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  std::filesystem::permissions(path("LETTER.REG"), privateMode);
  // Changing the store directly does not set the modified flag, so the test sets it by hand. The
  // third save below relies on the same thing.
  Store().store(1, "changed");
  Ed().modified = true;
  EXPECT_TRUE(Save(SaveKind::Document));
  EXPECT_EQ(ReadFile(path("LETTER.REG")), "changed\r\n\r\nsecond\r\n");
  EXPECT_EQ(ReadFile(path("LETTER.BAK")), "first\r\n\r\nsecond\r\n");
  for (const char* name : {"LETTER.REG", "LETTER.BAK"})
    EXPECT_EQ(std::filesystem::status(path(name)).permissions() & std::filesystem::perms::mask, privateMode) << name;

  // Unchanged: nothing is written.
  Store().store(1, "not saved");
  // An unmodified document counts as saved: the result is true although the store now differs from
  // the file.
  EXPECT_TRUE(Save(SaveKind::Document));
  EXPECT_EQ(ReadFile(path("LETTER.REG")), "changed\r\n\r\nsecond\r\n");
}

// The file is there before the save, so without the option this is the case that would leave a
// .BAK behind.
TEST_F(FilesTest, SaveWithNoBackupLeavesNoBak) {
  WriteFile(path("NOTE.TXT"), "old\r\n");
  directEditor({"new"});
  SetDocumentName(path("NOTE.TXT"));
  Ed().opt.noBackup = true;
  Ed().modified = true;
  EXPECT_TRUE(Save(SaveKind::Document));
  EXPECT_EQ(ReadFile(path("NOTE.TXT")), "new\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("NOTE.BAK")));
}

// The extension starts at the first dot of the file name, so "A.B.C" gives "A.BAK"; the dot in the
// directory "/t.d" does not count. A name without an extension gets one, and a .BAK file maps to
// itself.
TEST_F(FilesTest, BackupNames) {
  EXPECT_EQ(BackupNameOf("/t/LETTER.REG"), "/t/LETTER.BAK");
  EXPECT_EQ(BackupNameOf("/t.d/A.B.C"), "/t.d/A.BAK");
  EXPECT_EQ(BackupNameOf("README"), "README.BAK");
  EXPECT_EQ(BackupNameOf("/t/OLD.BAK"), "/t/OLD.BAK");
}

TEST_F(FilesTest, SaveRefusedForDiskSpaceKeepsTheFile) {
  WriteFile(path("NOTE.TXT"), "old\r\n");
  directEditor({"new"});
  SetDocumentName(path("NOTE.TXT"));
  Ed().modified = true;
  // The text would be written as "new" with CR LF, which is 5 bytes. With just 5 bytes free the
  // save is still refused, so an exact fit is not enough.
  SetFreeSpaceProbe([](const std::string&) { return uint64_t(5); });
  bool ok = Save(SaveKind::Document);
  // Taken out before the checks, since the probe is set outside the fixture and would go on
  // answering 5 for later saves.
  SetFreeSpaceProbe(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(sawMessage("Insufficient disk space."));
  EXPECT_EQ(ReadFile(path("NOTE.TXT")), "old\r\n");
  // A refused save leaves the document modified; were the flag cleared, the next save would be
  // skipped as unchanged.
  EXPECT_TRUE(Ed().modified);
}

// The directory "ro" is an ordinary one; the save fails because "missing" inside it does not
// exist. As with the refused save above, the modified flag stays set.
TEST_F(FilesTest, SaveToAFileThatCannotBeCreatedFails) {
  directEditor({"x"});
  std::filesystem::create_directory(path("ro"));
  SetDocumentName(path("ro/missing/NOTE.TXT"));
  Ed().modified = true;
  EXPECT_FALSE(Save(SaveKind::Document));
  EXPECT_TRUE(Ed().modified);
}

// A name longer than the prompt's field (a deep directory) is offered
// whole: Enter takes it as it is, not cut to the field's width.
TEST_F(FilesTest, AnOfferedNameLongerThanTheFieldIsKeptWhole) {
  ScriptedBackend& be = directEditor({"abcdef"});
  std::string deep = path("a-directory-with-a-long-name/and-another-level-below-it");
  std::filesystem::create_directories(deep);
  Block& b = Ed().block;
  // The end column is not part of the block: columns 1 to 4 of "abcdef" give "abc".
  b.startLine = 1, b.startCol = 1, b.endLine = 1, b.endCol = 4;
  RecomputeBlock();
  be.type(deep + "/part.txt<Enter>");
  EXPECT_TRUE(Save(SaveKind::Block));
  ASSERT_EQ(ReadFile(deep + "/part.txt"), "abc\r\n");
  b.startCol = 2;
  RecomputeBlock();
  // The name of the last block write is offered again, so Enter alone takes it and "y" agrees to
  // overwrite the file. If the offer were cut to the field's width, the text would go to some
  // other path.
  be.type("<Enter>y");
  EXPECT_TRUE(Save(SaveKind::Block));
  EXPECT_EQ(ReadFile(deep + "/part.txt"), "bc\r\n");

  // Editing such an answer reaches both of its ends.
  std::string longAnswer = std::string(60, 'x') + "yz";
  // The answer is 62 characters, 60 x's and "yz". End and Backspace take off the "z"; End, Home
  // and Del take off the first x and leave 59. Both key strings begin with a movement key, because
  // a character typed first would replace the whole answer.
  be.type("<End><Backspace><Enter>");
  EXPECT_EQ(PromptLine("Find:", longAnswer), std::string(60, 'x') + "y");
  be.type("<End><Home><Del><Enter>");
  EXPECT_EQ(PromptLine("Find:", longAnswer), std::string(59, 'x') + "yz");
}

// The prompts edit as the entry fields do: typing overwrites, Ins or
// Ctrl-V inserts, Ctrl-Y clears, and the first character typed still
// replaces an answer no key has touched.
TEST_F(FilesTest, PromptsFollowTheEntryFieldKeys) {
  // The cursor starts on the first character of "300": Right then "78" overwrites both zeros and
  // gives "378". In the sixth case Ctrl-V switches to inserting, so "7" gives "7300", then back to
  // overwriting, so "8" replaces the "3" and gives "7800". Ins alone does not count as touching
  // the answer: "9" after it still replaces everything.
  ScriptedBackend& be = directEditor({"text"});
  struct Case {
    const char* keys;
    const char* answer;
  } cases[] = {
      {"<Home>78<Enter>", "780"},          {"<Right>78<Enter>", "378"},
      {"<End><Left>9<Enter>", "309"},      {"<Ctrl-Y>12<Enter>", "12"},
      {"<Ins><Home>7<Enter>", "7300"},     {"<Home><Ctrl-V>7<Ctrl-V>8<Enter>", "7800"},
      {"<Ins>9<Enter>", "9"},              {"<End><Ctrl-W>", "300"},
  };
  for (const Case& c : cases) {
    be.type(c.keys);
    EXPECT_EQ(PromptLine("Go to Line:", "300"), c.answer) << c.keys;
  }
}

// Writing a block must not turn the document into the block's file: the document keeps its name
// and stays modified. The block's file name goes into the settings instead, where the next block
// write finds it as its offer.
TEST_F(FilesTest, WriteBlockKeepsTheDocumentsNameAndState) {
  ScriptedBackend& be = directEditor({"abcdef", "middle  ", "ghijkl"});
  SetDocumentName(path("DOC.TXT"));
  Ed().modified = true;
  Block& b = Ed().block;
  b.startLine = 1, b.startCol = 3, b.endLine = 3, b.endCol = 3;
  RecomputeBlock();
  // A name typed without a directory and extension gets both: "part" becomes part.TXT in the
  // working directory, with the typed letters keeping their case.
  be.type("part<Enter>");
  EXPECT_TRUE(Save(SaveKind::Block));
  // The first line is written from column 3, the last up to column 2, and the line between whole,
  // without its two trailing blanks.
  EXPECT_EQ(ReadFile(path("part.TXT")), "cdef\r\nmiddle\r\ngh\r\n");
  EXPECT_EQ(Ed().docName, path("DOC.TXT"));
  EXPECT_EQ(Ed().displayName, "DOC.TXT     ");
  EXPECT_TRUE(Ed().modified);
  EXPECT_EQ(Ed().settings.blockFileName, path("part.TXT"));

  // A one-line block writes its text alone; a whole-line end the whole line.
  b.startLine = 2, b.startCol = 2, b.endLine = 2, b.endCol = 4;
  RecomputeBlock();
  be.type("<Enter>y");  // the offered name, which exists: overwrite
  EXPECT_TRUE(Save(SaveKind::Block));
  EXPECT_EQ(ReadFile(path("part.TXT")), "id\r\n");
  b.startLine = 1, b.startCol = 1, b.endLine = 2, b.endCol = BlockToLineEnd;
  RecomputeBlock();
  be.type("whole.txt<Enter>");
  EXPECT_TRUE(Save(SaveKind::Block));
  EXPECT_EQ(ReadFile(path("whole.txt")), "abcdef\r\nmiddle\r\n");
}

// Each message box waits for a key, which records the screen and lets the next part be typed. So
// each later part begins with the key that answers the box before it: Enter closes the first two,
// and "n" declines the overwriting before "fresh" is typed.
TEST_F(FilesTest, FileNameQuestion) {
  directEditor();
  WriteFile(path("EXISTS.TXT"), "x");
  std::filesystem::create_directory(path("SUB.TXT"));
  // A directory, the reserved name, an existing file declined, then a new name.
  script({"sub<Enter>", "<Enter>noname<Enter>", "<Enter>exists<Enter>", "nfresh<Enter>"});
  EXPECT_EQ(AskFileName("Save to File:", ""), path("fresh.TXT"));
  // An ASSERT, because the lines below index `seen` and would read past its end if a box had not
  // come up.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("sub.TXT"), std::string::npos);
  EXPECT_NE(seen[0].find("not a valid DOS filename, or conflicts with a directory."), std::string::npos);
  EXPECT_NE(seen[1].find("is a reserved name."), std::string::npos);
  EXPECT_NE(seen[2].find("File EXISTS.TXT exists. Overwrite [Y/N] ?"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("fresh.TXT")));  // only tried

  script({"exists<Enter>y"});
  // The existing file is matched without regard to case, yet the name returned is spelled as
  // typed, "exists" and not "EXISTS".
  EXPECT_EQ(AskFileName("Save to File:", ""), path("exists.TXT"));
  script({"<Esc>"});
  EXPECT_EQ(AskFileName("Save to File:", "x"), "");

  // No keys are scripted here: the fixture records the message and answers it with Esc.
  Ed().opt.noCreate = true;
  EXPECT_EQ(AskFileName("Save to File:", "x"), "");
  EXPECT_TRUE(sawMessage("File creation not permitted."));
}

// A true result does not mean the text is on disk. Leaving the name question with Esc also gives
// true, and then it is the modified flag, still set, that tells the difference and lets the second
// save go ahead.
TEST_F(FilesTest, SavingNoNameAsksForOne) {
  ScriptedBackend& be = directEditor({"text"});
  Ed().modified = true;
  be.type("<Esc>");
  EXPECT_TRUE(Save(SaveKind::Document));  // no name: nothing written, no failure
  EXPECT_TRUE(Ed().modified);
  be.type("named<Enter>");
  EXPECT_TRUE(Save(SaveKind::Document));
  EXPECT_EQ(ReadFile(path("named.TXT")), "text\r\n");
  EXPECT_EQ(Ed().docName, path("named.TXT"));
  EXPECT_EQ(Ed().displayName, "NAMED.TXT   ");
}

// --- the commands, through key scripts -----------------------------------

TEST_F(FilesTest, LoadFileCommandAsksToSaveThenLoads) {
  WriteFile(path("OTHER.TXT"), "other\r\n");
  EditLinesOptions opt;
  opt.name = path("FIRST.TXT");
  // The "x" changes the text, so F3 has something to save. After the name, "y" saves "xfirst"
  // under the first name before the other file takes its place.
  EditRun run = RunEdit({"first"}, "x<F3>other<Enter>y", opt);
  EXPECT_EQ(run.out.lines, (Lines{"other"}));
  EXPECT_EQ(ReadFile(path("FIRST.TXT")), "xfirst\r\n");
  EXPECT_EQ(Ed().docName, path("OTHER.TXT"));
}

TEST_F(FilesTest, LoadFileCommandCreatesANewDocument) {
  // The text is untouched, so no question about saving comes up and the "y" agrees to the new
  // name. The document starts with one empty line, and its file does not exist until a save.
  EditRun run = RunEdit({"first"}, "<F3>brandnew<Enter>y");
  EXPECT_EQ(run.out.lines, (Lines{""}));
  EXPECT_EQ(Ed().docName, path("BRANDNEW.TXT"));
  EXPECT_FALSE(std::filesystem::exists(path("BRANDNEW.TXT")));
}

TEST_F(FilesTest, LoadFileCommandPicksFromAPattern) {
  WriteFile(path("ONE.MEM"), "one\r\n");
  // The pattern matches without regard to case. The first Enter ends the name and the second takes
  // the entry the list opens on.
  EditRun run = RunEdit({"first"}, "<F3>*.mem<Enter><Enter>");
  EXPECT_EQ(run.out.lines, (Lines{"one"}));
}

TEST_F(FilesTest, ReadBlockCommandInsertsAtTheCursor) {
  WriteFile(path("PIECE.TXT"), "XX\r\n");
  // Two steps right put the cursor on "c". The file has one line, and its closing CR LF does not
  // split the text: "ab" + "XX" + "cd".
  EditRun run = RunEdit({"abcd"}, "<Right><Right><Ctrl-K>rpiece<Enter>");
  EXPECT_EQ(run.out.lines, (Lines{"abXXcd"}));
  EXPECT_TRUE(Ed().block.marked);
  // A missing name offers the directory's files.
  run = RunEdit({"abcd"}, "<Ctrl-K>rnothere<Enter><Enter>");
  EXPECT_EQ(run.out.lines, (Lines{"XXabcd"}));
}

TEST_F(FilesTest, SaveCommandReportsAFailure) {
  EditLinesOptions opt;
  opt.name = path("no/such/dir/X.TXT");
  EditRun run = RunEdit({"a"}, "x<F2>", opt);
  // The message may have left the live screen by the time the run returns, so finding it in the
  // rows of the snapshot is enough.
  EXPECT_TRUE(ScreenShows("Error writing current file.") ||
              [&] {
                for (auto& r : run.snap.rows)
                  if (r.find("Error writing current file.") != std::string::npos) return true;
                return false;
              }());
}

// Each run starts from fresh settings, which is why the extension is entered again before F3, and
// why a refused one leaves "TXT" and not the "DOC" of an earlier run. The refused ones hold a dot,
// a semicolon or a bar, or have four characters.
TEST_F(FilesTest, DefaultExtensionDialog) {
  RunEdit({""}, "<Shift-F3>doc<Enter>");
  EXPECT_EQ(Ed().settings.defaultExtension, "DOC");
  // The next load prompt offers the pattern.
  EditRun run = RunEdit({""}, "<Shift-F3>doc<Enter><F3>");
  bool offered = false;
  for (auto& r : run.snap.rows) offered |= r.find("Load File: *.DOC") != std::string::npos;
  EXPECT_TRUE(offered);
  for (const char* bad : {"a.b", "x;", "abcd", "a|"}) {
    run = RunEdit({""}, std::string("<Shift-F3>") + bad + "<Enter>");
    bool shown = false;
    for (auto& r : run.snap.rows) shown |= r.find("Invalid extension...") != std::string::npos;
    EXPECT_TRUE(shown) << bad;
    EXPECT_EQ(Ed().settings.defaultExtension, "TXT") << bad;
  }
  RunEdit({""}, "<Shift-F3><Esc>");
  EXPECT_EQ(Ed().settings.defaultExtension, "TXT");
}

// The setting is kept with a slash at its end, and accepting a directory also changes the working
// directory of the whole process.
TEST_F(FilesTest, DefaultDirectoryDialog) {
  std::filesystem::create_directory(path("sub"));
  RunEdit({""}, "<Shift-F2><Esc>");
  EXPECT_EQ(Ed().settings.defaultDirectory, dir_ + "/");
  RunEdit({""}, "<Shift-F2>" + path("sub") + "<Enter>");
  EXPECT_EQ(Ed().settings.defaultDirectory, path("sub") + "/");
  EXPECT_EQ(std::filesystem::current_path().string(), path("sub"));
  // The next run takes its default directory from the working directory, so without this step the
  // last check would find "sub".
  std::filesystem::current_path(dir_);
  EditRun run = RunEdit({""}, "<Shift-F2>" + path("nothere") + "<Enter>");
  bool shown = false;
  for (auto& r : run.snap.rows) shown |= r.find("Invalid Directory:") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(Ed().settings.defaultDirectory, dir_ + "/");
}

TEST_F(FilesTest, HelpFileNameAndPrinterSettingsDialogs) {
  RunEdit({""}, "<Shift-F1>my.hlp<Enter>");
  EXPECT_EQ(Ed().settings.helpFileName, "my.hlp");
  RunEdit({""}, "<Shift-F1><Esc>");
  EXPECT_EQ(Ed().settings.helpFileName, "");
  // The port question is answered by the single key "2", with no Enter. The other three are fields
  // that hold a value already, so Ctrl-Y clears each before the new number is typed.
  RunEdit({""}, "<Shift-F6>2<Ctrl-Y>3<Enter><Ctrl-Y>5<Enter><Ctrl-Y>60<Enter>");
  const EditorSettings& s = Ed().settings;
  EXPECT_EQ(s.printerPort, "2");
  EXPECT_EQ(s.topMargin, 3);
  EXPECT_EQ(s.leftMargin, 5);
  EXPECT_EQ(s.linesPerPage, 60);
}

// Text before the first "*" line belongs to no topic, so it must not show up in any row. Help must
// also come back to the editor with the text unchanged.
TEST_F(FilesTest, HelpWithoutTopicsShowsAnEmptyMenu) {
  WriteFile(path("EDITOR.HLP"), "no topics here\r\n#\r\n");
  EditRun run = RunEdit({"text"}, "<F1>");
  bool menu = false;
  // The menu is as wide as the longest title + 4: its title shows cut.
  for (auto& r : run.snap.rows) menu |= r.find("EDIT") != std::string::npos;
  for (auto& r : run.snap.rows) EXPECT_EQ(r.find("no topics"), std::string::npos);
  EXPECT_TRUE(menu);
  EXPECT_EQ(run.out.lines, (Lines{"text"}));
}

// The "*" line opens the topic and gives its title, "#" closes it, and Enter on the menu shows the
// lines between them.
TEST_F(FilesTest, HelpShowsATopic) {
  WriteFile(path("EDITOR.HLP"), "*Blocks\r\nF7 marks the start\r\n#\r\n");
  EditRun run = RunEdit({"text"}, "<F1><Enter>");
  bool topic = false;
  for (auto& r : run.snap.rows) topic |= r.find("F7 marks the start") != std::string::npos;
  EXPECT_TRUE(topic);
}

}  // namespace
}  // namespace vx::editortest
