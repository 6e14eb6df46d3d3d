// The letters menu on the scripted console, each test in a directory of
// its own: the file each kind names, the headings written before a
// letter's text, the distribution list, and what is refused. Letter files
// are compared byte for byte; the editor is left with Esc, so a file
// holds exactly what the menu wrote.
#include "letters/letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "editor/editor.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/fatal.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/key_steps.h"
#include "tests/support/scratch_dir.h"
#include "text_lines.h"

namespace vx::letters {
namespace {

namespace fs = std::filesystem;

using vxtest::ReadFile;
using vxtest::WriteFile;

// Resizing also cuts, so a text longer than the width would lose its end; the result has exactly
// the given width either way.
std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// The texts the main screen gives, at their field widths.
const LetterTexts Acme = {padded("ACME CORP", 20), padded("1 MAIN ST", 20), "",
                          padded("DENVER", 20),    "CO",                    padded("80202", 10),
                          "Dear Mr(s)  ",          padded("JOHN SMITH", 20)};

// The day the clock set in SetUp gives, in the form the headings write it; the two must be changed
// together.
const std::string Date = "Monday, March 4th, 1991";

// The two headings, written out here line by line.
std::string addressHeading(bool existing) {
  // A new heading has 8 + 1 + 3 + 3 + 2 + 2 = 19 lines. A letter that already exists gets a
  // slightly different one: a blank between state and zip code, and two blanks instead of one on
  // the two lines above the greeting. The greeting and the name are joined by one more blank,
  // which makes three after "Dear Mr(s)".
  return RepeatedLine("  ", 8) + CrLfLines({Date}) + RepeatedLine("  ", 3) +
         CrLfLines({"ACME CORP           ", "1 MAIN ST           ",
                existing ? "DENVER              CO 80202     " : "DENVER              CO80202     "}) +
         RepeatedLine(existing ? "  " : " ", 2) + CrLfLines({"Dear Mr(s)   JOHN SMITH          ", "  "});
}
std::string memorandumHeading(bool existing) {
  // 8 + 1 + 2 + 6 = 17 lines; the date stands one column further left when the memorandum already
  // exists.
  return RepeatedLine("  ", 8) + CrLfLines({std::string(existing ? 30 : 31, ' ') + Date}) + RepeatedLine("  ", 2) +
         CrLfLines({"TO:     ", "        ", "FROM:   ", "        ", "RE:     ", "        "});
}

// Menu keys: the kind's entry in the list.
const std::string Regular = "<Enter>", Address = "<Down><Enter>", Memo = "<Down><Down><Enter>",
                  ChangeDist = "<Down><Down><Down><Enter>";

// A test first queues its keys and looks at the screen, then calls run(), which plays them against
// the menu; only after that are the files compared. The scratch directory is a member, so it is
// there before SetUp and goes after TearDown, and the tests can use bare file names.
class Letters : public ::testing::Test {
 protected:
  void SetUp() override {
    con_ = &UseScriptedConsole();
    steps_ = std::make_unique<vxtest::KeySteps>(*con_);
    InitToolkit();
    InitEditor();
    SetFatalHandler(vxtest::ThrowFatal);
    // A fixed day keeps the date line of the headings the same on any day the tests run.
    SetClockSource([] { return ClockReading{{1991, 3, 4}, 9, 30, 0}; });
  }
  void TearDown() override {
    steps_.reset();
    SetClockSource({});
    SetFatalHandler(nullptr);
    // A test may have lowered the memory budget; without this the limit would stay for the tests
    // that follow.
    ResetMemoryBudget();
  }

  void keys(std::string script) { steps_->keys(std::move(script)); }
  // The look runs when the keys queued before it have been used, not when check() is called. What
  // it captures by reference must therefore still exist during run().
  void check(std::function<void()> look) { steps_->check(std::move(look)); }
  // Returns once the menu has been left, so the queued keys must end with the Esc that leaves it.
  // The steps must all have been reached: a look that never ran would otherwise pass unnoticed.
  void run(const LetterTexts& texts = Acme) {
    const int depth = WindowDepth();
    LettersMenu(texts);
    EXPECT_TRUE(steps_->done()) << steps_->left() << " steps were not reached";
    EXPECT_EQ(WindowDepth(), depth) << "every window pushed is popped";
  }

  // Searches row by row, so a text that runs over the end of a row is not found.
  static bool screenShows(std::string_view text) {
    for (int r = 1; r <= ScreenRows; ++r)
      if (TheConsole().rowText(r).find(text) != std::string::npos) return true;
    return false;
  }
  static std::string at(int col, int row, int len) { return TheConsole().text(col, row, len); }
  static std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    // The order of a directory iterator is unspecified; sorting lets the result be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Not owned: it points to the backend UseScriptedConsole() returns.
  ScriptedBackend* con_ = nullptr;
  std::unique_ptr<vxtest::KeySteps> steps_;
  vxtest::ScratchDir scratch_{"vx-letters"};
};

TEST_F(Letters, AKindsFirstLetterChoosesIt) {
  // The letter m alone opens the name entry, so SMITH is already the name. Were Enter needed after
  // the letter, the steps would run out of order.
  keys("mSMITH<Enter>");
  check([] { EXPECT_TRUE(screenShows("MEMORANDUM")) << "the memorandum's editor, without Enter"; });
  keys("<Esc>aJONES<Enter>");
  // The first Esc leaves the editor, the second the menu.
  keys("<Esc><Esc>");
  run();
  EXPECT_EQ(ReadFile("SMITH.MEM"), memorandumHeading(false));
  EXPECT_EQ(ReadFile("JONES.AHD"), addressHeading(false));
}

TEST_F(Letters, ATypedNameGetsTheKindsExtensionAndTheEditorOpensIt) {
  // One name is used for the three kinds, which shows that the extension alone keeps the letters
  // apart.
  keys(Regular + "SMITH<Enter>");
  check([] {
    EXPECT_EQ(at(13, 1, 53), "            VENDALUX REGULAR  LETTER  MODE           ");
    EXPECT_EQ(at(13, 2, 53), "WHEN FINISHED PRESS ALT - X  TO SAVE OR ESC TO CANCEL");
    EXPECT_EQ(TheConsole().cell(13, 1).attr, Attr(0, 11));
    EXPECT_EQ(at(1, 25, 25), "F1 => HELP   F6 => PRINT ");
  });
  keys("Dear Sir<Alt-X>");
  check([] {
    // The key line in row 25 belongs to the editor and must be gone once the menu is back.
    EXPECT_EQ(at(1, 25, 25), std::string(25, ' '));
    EXPECT_TRUE(screenShows("ESC=>EXIT LETTERS")) << "back in the menu";
  });
  keys(Address + "SMITH<Enter>");
  keys("<Esc>" + Memo + "SMITH<Enter>");
  keys("<Esc><Esc>");
  run();
  // A regular letter gets no heading: the file holds just the typed line.
  EXPECT_EQ(ReadFile("SMITH.REG"), "Dear Sir\r\n");
  EXPECT_EQ(ReadFile("SMITH.AHD"), addressHeading(false));
  EXPECT_EQ(ReadFile("SMITH.MEM"), memorandumHeading(false));
}

TEST_F(Letters, AnExistingLetterKeepsItsTextAfterTheNewHeadingWithLongLinesCut) {
  const std::string longLine(100, 'x');
  // The line ends are mixed on purpose: CR LF, a bare LF and none at all. All three lines come out
  // with CR LF, and the 100 characters are cut to 80.
  WriteFile("SMITH.AHD", "Old line\r\n" + longLine + "\nlast");
  keys(Address + "SMITH<Enter>");
  check([] {
    EXPECT_EQ(at(1, 1, 79), "                  VENDALUX AUTO - HEADING LETTER  MODE                         ");
    EXPECT_EQ(at(1, 2, 79), "          WHEN FINISHED PRESS ALT - X  TO SAVE OR ESC TO CANCEL                ");
  });
  keys("<Esc><Esc>");
  run();
  EXPECT_EQ(ReadFile("SMITH.AHD"), addressHeading(true) + CrLfLines({"Old line", std::string(80, 'x'), "last"}));
}

TEST_F(Letters, TheSecondStreetLineIsWrittenOnlyWhenNotBlank) {
  LetterTexts texts = Acme;
  // Acme leaves this text empty, so the other tests see no line for it; only this copy is changed.
  texts[Street2] = padded("SUITE 5", 20);
  keys(Address + "SMITH<Enter>");
  keys("<Esc><Esc>");
  run(texts);
  const std::vector<std::string> got = SplitTextLines(ReadFile("SMITH.AHD"));
  // The 19 lines of a new heading and the second street line. Eight blank lines, the date and
  // three more blank lines are 0 to 11, the name is 12, and so the first street line is 13.
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(got[13], "1 MAIN ST           ");
  EXPECT_EQ(got[14], "SUITE 5             ");
  EXPECT_EQ(got[15], "DENVER              CO80202     ");
}

TEST_F(Letters, MemorandumEndsWithTheDistributionListWhenThereIsOne) {
  // A missing list and an empty one differ: without the file nothing is added, with an empty file
  // the "Distribution: " line still is.
  struct Case {
    const char* what;
    bool haveList;
    std::string list, expectedBlock;
  } cases[] = {
      {"no CCFILE.CCF", false, "", ""},
      {"an empty CCFILE.CCF", true, "", CrLfLines({"Distribution: "})},
      {"names cut to 30", true, CrLfLines({padded("ANN LEE", 30), "A NAME THAT IS LONGER THAN THIRTY CHARACTERS"}),
       CrLfLines({"Distribution: ", padded("ANN LEE", 30), "A NAME THAT IS LONGER THAN THI"})},
  };
  for (const Case& c : cases) {
    // A directory for each case, so that NEW.MEM is really new and no list is left from the case
    // before.
    vxtest::ScratchDir dir{"vx-letters-memo"};
    if (c.haveList) WriteFile("CCFILE.CCF", c.list);
    WriteFile("OLD.MEM", "Agenda\r\n");
    keys(Memo + "NEW<Enter>");
    keys("<Esc>" + Memo + "OLD<Enter>");
    check([] {
      EXPECT_EQ(at(1, 1, 79), "                      VENDALUX AUTO - MEMORANDUM  MODE                         ");
    });
    keys("<Esc><Esc>");
    run();
    EXPECT_EQ(ReadFile("NEW.MEM"), memorandumHeading(false) + c.expectedBlock) << c.what;
    // In an existing memorandum the old text stands between the new heading and the list, so the
    // list closes the file there too.
    EXPECT_EQ(ReadFile("OLD.MEM"), memorandumHeading(true) + CrLfLines({"Agenda"}) + c.expectedBlock) << c.what;
    if (c.haveList) {
      EXPECT_EQ(ReadFile("CCFILE.CCF"), c.list) << "MEMORANDUM only reads the list";
    }
  }
}

TEST_F(Letters, ChangeDistReplacesTheListAndEscKeepsTheOldOne) {
  // A name is stored in capitals and filled to 30 characters. After each name y asks for another
  // and n ends the list and writes it. Esc at the second name drops the first one as well, and the
  // old list stays.
  struct Case {
    const char* keys;
    std::string expected;
  } cases[] = {
      {"smith<Enter>n", CrLfLines({padded("SMITH", 30)})},
      {"ann lee<Enter>ybo<Enter>n", CrLfLines({padded("ANN LEE", 30), padded("BO", 30)})},
      {"ann lee<Enter>y<Esc>", CrLfLines({"OLD NAME"})},
  };
  for (const Case& c : cases) {
    vxtest::ScratchDir dir{"vx-letters-cc"};
    WriteFile("CCFILE.CCF", CrLfLines({"OLD NAME"}));
    keys(ChangeDist);
    check([] { EXPECT_EQ(at(22, 13, 36), "Create new distribution name :      "); });
    keys(c.keys);
    keys("<Esc>");
    run();
    EXPECT_EQ(ReadFile("CCFILE.CCF"), c.expected) << c.keys;
  }
}

// A full disk: the list is kept and written again when the user asks,
// once there is room; given up, the old list stays byte for byte.
TEST_F(Letters, AFailedWriteOfTheListIsToldAndCanBeTriedAgain) {
  for (bool again : {false, true}) {
    vxtest::ScratchDir dir{"vx-letters-ccfail"};
    WriteFile("CCFILE.CCF", CrLfLines({"OLD NAME"}));
    std::optional<vxtest::FileSizeLimit> limit;
    keys(ChangeDist + "smith<Enter>n");
    // Runs while the question is on the screen, so the old list is compared before any answer is
    // given. Lifting the limit here, and only in the second round, makes the room that the answer
    // y needs.
    check([&] {
      EXPECT_TRUE(screenShows("Sorry. CCFILE.CCF could not be written."));
      EXPECT_TRUE(screenShows("File too large. Try again?"));
      EXPECT_EQ(ReadFile("CCFILE.CCF"), CrLfLines({"OLD NAME"}));
      if (again) limit.reset();
    });
    keys(again ? "y" : "n");
    keys("<Esc>");
    // Set only now, since the 10 bytes of the old list had to be written first. The new list needs
    // 32 bytes, 30 for the name and 2 for the line end, and does not fit in 8.
    limit.emplace(8);
    run();
    limit.reset();
    EXPECT_EQ(ReadFile("CCFILE.CCF"), again ? CrLfLines({padded("SMITH", 30)}) : CrLfLines({"OLD NAME"})) << again;
    EXPECT_EQ(files(), std::vector<std::string>{"CCFILE.CCF"}) << "no work file is left";
  }
}

TEST_F(Letters, BinaryFilesAreRefusedInThePickerAndANameWithoutDotIsEditedAsTheEditorNamesIt) {
  WriteFile("COMMENTS", "c\r\n");
  WriteFile("NOTES", "n\r\n");
  keys(Address + "<Enter>");  // a blank name: the file picker
  keys("<Enter>");            // COMMENTS
  check([] { EXPECT_TRUE(screenShows("Sorry. That is a binary file. Press Enter.")); });
  keys("<Enter>");
  // The refusal leads back to the picker, where NOTES is the entry after COMMENTS.
  keys("<Down><Enter>");  // NOTES
  check([] { EXPECT_TRUE(screenShows("NOTES.TXT")) << "the editor's status line"; });
  keys("<Esc><Esc>");
  run();
  EXPECT_EQ(ReadFile("COMMENTS"), "c\r\n");
  EXPECT_EQ(ReadFile("NOTES"), "n\r\n");
  // NOTES.TXT did not exist, so it gets the heading of a new letter although NOTES has text.
  EXPECT_EQ(ReadFile("NOTES.TXT"), addressHeading(false)) << "the heading is in the file the editor opened";
}

// The picker on the customer table and a key: without the refusal the
// table would be edited as text and saved over.
TEST_F(Letters, TheProgramsOwnFilesAreRefusedInThePickerAndTheListIsOfferedAgain) {
  // The names are chosen for their order: BAUD.PAR comes first and VENDALUX.DBF last, so Home and
  // End reach them, with an ordinary file between.
  WriteFile("BAUD.PAR", "2400\r\n");
  WriteFile("NOTES", "n\r\n");
  WriteFile("VENDALUX.DBF", "table");
  for (const std::string& kind : {Regular, Address}) {
    keys(kind + "<Enter>");  // a blank name: the file picker
    keys("<Home><Enter>");   // BAUD.PAR
    check([] { EXPECT_TRUE(screenShows("Sorry. That is one of the program's own files. Press Enter.")); });
    keys("<Enter>");
    keys("<End><Enter>");  // VENDALUX.DBF
    check([] { EXPECT_TRUE(screenShows("Sorry. That is one of the program's own files. Press Enter.")); });
    keys("<Enter>");
    keys("<Esc>");
    // Leaving the picker brings the address letter back to the menu, but a regular letter still
    // opens the editor, which takes one more Esc.
    if (kind == Regular) keys("<Esc>");  // the editor on no file
  }
  keys("<Esc>");
  run();
  EXPECT_EQ(ReadFile("VENDALUX.DBF"), "table");
  EXPECT_EQ(ReadFile("BAUD.PAR"), "2400\r\n");
}

TEST(ProgramFiles, AreTheTablesIndexesFormsSettingsAndTheProgramsOwnTextAndWorkFiles) {
  // Case does not matter. Tables, indexes and reports are known by their extension, the .DAT files
  // by their whole name: LASTINV.DAT is refused, OTHER.DAT is not.
  for (const char* own : {"VENDALUX.DBF", "vendalux.dbt", "Purch.DBF", "ZIP.IND", "Purchase.ind", "REPORT1.rpt",
                          "Invoice.RPT", "EDITOR.HLP", "BAUD.PAR", "exten.par", "LASTINV.DAT", "MiniMemo.Dat",
                          "CCFILE.CCF", "843~~567.$$$", "VENDALUX.DBF.~vx123", "OUT.TXT.~vxrpt"})
    EXPECT_TRUE(IsProgramFileName(own)) << own;
  // An extension counts only after a dot, so a file named just DBF is a letter, and so is IND.MEM.
  for (const char* letter : {"SMITH.REG", "ACME.AHD", "NOTES", "NOTES.TXT", "DBF", "MINIMEMO.REG", "OTHER.DAT",
                             "SMITH.BAK", "IND.MEM"})
    EXPECT_FALSE(IsProgramFileName(letter)) << letter;
}

TEST_F(Letters, BinaryNamesAreJudgedByTheThreeCharactersAfterTheFirstDot) {
  // Without a dot the first three characters of the name are judged, which refuses COMMENTS and
  // sys. Case does not matter, and in a.Comics.txt the first dot decides, not the last.
  for (const char* refused : {"X.COM", "setup.exe", "CONFIG.SYS", "COMMENTS", "sys", "a.Comics.txt"})
    EXPECT_TRUE(IsBinaryFileName(refused)) << refused;
  // With a dot the start of the name is not looked at, so EXEMPT.MEM passes; CO and A.CO have only
  // two characters to compare.
  for (const char* allowed : {"", "SMITH.REG", "NOTES", "EXEMPT.MEM", "CO", "A.CO"})
    EXPECT_FALSE(IsBinaryFileName(allowed)) << allowed;
}

TEST_F(Letters, EscLeavesEveryFileAsItWas) {
  // Esc at the three places before a letter is opened: at the empty name, after a typed name, and
  // in the picker that a blank name brings up.
  for (const char* script : {"<Esc>", "SMITH<Esc>", "<Enter><Esc>"}) {
    for (const std::string& kind : {Regular, Address, Memo}) {
      // The script is made a std::string because comparing two char pointers would compare
      // addresses, not text.
      if (kind == Regular && std::string(script) == "<Enter><Esc>") continue;  // edits NONAME.TXT
      vxtest::ScratchDir dir{"vx-letters-esc"};
      WriteFile("SMITH.AHD", "old\r\n");
      keys(kind + script);
      check([] { EXPECT_TRUE(screenShows("ESC=>EXIT LETTERS")); });
      keys("<Esc>");
      run();
      EXPECT_EQ(files(), std::vector<std::string>{"SMITH.AHD"}) << script;
      EXPECT_EQ(ReadFile("SMITH.AHD"), "old\r\n") << script;
    }
  }
}

TEST_F(Letters, ALetterTooLongForTheLineStoreIsRefusedWhole) {
  // The last count that fits and the first that does not. Only the lines of the old letter count:
  // with 265 of them the heading's 19 lines still go in front.
  for (int count : {265, 266}) {
    vxtest::ScratchDir dir{"vx-letters-long"};
    const std::string old = RepeatedLine("line", count);
    WriteFile("BIG.AHD", old);
    keys(Address + "BIG<Enter>");
    if (count > 265) {
      check([] { EXPECT_TRUE(screenShows("has more than 265 lines")); });
      keys("<Enter>");
    }
    keys("<Esc><Esc>");
    run();
    EXPECT_EQ(ReadFile("BIG.AHD"), count > 265 ? old : addressHeading(true) + old) << count;
  }
}

TEST_F(Letters, ALetterThatCannotBeWrittenIsReportedLeftWholeAndNotEdited) {
  const std::string old = CrLfLines({"Dear Sir,", "the old letter."});
  // Two ways to make the write fail: a file size limit, and a directory that already has the
  // letter's name.
  for (bool fullDisk : {false, true}) {
    vxtest::ScratchDir dir{"vx-letters-fail"};
    if (fullDisk)
      WriteFile("SMITH.AHD", old);
    else
      fs::create_directory("SMITH.AHD");
    keys(Address + "SMITH<Enter>");
    check([] { EXPECT_TRUE(screenShows("Sorry. SMITH.AHD could not be written.")); });
    keys("<Enter>");
    check([] { EXPECT_FALSE(screenShows("HEADING LETTER")) << "the editor did not open"; });
    // A single Esc is enough, because no editor is open and it leaves the menu itself.
    keys("<Esc>");
    {
      // A disk too full for the new letter, not for the old one.
      std::optional<vxtest::FileSizeLimit> limit;
      // The old letter is 11 + 17 = 28 bytes, and the new one has the heading as well, so it
      // cannot fit. The limit is set around run() alone, after the old letter has been written.
      if (fullDisk) limit.emplace(old.size());
      run();
    }
    if (fullDisk) {
      EXPECT_EQ(ReadFile("SMITH.AHD"), old);
      EXPECT_EQ(files(), std::vector<std::string>{"SMITH.AHD"}) << "no work file is left";
    } else {
      EXPECT_TRUE(fs::is_directory("SMITH.AHD"));
    }
  }
}

TEST_F(Letters, WithoutRoomForTheLineStoreOnlyTheMessageShows) {
  // One byte less than the line store needs on top of what is taken now, so it is the smallest
  // shortage that must be refused.
  SetMemoryBudget(MemTaken() + LineStoreBytes - 1);
  check([] {
    EXPECT_TRUE(screenShows("Sorry. Not enough memory for this function. Press \"Enter\"."));
    EXPECT_FALSE(screenShows("ESC=>EXIT LETTERS"));
  });
  keys("<Enter>");
  run();
  EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace vx::letters
