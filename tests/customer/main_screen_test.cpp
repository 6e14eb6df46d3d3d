// The main screen end to end on the scripted console: start-up in a
// directory, the command bar, the customer form and Quit.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/table/index_hooks.h"
#include "tests/customer/main_screen_fixture.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"
#include "tests/support/fatal.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/scratch_dir.h"

namespace vx::customer {
namespace {

namespace fs = std::filesystem;

using vxtest::Fatal;

// The index engine's hooks, counting what the table layer tells them:
// every Append and Replace reaches the engine through them.
class CountingHooks : public IndexHooks {
 public:
  // Keeps a plain pointer to the engine's own hooks and owns nothing. Calls are passed straight
  // on, so the index goes on working while the two counters run.
  explicit CountingHooks(IndexHooks* engine) : e_(engine) {}
  int appends = 0, replaces = 0;
  bool indexActive() override { return e_->indexActive(); }
  uint32_t goTop() override { return e_->goTop(); }
  uint32_t goBottom() override { return e_->goBottom(); }
  uint32_t skipNext() override { return e_->skipNext(); }
  uint32_t skipPrev() override { return e_->skipPrev(); }
  bool bof() override { return e_->bof(); }
  bool eof() override { return e_->eof(); }
  void setBof() override { e_->setBof(); }
  void setEof() override { e_->setEof(); }
  void syncIndex() override { e_->syncIndex(); }
  void captureKeys() override { e_->captureKeys(); }
  bool anyIndexOpen() override { return e_->anyIndexOpen(); }
  void appendHook() override {
    // Counted before the engine is called, so the attempt is recorded even if the engine's hook
    // raises an error.
    ++appends;
    e_->appendHook();
  }
  void replaceHook() override {
    ++replaces;
    e_->replaceHook();
  }
  void closeIndexes() override { e_->closeIndexes(); }
  void reindex() override { e_->reindex(); }
  bool slotOpen(int s) override { return e_->slotOpen(s); }
  std::string slotFileName(int s) override { return e_->slotFileName(s); }
  bool slotSoundex(int s) override { return e_->slotSoundex(s); }
  bool slotAscending(int s) override { return e_->slotAscending(s); }
  std::string slotKey(int s) override { return e_->slotKey(s); }

 private:
  IndexHooks* e_;
};

// Two Esc keys bring the form back: the first leaves the form, dropping the typed text, and the
// second makes the bar start a new pass. On that pass the table still has no records, so the add
// form opens again.
TEST_F(MainScreen, NewDirectoryOpensTheAddFormAgainAfterEsc) {
  // Queued ahead of any keys, so it looks at the screen the first time the program waits for a
  // key. The status line then gives record 1 of 0.
  check([&] {
    EXPECT_TRUE(editingCustomerField());
    EXPECT_EQ(at(2, 24, 19), "Record # :  1 of  0");
  });
  keys("partial<Enter>street<Esc>");
  keys("<Esc>");  // on the command bar: nothing happens
  check([&] { EXPECT_TRUE(editingCustomerField()) << "the next pass opens the add form again"; });
  keys("<Esc>");
  keys("Q");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(fs::exists("VENDALUX.DBF"));
  EXPECT_TRUE(fs::exists("VENDALUX.DBT"));
  DbfFile f = readDbf("VENDALUX.DBF");
  // The record length and count come from the header bytes in the file itself, so a fault in the
  // table layer cannot hide here. The zero count shows that neither visit to the form left a
  // record behind.
  EXPECT_EQ(f.recordLength, 332);
  EXPECT_EQ(f.count, 0u);
}

// A field that fills up moves on without Enter: "co80202" gives STATE "CO" and then ZIP "80202",
// and "010291" is followed directly by "net 30". The letter in "30a35550123" is dropped, leaving
// (303) 555-0123, and 010291 is stored as 19910102. Most text is stored in capitals, but FREQ
// keeps "Weekly" as typed.
TEST_F(MainScreen, AddTypedThroughEveryFieldAppendsOnePaddedRecord) {
  keys("acme corp<Enter>1 main st<Enter>denver<Enter>co80202<Enter>jones<Enter>"
       "30a35550123<Enter>smith<Enter><Enter><Enter><Enter>010291"
       "net 30<Enter>c-100<Enter>dealer<Enter><Enter><Enter>high<Enter>Weekly<Enter><Enter>103000"
       "<Enter>vip<Enter>");
  keys("T");  // the pass that opened the add form drew the status line before the add
  check([&] {
    EXPECT_EQ(at(2, 24, 19), "Record # :  1 of  1");
    EXPECT_EQ(at(18, 5, 20), "ACME CORP           ");
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
  DbfFile f = readDbf("VENDALUX.DBF");
  ASSERT_EQ(f.count, 1u);
  ASSERT_EQ(f.records.size(), 1u);
  EXPECT_EQ(f.recordLength, 332);
  // Compares the whole record, leading mark byte included, so a field that should have stayed
  // blank but picked up a stray character fails too.
  EXPECT_EQ(f.records[0], recordBytes({{"CUSTOMER", "ACME CORP"},
                                       {"STREET", "1 MAIN ST"},
                                       {"CITY", "DENVER"},
                                       {"STATE", "CO"},
                                       {"ZIP", "80202"},
                                       {"SALESPERSO", "JONES"},
                                       {"MAINPHONE", "(303) 555-0123"},
                                       {"CONTACT1", "SMITH"},
                                       {"LASTSALESL", "19910102"},
                                       {"CREDITTERM", "NET 30"},
                                       {"CUSTNUMBER", "C-100"},
                                       {"CUSTTYPE", "DEALER"},
                                       {"FIRSTCDATE", "        "},
                                       {"SALESPOTEN", "HIGH"},
                                       {"FREQ", "Weekly"},
                                       {"NEXTCONTTI", "10:30:00"},
                                       {"EXTRA2", "VIP"}}));
}

TEST_F(MainScreen, QuitShowsTheBannerForASecondAndClosesTheTables) {
  makeTable({{{"CUSTOMER", "ONE"}}});
  uint64_t before = 0;
  // Takes the clock while the bar waits for its key, just before Q is typed. The lambda holds a
  // reference, so the value is still there to compare after run() returns.
  check([&] { before = con_->nowMs(); });
  keys("Q");
  EXPECT_EQ(run(), 0);
  EXPECT_GE(con_->nowMs() - before, 1000u);
  EXPECT_TRUE(screenHas("Thank you for using VENDALUX"));
  EXPECT_FALSE(AnyTableOpen());
}

TEST_F(MainScreen, AddWithNothingTypedAppendsNothing) {
  makeTable({{{"CUSTOMER", "FIRST"}}});
  keys("A");
  // The Enter keys go out as one step, since the form reads them one after another without going
  // back to the bar.
  keys(std::string() + [] {
    std::string s;
    // One Enter for each field of the form: 13 in the upper block and 11 in the lower one make 24.
    // If the form gains a field, this count and the one in the empty-table test must follow.
    for (int i = 0; i < 24; ++i) s += "<Enter>";
    return s;
  }());
  check([&] {
    EXPECT_EQ(at(18, 5, 5), "FIRST") << "the record that was current is shown again";
    EXPECT_EQ(at(2, 24, 19), "Record # :  1 of  1");
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readDbf("VENDALUX.DBF").count, 1u);
}

TEST_F(MainScreen, NextAndPrevStopAtTheEndsWithTheBell) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}});
  keys("B");
  // B has already gone to TWO, the last record, so this move has nowhere to go: it rings the bell
  // and the record stays. bells() counts from the start of the test, so the later check at the top
  // expects 2, not 1.
  keys("N");
  check([&] {
    EXPECT_EQ(bells(), 1u);
    EXPECT_EQ(at(2, 24, 19), "Record # :  2 of  2");
    EXPECT_EQ(at(18, 5, 3), "TWO");
  });
  keys("P");
  check([&] { EXPECT_EQ(at(18, 5, 3), "ONE"); });
  keys("P");
  check([&] {
    EXPECT_EQ(bells(), 2u);
    EXPECT_EQ(at(2, 24, 19), "Record # :  1 of  2");
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// With a single record both ends are the same place, and the moves stay silent, unlike a move past
// the end of a table with two records.
TEST_F(MainScreen, OneRecordMovesWithoutTheBell) {
  makeTable({{{"CUSTOMER", "ONLY"}}});
  keys("N");
  keys("P");
  check([&] {
    EXPECT_EQ(bells(), 0u);
    EXPECT_EQ(at(18, 5, 4), "ONLY");
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// The records are numbered ONE 1, TWO 2, THREE 3, so a move in record order would show TWO after
// the first Down. Seeing THREE proves that the moves follow the name index.
TEST_F(MainScreen, DownAndUpOnTheBarMoveWhateverIsHighlighted) {
  // The main screen runs in customer-name order: ONE, THREE, TWO.
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}, {{"CUSTOMER", "THREE"}}});
  keys("<Down>");
  check([&] { EXPECT_EQ(at(18, 5, 5), "THREE"); });
  keys("<Right><Down>");  // Quit highlighted: still Next-Rec
  check([&] { EXPECT_EQ(at(18, 5, 3), "TWO"); });
  keys("<Up>");
  check([&] { EXPECT_EQ(at(18, 5, 5), "THREE"); });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(MainScreen, BarStartsOnTheLastCommandOrOnOptions) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}});
  const uint8_t bar = Attr(0, 10);
  // Column 70 lies inside Options, which takes columns 67 to 73 of the bar; column 30 lies inside
  // Next-Rec, columns 26 to 33. A change to the bar's text moves these probes.
  check([&] { EXPECT_EQ(attrAt(70, 1), bar) << "Options is highlighted at start:\n" << row(1); });
  keys("N");
  check([&] {
    EXPECT_EQ(attrAt(30, 1), bar) << "Next-Rec stays highlighted";
    EXPECT_NE(attrAt(70, 1), bar);
  });
  // N has already reached TWO, the last record, so the repeated command leaves TWO on the screen.
  keys("<Enter>");  // Enter repeats Next-Rec
  keys("<Esc>");
  check([&] {
    EXPECT_EQ(at(18, 5, 3), "TWO");
    EXPECT_EQ(attrAt(70, 1), bar) << "after Esc the bar starts on Options";
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(MainScreen, DelAsksYesOrNoAndYRemovesTheRecord) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}});
  keys("B");
  keys("D");
  check([&] { EXPECT_EQ(bells(), 1u) << "the bell sounds before the question"; });
  // The first three keys leave the question open and the n closes it. The record count of 2 in the
  // next check shows that nothing was removed.
  keys("x<Enter><Esc>n");  // only Y or N answer
  check([&] { EXPECT_EQ(at(2, 24, 19), "Record # :  2 of  2"); });
  keys("D");
  keys("y");
  check([&] { EXPECT_EQ(at(2, 24, 19), "Record # :  1 of  1"); });
  keys("Q");
  EXPECT_EQ(run(), 0);
  // The count in the file's header drops to 1, so the record is really gone from the table and not
  // just marked as deleted.
  DbfFile f = readDbf("VENDALUX.DBF");
  ASSERT_EQ(f.count, 1u);
  // The first byte of a DBF record is its deletion mark, blank for a live record, so the customer
  // name starts at the second byte.
  EXPECT_EQ(f.records[0].substr(0, 4), " ONE");
}

TEST_F(MainScreen, EmptyTableAnswersDelAndMovesWithAMessage) {
  // Enter through the add form counts as an empty add; then the bar.
  std::string empty;
  for (int i = 0; i < 24; ++i) empty += "<Enter>";
  // With no records the program begins in the add form, so this Esc is needed before D can reach
  // the bar.
  keys("<Esc>");
  keys("D");
  check([&] { EXPECT_TRUE(screenHas("No records in database!  Press any key...")); });
  keys("x");
  // Once the message is answered, the next pass opens the add form again. Going through its 24
  // fields with nothing typed adds no record and ends on the bar, where N is then tried on the
  // empty table.
  keys(empty);
  keys("N");
  check([&] { EXPECT_TRUE(screenHas("Found no records !  Press any key...")); });
  keys("x");
  // The add form has come back after the second message; Esc leaves it so that Q reaches the bar.
  keys("<Esc>");
  keys("Q");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readDbf("VENDALUX.DBF").count, 0u);
}

TEST_F(MainScreen, EditAcceptedWithoutChangesStillWritesTheRecord) {
  makeTable({{{"CUSTOMER", "ONE"}}});
  // The engine must be set up before GetIndexHooks is asked for its hooks, since the counter needs
  // them to pass calls on to.
  InitIndexEngine();
  // Lives in the test body and is gone before TearDown runs. TearDown therefore sets up the
  // engine's own hooks again before it closes the tables, and that order must stay.
  CountingHooks hooks(GetIndexHooks());
  // Installed from a step, not before run(), because the program's own start would put the
  // engine's hooks back and the counters would stay at zero.
  check([&] { SetIndexHooks(&hooks); });  // the program has started its index engine
  // The first E opens the Edit-Srch menu and the second picks "Edit current record" by its letter.
  // They are two steps because each is read at a separate wait.
  keys("E");
  keys("E");
  keys("<Ctrl-End>");
  check([&] { EXPECT_EQ(hooks.replaces, 1); });
  keys("E");
  keys("E");
  keys("<Esc>");
  keys("A");
  keys("<Ctrl-End>");  // an add with nothing typed
  keys("Q");
  EXPECT_EQ(run(), 0);
  // Still 1 after the second edit and the empty add, so the single replace came from the edit
  // accepted with Ctrl-End.
  EXPECT_EQ(hooks.replaces, 1) << "Esc writes nothing";
  EXPECT_EQ(hooks.appends, 0);
}

// The first Esc leaves the add form that an empty table opens by itself. Editing then has no
// record to change, so the accepted form is appended as record 1.
TEST_F(MainScreen, EditOnAnEmptyTableAdds) {
  keys("<Esc>");
  keys("E");
  keys("E");
  keys("new one<Ctrl-End>");
  keys("Q");
  EXPECT_EQ(run(), 0);
  DbfFile f = readDbf("VENDALUX.DBF");
  ASSERT_EQ(f.count, 1u);
  EXPECT_EQ(f.records[0], recordBytes({{"CUSTOMER", "NEW ONE"}}));
}

TEST_F(MainScreen, StatusLineWithAThousandRecords) {
  // Names that sort in record order, so that the last in customer order
  // is record 1,000.
  std::vector<std::map<std::string, std::string>> many(1000);
  for (size_t i = 0; i < many.size(); ++i) {
    std::string n = std::to_string(i + 1);
    // Pads the number to four digits, so text order and number order agree: "C0001" for the first
    // and "C1000" for the last. Without the zeros "C1000" would sort before "C2".
    many[i]["CUSTOMER"] = "C" + std::string(4 - n.size(), '0') + n;
  }
  makeTable(many);
  check([&] { EXPECT_EQ(at(2, 24, 20), "Record # :  1 of1000"); });
  keys("B");
  // The 79 columns from column 2 reach the right edge at column 80: 21 for the numbers, 39 blanks
  // and 19 for the file name with its trailing blank.
  check([&] {
    // Four-digit numbers take their room from the gap: the file name shows whole.
    EXPECT_EQ(at(2, 24, 79), "Record # :1000 of1000" + std::string(39, ' ') + "File: VENDALUX.dbf ");
    EXPECT_EQ(at(18, 5, 5), "C1000");
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(MainScreen, EditWritesAcceptedChangesAndEscKeepsTheRecord) {
  makeTable({{{"CUSTOMER", "ONE"}, {"FREQ", "monthly"}}});
  keys("E");
  keys("E");  // Edit current record
  keys("<Ctrl-Y>changed<Ctrl-End>");
  check([&] { EXPECT_EQ(at(18, 5, 7), "CHANGED"); });
  keys("E");
  keys("E");
  keys("<Ctrl-Y>lost<Esc>");
  check([&] { EXPECT_EQ(at(18, 5, 7), "CHANGED"); });
  keys("Q");
  EXPECT_EQ(run(), 0);
  DbfFile f = readDbf("VENDALUX.DBF");
  ASSERT_EQ(f.count, 1u);
  // FREQ is still in small letters, so accepting the form leaves the fields nobody typed in as
  // they were stored.
  EXPECT_EQ(f.records[0], recordBytes({{"CUSTOMER", "CHANGED"}, {"FREQ", "monthly"}}));
}

TEST_F(MainScreen, MainScreenShowsBarIndexMemoAndTitle) {
  // The memo has one short line, one of 40 characters, and one ended by the soft line end 8D 0A
  // instead of 0D 0A. Together they cover padding, cutting and the soft break.
  makeTable({{{"CUSTOMER", "ONE"}, {"MEMO", std::string("first line\r\n") + std::string(40, 'x') + "\r\nsoft\x8D\nend"}}});
  check([&] {
    EXPECT_EQ(row(1), "    TopFile  BottomFile  Next-Rec  Prev-Rec  Edit-Srch  Add  Del  Options  Quit ");
    EXPECT_EQ(at(7, 12, 24), "INDEX: CUSTOMER         ");
    // The low four bits of an attribute are the text colour, and 12 is light red.
    EXPECT_EQ(attrAt(7, 12) & 0x0F, 12);
    EXPECT_EQ(at(25, 3, 30), " VENDALUX CUSTOMER DATA ENTRY ");
    EXPECT_EQ(at(60, 13, 4), "MEMO");
    // The frame stands in columns 45 and 79, which leaves 33 columns inside. The line of 40 x
    // therefore loses its last 7 instead of running over the frame.
    EXPECT_EQ(at(45, 14, 35), "\xDA" + std::string(33, '\xC4') + "\xBF");
    EXPECT_EQ(at(46, 15, 33), "first line" + std::string(23, ' '));
    EXPECT_EQ(at(45, 16, 35), "\xB3" + std::string(33, 'x') + "\xB3") << "a long line is cut at the frame";
    EXPECT_EQ(at(46, 17, 5), "soft ") << "a soft line end shows no mark";
    EXPECT_EQ(at(46, 18, 3), "end");
    EXPECT_EQ(at(7, 19, 17), "FREQUENCY       :");
    EXPECT_EQ(at(40, 11, 21), "LAST SALE LIT SENT : ");
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(MainScreen, DialCustomerDialsTheChosenPhone) {
  vxtest::PtyPair modem;
  // The program opens the slave end of a pseudo-terminal as its serial port, and the test reads
  // from the other end what the modem would receive. It must be set before the program runs.
  setenv("VENDALUX_COM1", modem.slaveName().c_str(), 1);
  makeTable({{{"CUSTOMER", "ACME"}, {"MAINPHONE", "(303) 555-0123"}, {"CONT2PHONE", "(719) 555-0199"}}});
  keys("O");
  check([&] {
    EXPECT_EQ(at(60, 4, 20), " Dial the phone     ");
    EXPECT_EQ(attrAt(61, 4), Attr(0, 15)) << "the Options menu starts on item 2";
  });
  keys("<Enter>");
  keys("<Enter>");  // The Main Phone
  check([&] { EXPECT_EQ(at(20, 8, 42), "Please pick up receiver and press any key."); });
  keys("x");
  check([&] {
    EXPECT_EQ(at(27, 13, 25), "PH. # DIALED: 13035550123");
    EXPECT_EQ(at(30, 19, 20), "ACME" + std::string(16, ' '));
    // The stored (303) 555-0123 loses its punctuation and gains a leading 1. Reading also empties
    // the channel, so the check after the run sees just what was sent later.
    EXPECT_EQ(modem.readAvailable(), "ATDT13035550123\rATC0\rATH1\r");
  });
  keys("<Esc>");
  // Esc has gone back to the Options menu with item 2 highlighted, so Enter opens the phone choice
  // again.
  keys("<Enter>");
  keys("<Esc>");  // Esc in the phone choice dials nothing
  keys("<Esc>");
  keys("Q");
  EXPECT_EQ(run(), 0);
  // The environment belongs to the whole process, so a later test would otherwise look for a port
  // that no longer exists.
  unsetenv("VENDALUX_COM1");
  EXPECT_EQ(modem.readAvailable(), "");
  EXPECT_FALSE(fs::exists("MiniMemo.Dat")) << "the memo was left with Esc";
}

TEST_F(MainScreen, FunctionKeysOnTheBarAndOnlyF1InOptions) {
  makeTable({{{"CUSTOMER", "ONE"}}});
  const std::string helpTitle = "       VENDALUX HELP MENU          ";
  keys("<F1>");
  check([&] { EXPECT_EQ(at(22, 5, 35), helpTitle) << "F1 on the bar"; });
  keys("x");
  keys("O");
  // Shared by two checks that run later, inside run(), so it has to be declared out here and
  // captured by reference.
  std::string options;
  check([&] {
    options.clear();
    for (int r = 1; r <= ScreenRows; ++r) options += row(r);
  });
  // Typed as one step: the next check does not run until the six keys have been read, and then
  // compares the text of the whole screen.
  keys("<F2><F3><F4><F5><F6><F7>");
  check([&] {
    std::string now;
    for (int r = 1; r <= ScreenRows; ++r) now += row(r);
    EXPECT_EQ(now, options) << "F2 to F7 do nothing in Options";
  });
  keys("<F1>");
  check([&] { EXPECT_EQ(at(22, 5, 35), helpTitle) << "F1 in Options"; });
  keys("x<Esc>");
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(MainScreen, MonochromeBarAndIndexLine) {
  // Set before the program runs, so that its first screen is already drawn without colour.
  con_->setColour(false);
  makeTable({{{"CUSTOMER", "ONE"}}});
  check([&] {
    EXPECT_EQ(attrAt(70, 1), Attr(0, 7)) << "the bar is black on light grey";
    EXPECT_NE(attrAt(7, 12) & 0x0F, 12) << "no light red";
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(MainScreen, LettersGetTheAddressHeading) {
  makeTable({{{"CUSTOMER", "ACME"}, {"CITY", "DENVER"}, {"ZIP", "80202"}}});
  keys("O");
  keys("L");
  check([&] { EXPECT_TRUE(screenHas("ESC=>EXIT LETTERS")) << "the letters menu"; });
  keys("<Down><Enter>ACME<Enter>");  // AUTO/HEADING into ACME.AHD
  check([&] {
    const std::string heading = vxtest::ReadFile("ACME.AHD");
    std::vector<std::string> lines;
    // Splits at each CR LF and drops whatever follows the last one, so the 19 counted below are
    // finished lines.
    for (size_t at = 0, end; (end = heading.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(heading.substr(at, end - at));
    // Inside a lambda ASSERT leaves just the lambda. That is enough to guard the fixed line
    // numbers used below, while the rest of the script still runs.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[12], "ACME" + std::string(16, ' '));
    // The city is padded to 20 columns, 6 letters and 14 blanks, then come 2 blanks for the
    // missing state and the zip in 10.
    EXPECT_EQ(lines[14], "DENVER" + std::string(14 + 2, ' ') + "80202     ") << "no state, no second street line";
    EXPECT_EQ(lines[17], "Dear Mr(s)   " + std::string(20, ' ')) << "no first contact: blanks";
  });
  keys("<Esc>");  // the editor
  keys("<Esc>");  // the letters menu
  keys("<Esc>");
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// A box's top edge from left to right: line characters with one T where
// the title's tee stands.
bool titledTopEdge(const std::string& edge) {
  // Two corners and the tee are not line characters, hence the size less 3: a 28-column edge needs
  // 25 of them. The edge must not be empty, because its first and last characters are read.
  return edge.front() == '\xDA' && edge.back() == '\xBF' &&
         std::count(edge.begin(), edge.end(), '\xC1') == 1 &&
         std::count(edge.begin(), edge.end(), '\xC4') == std::ptrdiff_t(edge.size() - 3);
}

TEST_F(MainScreen, SubmenusDrawTheirItemsInTheirBoxesAndOptionsLoops) {
  makeTable({{{"CUSTOMER", "ONE"}}});
  const uint8_t bar = Attr(0, 15), say = Attr(11, 1);
  keys("E");
  check([&] {
    EXPECT_EQ(at(49, 3, 26), "  Edit current record     ");
    EXPECT_EQ(at(49, 14, 26), "  Wares -Print list-      ");
    EXPECT_TRUE(titledTopEdge(at(48, 2, 28))) << at(48, 2, 28);
    EXPECT_EQ(at(48, 15, 28), "\xC0" + std::string(26, '\xC4') + "\xD9");
    EXPECT_EQ(attrAt(49, 3), bar) << "item 1 is highlighted";
    EXPECT_NE(attrAt(49, 4), bar);
  });
  keys("<Esc>");
  keys("O");
  check([&] {
    EXPECT_EQ(at(60, 3, 20), " View/print reports ");
    EXPECT_EQ(at(60, 10, 20), " Purchases Info     ");
    EXPECT_TRUE(titledTopEdge(at(59, 2, 22))) << at(59, 2, 22);
    EXPECT_EQ(at(59, 11, 22), "\xC0" + std::string(20, '\xC4') + "\xD9");
  });
  // Options starts on item 2, so two Downs reach item 4, on row 6.
  keys("<Down><Down><Enter>");
  check([&] { EXPECT_NE(row(5).find("INCOMING CALL"), std::string::npos) << row(5); });
  keys("<Esc>");
  check([&] {
    EXPECT_EQ(attrAt(61, 4), bar) << "back in the Options menu on item 2";
    EXPECT_NE(attrAt(61, 6), bar);
  });
  keys("<Esc>");
  // Rows 2 and 4 were under the Options box and row 12 is just below it. Blanks in the main
  // screen's own colour show that no piece of the box is left over.
  check([&] {
    // The pass after Options redraws only what the main screen holds.
    for (int r : {2, 4, 12})
      for (int c = 58; c <= 80; ++c) {
        ASSERT_EQ(at(c, r, 1), " ") << c << "," << r;
        ASSERT_EQ(attrAt(c, r), say) << c << "," << r;
      }
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// A back end that keeps every screen the program shows.
class ShownScreens : public ScriptedBackend {
 public:
  std::vector<std::string> screens;
  void present(const Cell* cells, int, int, CursorShape) override {
    std::string s;
    // Cells come row by row, so column c of row r is at (r - 1) * ScreenCols + c - 1. Colours are
    // not kept.
    for (int i = 0; i < ScreenCols * ScreenRows; ++i) s += char(cells[i].ch);
    screens.push_back(std::move(s));
  }
};

TEST_F(MainScreen, LoadingTextIsShownWhileTheTableOpens) {
  auto backend = std::make_unique<ShownScreens>();
  // Taken before the pointer is moved away. The console then owns the back end, so the reference
  // holds as long as that console stays in place.
  ShownScreens& shown = *backend;
  SetConsole(std::make_unique<Console>(std::move(backend)));
  StartUp();
  const std::string loading = "Loading Vendalux.dbf ...";
  bool seen = false;
  // Looks through each screen shown, not the last one, because the loading text has been replaced
  // by the time StartUp returns. With 80 columns, (27,12) is offset 906.
  for (const std::string& s : shown.screens)
    seen = seen || s.compare(size_t((12 - 1) * ScreenCols + 27 - 1), loading.size(), loading) == 0;
  EXPECT_TRUE(seen) << "the text at (27,12) never reached the screen";
}

TEST_F(MainScreen, StartUpWritesIndexFilesThrough) {
  makeTable({{{"CUSTOMER", "ONE"}}});
  StartUp();
  InitIndexEngine();
  // The key is the first 13 characters of the name and the record number set right in 6 columns,
  // so equal names sort by record number. Record 1 ends in five blanks and "1"; the padding works
  // for numbers of up to six digits.
  auto key = [] {
    std::string name = CustomerRecord.text("CUSTOMER").substr(0, 13);
    std::string no = std::to_string(RecNo());
    return name + std::string(6 - no.size(), ' ') + no;
  };
  Index_On("T.IND", key);
  ClearRecord();
  CustomerRecord.setText("CUSTOMER", "TWO");
  Append();
  // The header's entry count (offset 13, 32-bit little-endian) is on disk
  // at once, not only when the index is closed.
  std::ifstream in("T.IND", std::ios::binary);
  // 17 bytes are just enough: 13 before the count and 4 for the count itself.
  std::string header(17, '\0');
  in.read(header.data(), 17);
  // One entry came from building the index and one from Append. The low byte is enough for a count
  // of 2, and the check must come before CloseDatabases, which would write the file anyway.
  EXPECT_EQ(uint8_t(header[13]), 2u);
  CloseDatabases();
}

TEST_F(MainScreen, TableOfAnotherShapeEndsTheProgramWithTheErrorCode) {
  // One field of 30 makes a record of 31 bytes with its mark, against the 332 the program expects.
  CreateDbf("VENDALUX.DBF", {FieldSpec{"NAME", 'C', 30, 0}});
  try {
    // Called directly and not through run(), since the fatal handler set in SetUp throws and the
    // call is not meant to return.
    RunVendalux();
    FAIL() << "the program went on";
  } catch (const Fatal& f) {
    EXPECT_NE(f.code, 0);
    EXPECT_NE(f.message.find("Database record/buffer size mismatch"), std::string::npos) << f.message;
  }
}

}  // namespace
}  // namespace vx::customer
