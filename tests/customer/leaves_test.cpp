// The reports menu and the small leaves of the main screen's menus (DOS
// gateway, calendar, information window, table browser) on the scripted
// console, from the command bar as a user reaches them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "customer/reports.h"
#include "platform/entry/dates.h"
#include "platform/shell/shell.h"
#include "tests/customer/main_screen_fixture.h"

namespace vx::customer {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for a test and puts the old value back.
class ScopedEnv {
 public:
  // Copies the old value into old_ before changing the variable, because setenv may invalidate the
  // text getenv points to. A null value removes the variable, which differs from setting it to an
  // empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The comma joins both assignments under the one if, so had_ is set only together with old_.
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    // An old value that was empty is put back as empty; a variable that was not set before is
    // removed again.
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Adds to the main screen fixture the report forms, a run with a step between start-up and the
// command loop, and a snapshot of the screen. Keys and checks take their turn in the order they
// are queued, so a check sees the screen as the keys before it left it.
class Leaves : public MainScreen {
 protected:
  // Puts the named forms in the working directory. A test copies only the forms it wants found,
  // and copy_file throws if the form is already there.
  void copyForms(std::initializer_list<const char*> names) {
    for (const char* n : names) fs::copy_file(fs::path(VX_BINARY_DIR) / "forms" / n, n);
  }
  // The program from start-up to Quit, with `beforeLoop` run once the
  // table is open (a filter, as the function keys would set it).
  void runWith(const std::function<void()>& beforeLoop) {
    StartUp();
    beforeLoop();
    CommandLoop();
    QuitProgram();
    // A step still queued after Quit means that a check never ran, which would otherwise pass
    // unnoticed.
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps were not reached";
  }
  // Copies the whole grid, characters and attributes, so that a later screen can be compared with
  // it cell by cell.
  std::vector<Cell> screen() const { return {TheConsole().cells(), TheConsole().cells() + ScreenCols * ScreenRows}; }
};

// --- the reports menu --------------------------------------------------------

TEST(ReportCommands, AreTheFormTheDestinationAndTheQuotedMessage) {
  // Item n of the menu is element n-1. PRINT is followed by two blanks and SCREEN by one, so
  // MESSAGE starts in the same column for both destinations.
  EXPECT_EQ(ReportCommand(CustomerReportItems[0]), "REPORT1  TO PRINT  MESSAGE=\"ADDRESS REPORT NOW PRINTING\"");
  // 27 characters up to and including the equals sign, and 29 for the quoted message.
  EXPECT_EQ(ReportCommand(CustomerReportItems[0]).size(), 56u);
  EXPECT_EQ(ReportCommand(CustomerReportItems[3]).rfind("REPORT1  TO SCREEN MESSAGE=", 0), 0u);
  EXPECT_EQ(ReportCommand(CustomerReportItems[5]),
            "REPORT3  TO SCREEN MESSAGE=\"NEXT CONTACT REPORT NOW PRINTING\"");
}

// ZETA WORKS is the first record and ACME CORP the third, so finding ACME before ZETA in the print
// shows that the report follows the customer index and not the record numbers.
TEST_F(Leaves, AddressBookPrintsOnlyTheFilteredSalesPersonsCustomers) {
  makeTable({{{"CUSTOMER", "ZETA WORKS"}, {"SALESPERSO", "SMITH"}},
             {{"CUSTOMER", "BOLT INC"}, {"SALESPERSO", "JONES"}},
             {{"CUSTOMER", "ACME CORP"}, {"SALESPERSO", "SMITH"}}});
  copyForms({"REPORT1.rpt", "REPORT2.rpt", "REPORT3.rpt"});
  // Names the file that receives the printed output in place of a printer. The temporary path ends
  // with this statement, but setenv has copied its text by then; the object itself must live until
  // the run is over.
  ScopedEnv lpt("VENDALUX_LPT1", (scratch_.path() / "printer.txt").c_str());
  keys("O");
  keys("V");
  check([&] {
    EXPECT_EQ(at(46, 7, 22), " 1 Print address book ");
    EXPECT_EQ(at(46, 12, 22), " 6 List next contacts ");
    // Code page 437 character for the upper left corner of the frame, one column and one row
    // outside the first item.
    EXPECT_EQ(at(45, 6, 1), "\xDA");
    EXPECT_EQ(TheConsole().cell(46, 7).attr, Attr(0, 15));
  });
  keys("1");
  keys("<Esc>");
  check([&] { EXPECT_EQ(at(7, 12, 27), "INDEX: CUSTOMER            "); });
  keys("Q");
  // rfind with position 0 tests only the start of the field, so whatever follows the name, such as
  // padding blanks, does not matter.
  runWith([] { Set_Filter_To([] { return CustomerRecord.text("SALESPERSO").rfind("SMITH", 0) == 0; }); });
  const std::string printed = vxtest::ReadFile("printer.txt");
  EXPECT_NE(printed.find("CUSTOMER ADDRESS BOOK"), std::string::npos);
  const size_t acme = printed.find("ACME CORP"), zeta = printed.find("ZETA WORKS");
  // The positions are compared below, and npos, the largest value, would make that comparison
  // meaningless.
  ASSERT_NE(acme, std::string::npos) << printed;
  ASSERT_NE(zeta, std::string::npos);
  EXPECT_LT(acme, zeta) << "in customer order";
  EXPECT_EQ(printed.find("BOLT INC"), std::string::npos) << "another sales person's customer";
}

// The first customer in customer order is another sales person's: opening
// the report's index puts the table on it, and the report starts there
// unless it starts at the first record the filter lets through.
TEST_F(Leaves, UnderTheF5FilterEveryReportPrintsOnlyThatSalesPersonsCustomers) {
  // ABBOTT ELEC has no next contact date, so it comes first in date order as well as in customer
  // order. CHARLIE CO lies between the two ANN LEE customers in both orders, so the filter must
  // hold in the middle of a report too, not just at its start.
  makeTable({{{"CUSTOMER", "ZETA WORKS"}, {"SALESPERSO", "ANN LEE"}, {"NEXTCONTAC", "03/01/92"}},
             {{"CUSTOMER", "ABBOTT ELEC"}, {"SALESPERSO", "BOB KING"}},
             {{"CUSTOMER", "BETA LTD"}, {"SALESPERSO", "ANN LEE"}, {"NEXTCONTAC", "01/01/92"}},
             {{"CUSTOMER", "CHARLIE CO"}, {"SALESPERSO", "BOB KING"}, {"NEXTCONTAC", "02/01/92"}}});
  copyForms({"REPORT1.rpt", "REPORT2.rpt", "REPORT3.rpt"});
  ScopedEnv lpt("VENDALUX_LPT1", (scratch_.path() / "printer.txt").c_str());
  // Here the filter is set with the keys a user presses, where the test before sets it directly
  // through runWith.
  keys("<F5><Enter>ANN LEE<Enter>x");
  for (const char* item : {"1", "2", "3"}) {
    // O and V lead to the reports menu and the digit picks the item; the Esc after it leaves that
    // menu, so the next turn can begin with O again.
    keys(std::string("OV") + item);
    keys("<Esc>");
  }
  keys("Q");
  run();
  const std::string printed = vxtest::ReadFile("printer.txt");
  for (const char* heading : {"CUSTOMER ADDRESS BOOK", "BETA LTD"}) EXPECT_NE(printed.find(heading), std::string::npos) << printed;
  size_t betas = 0;
  // Counts the occurrences by searching on from one character past the last hit. Three are
  // expected because the three reports end up one after another in the same file.
  for (size_t at = printed.find("BETA LTD"); at != std::string::npos; at = printed.find("BETA LTD", at + 1)) ++betas;
  EXPECT_EQ(betas, 3u) << "in each of the three reports";
  EXPECT_EQ(printed.find("ABBOTT ELEC"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("CHARLIE CO"), std::string::npos) << printed;
}

// The dates are chosen so that month-first text would sort wrongly: 01/05/92 would come before
// 06/01/91. Year first they are 91.06.01, 91.12.30 and 92.01.05, and the blank date sorts before
// them.
TEST_F(Leaves, NextContactsPrintYearFirstWithEmptyDatesFirst) {
  makeTable({{{"CUSTOMER", "JANUARY"}, {"NEXTCONTAC", "01/05/92"}},
             {{"CUSTOMER", "DECEMBER"}, {"NEXTCONTAC", "12/30/91"}},
             {{"CUSTOMER", "NO DATE"}},
             {{"CUSTOMER", "JUNE"}, {"NEXTCONTAC", "06/01/91"}}});
  copyForms({"REPORT3.rpt"});
  ScopedEnv lpt("VENDALUX_LPT1", (scratch_.path() / "printer.txt").c_str());
  keys("OV3");
  keys("<Esc>");
  // The report's order stays open after it: the main screen now names the next contact date.
  check([&] { EXPECT_EQ(at(7, 12, 24), "INDEX: NEXT CONTACT DATE"); });
  keys("Q");
  run();
  const std::string printed = vxtest::ReadFile("printer.txt");
  std::vector<size_t> at;
  for (const char* name : {"NO DATE", "JUNE", "DECEMBER", "JANUARY"}) at.push_back(printed.find(name));
  // Checked before the order, since a missing last name would be npos and still count as sorted.
  for (size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos) << i << "\n" << printed;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << printed;
}

// REPORT3.rpt is present because without it no report starts at all, as the next test shows.
// REPORT1.rpt is missing and REPORT2.rpt is five bytes long, which gives the two different
// messages.
TEST_F(Leaves, AMissingOrDamagedFormIsToldAndTheReportsMenuComesBack) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  copyForms({"REPORT3.rpt"});
  vxtest::WriteFile("REPORT2.rpt", "short");
  ScopedEnv lpt("VENDALUX_LPT1", (scratch_.path() / "printer.txt").c_str());
  keys("OV1");
  check([&] { EXPECT_TRUE(screenHas("Report form not found (REPORT1.rpt).")) << row(12); });
  keys(" ");
  check([&] {
    EXPECT_EQ(at(46, 7, 22), " 1 Print address book ");
    EXPECT_EQ(TheConsole().cell(46, 7).attr, Attr(0, 15)) << "on the item chosen";
  });
  keys("2");
  check([&] { EXPECT_TRUE(screenHas("Error reading report format file REPORT2.rpt.")) << row(12); });
  keys(" ");
  check([&] { EXPECT_EQ(at(46, 12, 22), " 6 List next contacts "); });
  keys("<Esc><Esc>Q");
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(fs::exists("printer.txt")) << "nothing was printed";
}

// REPORT1.rpt, the form of the chosen item, is there, yet nothing prints: the absence of
// REPORT3.rpt alone stops the report before the order changes.
TEST_F(Leaves, WithoutReport3NoReportRunsAndTheOrderStays) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  copyForms({"REPORT1.rpt"});
  ScopedEnv lpt("VENDALUX_LPT1", (scratch_.path() / "printer.txt").c_str());
  keys("OV1");
  keys("<Esc>");
  check([&] { EXPECT_EQ(at(7, 12, 24), "INDEX: CUSTOMER         "); });
  keys("Q");
  run();
  EXPECT_FALSE(fs::exists("printer.txt"));
}

// lp refusing the job (a queue that does not exist) is told with what lp
// said; the program then comes back to its screen.
TEST_F(Leaves, APrintJobLpRefusesIsToldWithWhatLpSaid) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  copyForms({"REPORT1.rpt", "REPORT2.rpt", "REPORT3.rpt"});
  const std::string bin = (scratch_.path() / "bin").string();
  fs::create_directory(bin);
  vxtest::WriteFile(bin + "/lp",
                    "#!/bin/sh\n/bin/cat >/dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n");
  fs::permissions(bin + "/lp", fs::perms::owner_all);
  // With the variable removed the job goes to lp instead of to a file.
  ScopedEnv lpt("VENDALUX_LPT1", nullptr);
  // The directory of the script comes first so that its lp is found before one of the system; the
  // rest of PATH stays in place.
  ScopedEnv path("PATH", (bin + ":" + getenv("PATH")).c_str());
  keys("OV1");
  check([&] {
    std::string shown;
    // The rows are joined with line ends so that a match cannot run across two rows, and a failure
    // prints the whole screen.
    for (int r = 1; r <= ScreenRows; ++r) shown += TheConsole().rowText(r) + "\n";
    EXPECT_NE(shown.find("The printer did not take the print job:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("lp: The printer or class does not exist."), std::string::npos) << shown;
  });
  keys(" ");
  check([&] {
    for (int r = 1; r <= ScreenRows; ++r)
      EXPECT_EQ(TheConsole().rowText(r).find("lp: "), std::string::npos) << "the box is gone, row " << r;
    EXPECT_EQ(at(18, 5, 9), "ACME CORP") << "the main screen as it was";
  });
  keys("<Esc>");
  check([&] { EXPECT_EQ(at(7, 12, 27), "INDEX: CUSTOMER            "); });
  keys("Q");
  run();
}

TEST_F(Leaves, ListAddressBookShowsTheReportAndLeavesTheCustomerOrder) {
  makeTable({{{"CUSTOMER", "ZETA WORKS"}}, {{"CUSTOMER", "ACME CORP"}}});
  copyForms({"REPORT1.rpt", "REPORT3.rpt"});
  keys("OV4");
  check([&] {
    bool heading = false, acme = false;
    for (int r = 1; r <= ScreenRows; ++r) {
      heading |= TheConsole().rowText(r).find("CUSTOMER ADDRESS BOOK") != std::string::npos;
      acme |= TheConsole().rowText(r).find("ACME CORP") != std::string::npos;
    }
    EXPECT_TRUE(heading && acme) << "the report on the screen";
  });
  keys(" ");  // the end-of-report prompt
  keys("<Esc>");
  check([&] {
    EXPECT_EQ(at(7, 12, 27), "INDEX: CUSTOMER            ");
    EXPECT_EQ(at(18, 5, 10), "ZETA WORKS") << "the report ran to the end: the last customer is current";
  });
  keys("T");
  check([&] { EXPECT_EQ(at(18, 5, 9), "ACME CORP") << "in customer order"; });
  keys("Q");
}

// --- the DOS gateway ---------------------------------------------------------------

TEST(CommandInterpreter, IsComspecElseShellElseBinSh) {
  struct Case {
    const char* comspec;
    const char* shell;
    const char* used;
  };
  // An empty COMSPEC counts as not set, and with neither variable set /bin/sh is used. The long
  // path in the first case must come back uncut.
  const Case cases[] = {
      {"/opt/a/rather/long/path/to/the/interpreter", "/bin/bash", "/opt/a/rather/long/path/to/the/interpreter"},
      {"", "/bin/bash", "/bin/bash"},
      {nullptr, "/bin/zsh", "/bin/zsh"},
      {nullptr, nullptr, "/bin/sh"},
  };
  for (const Case& c : cases) {
    // Both variables are put back at the end of each turn, so one case does not leak into the
    // next.
    ScopedEnv comspec("COMSPEC", c.comspec), shell("SHELL", c.shell);
    EXPECT_EQ(CommandInterpreter(), c.used);
  }
}

TEST_F(Leaves, DosGatewayRunsTheInterpreterAndComesBackToTheSameScreen) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  // A path far longer than 20 characters, used whole.
  const fs::path script = scratch_.path() / "a command interpreter.sh";
  // The script ends by itself, so no EXIT has to be typed. It writes to a relative name, which
  // shows the directory it was started in, and its exit status of 3 must not disturb the return to
  // the menu.
  vxtest::WriteFile(script, "#!/bin/sh\npwd > ran.txt\nexit 3\n");
  fs::permissions(script, fs::perms::owner_all);
  ScopedEnv comspec("COMSPEC", script.c_str());
  // Filled by one check and read by a later one while the program runs, so it is declared outside
  // both.
  std::vector<Cell> before;
  keys("O");
  check([&] { before = screen(); });
  keys("<Down><Down><Down><Down><Enter>");  // item 6
  check([&] {
    EXPECT_EQ(screen(), before) << "the Options menu as it was";
    EXPECT_TRUE(fs::exists("ran.txt"));
  });
  keys("<Esc>Q");
  run();
  // pwd ends its output with a line end, hence the one added to the expected path.
  EXPECT_EQ(vxtest::ReadFile("ran.txt"), fs::current_path().string() + "\n") << "run in the working directory";
}

TEST_F(Leaves, ADosGatewayWithoutAnInterpreterSaysSoAndWaitsForAKey) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  // The file does not exist, so starting the interpreter fails; the program answers with its
  // memory message whatever the cause.
  ScopedEnv comspec("COMSPEC", (scratch_.path() / "no-such-shell").c_str());
  std::vector<Cell> before;
  keys("O");
  check([&] { before = screen(); });
  keys("<Down><Down><Down><Down><Enter>");
  check([&] {
    EXPECT_EQ(at(1, 25, 32), "Not enough memory.  Press a key.");
    EXPECT_EQ(at(1, 1, 46), "          D O S    G A T E W A Y              ");
    EXPECT_EQ(at(1, 2, 46), "Type \"EXIT\" to return to the vendalux program.");
  });
  keys("x");
  // The key removes the gateway's screen and brings back the Options menu exactly, colours
  // included.
  check([&] { EXPECT_EQ(screen(), before); });
  keys("<Esc>Q");
  run();
}

// --- calendar, information, browse -----------------------------------------------------

TEST_F(Leaves, TheCalendarOpensAtTodayAndKeepsThePickedDate) {
  // Expected values come from Today() and not from a fixed date, so the test does not depend on
  // the day it runs.
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  keys("EV<Esc>");
  check([&] { EXPECT_EQ(Main().lastPickedDate, Today()) << "Esc gives today back"; });
  keys("EV<Right><Enter>");
  std::string picked;
  check([&] { picked = Main().lastPickedDate; });
  keys("Q");
  run();
  // One day to the right cannot be today, even across the end of a month; the equal length shows
  // that the date has the same form.
  EXPECT_NE(picked, Today());
  EXPECT_EQ(picked.size(), Today().size());
}

TEST_F(Leaves, InformationShowsItsBoxUntilAKeyAndRestoresTheScreen) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  std::vector<Cell> before;
  keys("E");
  check([&] { before = screen(); });
  keys("I");
  check([&] {
    // The two corners of the frame in code page 437: from column 20, row 4 to column 60, row 13, a
    // box 41 columns wide and 10 rows high.
    EXPECT_EQ(at(20, 4, 1), "\xDA");
    EXPECT_EQ(at(60, 13, 1), "\xD9");
    EXPECT_NE(TheConsole().rowText(5).find("VENDALUX"), std::string::npos);
    EXPECT_EQ(TheConsole().cell(30, 5).attr, Attr(14, 0)) << "yellow on black";
  });
  keys("x");
  check([&] { EXPECT_EQ(at(20, 4, 10), std::string(10, ' ')) << "the window is gone"; });
  keys("Q");
  run();
}

TEST_F(Leaves, FullBrowseEditsANameAndTheOpenIndexFollows) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}, {{"CUSTOMER", "BOLT INC"}}, {{"CUSTOMER", "CLARK CO"}}});
  keys("EF");
  check([&] {
    EXPECT_EQ(at(3, 2, 8), "CUSTOMER");
    EXPECT_EQ(at(3, 4, 9), "ACME CORP");
  });
  // Ctrl-Y clears the old name before the new one is typed. The name is the key of the open order,
  // so storing it moves the record.
  keys("<Enter><Ctrl-Y>ZENITH<Enter>");
  check([&] {
    // The rows close up behind the moved record: BOLT INC rises to row 4 and ZENITH goes from row
    // 4 to row 6.
    EXPECT_EQ(at(3, 4, 8), "BOLT INC");
    EXPECT_EQ(at(3, 6, 6), "ZENITH") << "moved to the end of the customer order";
  });
  keys("<Esc>");
  check([&] {
    EXPECT_EQ(at(18, 5, 6), "ZENITH") << "the record the browse ended on is current";
    // front() is evaluated only when the expectation fails, and then the list has at least one
    // entry.
    EXPECT_TRUE(CheckIndex().empty()) << CheckIndex().front();
  });
  keys("Q");
  run();
}

TEST_F(Leaves, FullBrowseEditsAMemoInTheMemoWindow) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  keys("EF");
  std::string right;
  // Starts at 1 because the browse stands on the first field: 16 steps lead to the 17th.
  for (int i = 1; i < 17; ++i) right += "<Right>";  // MEMO is the 17th field
  keys(right);
  // An empty memo shows as lower-case memo and a filled one as upper-case MEMO, so the case alone
  // tells whether the text was stored.
  check([&] { EXPECT_NE(TheConsole().rowText(4).find("memo"), std::string::npos) << TheConsole().rowText(4); });
  keys("<Enter>");
  check([&] { EXPECT_EQ(at(46, 15, 12), " >> MEMO << ") << "the editor in the memo window"; });
  // Ctrl-End closes the editor and keeps the text.
  keys("call back in May<Ctrl-End>");
  check([&] { EXPECT_NE(TheConsole().rowText(4).find("MEMO"), std::string::npos) << "the row shows a memo now"; });
  keys("<Esc>");
  check([&] { EXPECT_EQ(at(46, 15, 16), "call back in May") << "the main screen shows the stored memo"; });
  keys("Q");
  run();
}

}  // namespace
}  // namespace vx::customer
