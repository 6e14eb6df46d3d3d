// The reports menu, the table browser and the DOS gateway of the real
// program in a real terminal (a private tmux server).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "customer/customer_table.h"
#include "platform/table/table.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the real program in a terminal against a two-customer table and the report forms in a
// scratch directory, then judges it by the screen rows and the files it writes. A test starts a
// session with options(), sends keys, waits for the screen they bring, and ends with quit, which
// expects exit status 0. The test and the program are separate processes that meet only in the
// terminal, the environment and that directory.
class LeavesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    CreateDbf("VENDALUX.DBF", customer::CustomerFieldSpecs());
    Record rec;
    Select(1);
    USE("VENDALUX", rec);
    for (const char* name : {"ACME CORP", "BOLT INC"}) {
      ClearRecord();
      rec.setText("CUSTOMER", name);
      rec.setText("MAINPHONE", std::string(name) == "ACME CORP" ? "(303) 555-0123" : "(303) 555-0199");
      Append();
    }
    // The table must be closed and complete on disk before the program, a separate process, opens
    // it.
    CloseDatabases();
    // The phone book also needs the other forms present: without REPORT3.rpt the reports menu runs
    // no report, as leaves_test.cpp shows.
    for (const char* form : {"REPORT1.rpt", "REPORT2.rpt", "REPORT3.rpt"})
      fs::copy_file(fs::path(VX_BINARY_DIR) / "forms" / form, form);
  }

  TmuxOptions options(std::vector<std::string> env = {}) {
    TmuxOptions o;
    o.workDir = dir_.str();
    o.env = std::move(env);
    return o;
  }
  // Esc, and a wait until the Options menu is gone (a key sent within the
  // Esc delay would make an Alt key of it).
  void leaveOptions(TmuxSession& s) {
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitUntil([](const std::vector<std::string>& rows) {
      // Rows and columns count from 0 here and from 1 in waitForAt, so rows[2] from column 59 is
      // the same place as (60, 3).
      return rows[2].substr(59, 20) != " View/print reports ";
    })) << s.screenText();
  }
  void quit(TmuxSession& s) {
    s.sendText("Q");
    // Starts at -1 so that a status that was never filled in cannot pass for a normal exit.
    int status = -1;
    ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
    EXPECT_EQ(status, 0);
  }

  // As a member it outlives the session, which is a local of the test body, so the directory is
  // still there when the session ends.
  vxtest::ScratchDir dir_{"vx-leaves-e2e"};
};

TEST_F(LeavesEndToEnd, ThePhoneBookIsPrintedToAFilePrinter) {
  const std::string printer = dir_.str() + "/printer.txt";
  TmuxSession s(TmuxSession::Program(), options({"VENDALUX_LPT1=" + printer}));
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();
  s.sendText("O");
  ASSERT_TRUE(s.waitForAt(60, 3, " View/print reports ")) << s.screenText();
  s.sendText("V");
  ASSERT_TRUE(s.waitForAt(46, 8, " 2 Print phone book   ")) << s.screenText();
  s.sendText("2");
  // The file can exist while it is still being written. BOLT INC is the last customer by name, so
  // once it is there ACME CORP has been printed too.
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) {
    return fs::exists(printer) && vxtest::ReadFile(printer).find("BOLT INC") != std::string::npos;
  })) << s.screenText();
  leaveOptions(s);
  EXPECT_EQ(s.text(7, 12, 27), "INDEX: CUSTOMER            ");
  quit(s);
  const std::string printed = vxtest::ReadFile(printer);
  EXPECT_NE(printed.find("(303) 555-0123"), std::string::npos) << printed;
  // A missing ACME CORP gives npos, the largest value, so this line fails in that case as well.
  EXPECT_LT(printed.find("ACME CORP"), printed.find("BOLT INC"));
}

TEST_F(LeavesEndToEnd, TheBrowserEditsACustomerName) {
  TmuxSession s(TmuxSession::Program(), options());
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();
  s.sendText("E");
  ASSERT_TRUE(s.waitForAt(49, 8, "  Full browse/w editting  ")) << s.screenText();
  s.sendText("F");
  ASSERT_TRUE(s.waitForAt(3, 2, "CUSTOMER")) << s.screenText();
  ASSERT_TRUE(s.waitForAt(3, 4, "ACME CORP")) << s.screenText();
  // Enter opens the field and Ctrl-Y empties it; without that, ZENITH would be typed over ACME
  // CORP and leave its last letters.
  s.sendKeys({"Enter", "C-y"});
  s.sendText("ZENITH");
  s.sendKeys({"Enter"});
  // Looked for anywhere on the screen, because the new name sorts after BOLT INC and its row
  // moves.
  ASSERT_TRUE(s.waitFor("ZENITH")) << s.screenText();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForAt(18, 5, "ZENITH              ")) << s.screenText();
  quit(s);
  Record rec;
  Select(1);
  USE("VENDALUX", rec);
  // No index is open, so this is record 1 by number: the edit changed the record in place, though
  // its position by name moved.
  GO(1);
  EXPECT_EQ(rec.text("CUSTOMER"), "ZENITH              ");
  CloseDatabases();
}

TEST_F(LeavesEndToEnd, TheDosGatewayRunsAShellAndComesBackToTheSameScreen) {
  const std::string shell = dir_.str() + "/shell.sh";
  // The read keeps the script alive until a line is typed, which gives the test time to see the
  // marker and the banner. The line goes to typed.txt, as proof that the keys reached the shell
  // and not the program.
  vxtest::WriteFile(shell, "#!/bin/sh\necho IN-THE-SHELL\nread line\necho \"$line\" > typed.txt\n");
  fs::permissions(shell, fs::perms::owner_all);
  TmuxSession s(TmuxSession::Program(), options({"COMSPEC=" + shell}));
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();
  s.sendText("O");
  ASSERT_TRUE(s.waitForAt(60, 3, " View/print reports ")) << s.screenText();
  const std::vector<std::string> before = s.screen();
  s.sendKeys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(s.waitFor("IN-THE-SHELL")) << s.screenText();
  EXPECT_TRUE(s.waitFor("Type \"EXIT\" to return to the vendalux program.")) << s.screenText();
  s.sendText("exit");
  s.sendKeys({"Enter"});
  // Compares every row, so anything the shell or the banner left on the screen keeps the wait from
  // ending.
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>& rows) { return rows == before; }))
      << s.screenText();
  EXPECT_EQ(vxtest::ReadFile(dir_.path() / "typed.txt"), "exit\n") << "the shell read the terminal";
  leaveOptions(s);
  quit(s);  // keys work again: the program's modes are back
}

// An interactive shell with job control takes the terminal for its own
// process group and gives it back when it ends.
TEST_F(LeavesEndToEnd, AnInteractiveBashGivesTheTerminalBack) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash";
  TmuxSession s(TmuxSession::Program(), options({"COMSPEC=/bin/bash"}));
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();
  s.sendText("O");
  ASSERT_TRUE(s.waitForAt(60, 3, " View/print reports ")) << s.screenText();
  const std::vector<std::string> before = s.screen();
  s.sendKeys({"Down", "Down", "Down", "Down", "Enter"});
  // Typing waits for the prompt, which ends in # for root and usually in $ for other users. It is
  // looked for on the third row, below the two banner lines.
  ASSERT_TRUE(s.waitUntil([](const std::vector<std::string>& rows) {
    return rows[2].find_first_of("#$") != std::string::npos;  // the shell's prompt under the banner
  })) << s.screenText();
  // The sleep is still running when the shell exits. The program has to come back when the shell
  // itself ends, without waiting for background jobs left behind.
  s.sendText("echo here > there.txt; sleep 30 & exit");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>& rows) { return rows == before; })) << s.screenText();
  EXPECT_TRUE(fs::exists(dir_.path() / "there.txt"));
  leaveOptions(s);
  quit(s);  // keys reach the program again
}

}  // namespace
}  // namespace vx::e2e
