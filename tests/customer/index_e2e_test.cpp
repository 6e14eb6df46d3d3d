// The index set in a real terminal: a table of 300 customers written by
// Perl's XBase, the index files built at start-up with their messages, a
// customer looked up by name and by city, Quit; then vendalux-index
// checks every index file the program built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/support/dbfread.h"
#include "tests/support/files.h"

namespace vx::e2e {
namespace {

using vxtest::RunCommand;

bool HaveXBase() { return std::system("perl -MXBase -e 1 >/dev/null 2>&1") == 0; }

// VENDALUX.DBF in the program's schema: CUSTOMER 000 .. CUSTOMER 299 in a
// shuffled record order, SMITH & SONS and SMYTHE LTD among them, eight
// cities in turn.
const char* const MakeTable = R"(perl -MXBase -e '
my @names = qw(CUSTOMER STREET CITY STATE ZIP MAINPHONE SECPHONE CONTACT1 CONT1PHONE CONTACT2 CONT2PHONE
  CREDITTERM CUSTNUMBER CUSTTYPE FIRSTCDATE LASTCDATE MEMO SALESPOTEN FREQ NEXTCONTAC NEXTCONTTI LASTSALE
  EXTRA2 LASTSALESL SALESPERSO);
my @types = qw(C C C C C C C C C C C C C C D D M C C D C D C D C);
my @lens = (20,20,20,2,10,14,14,20,14,20,14,8,15,20,8,8,10,10,10,8,10,8,20,8,20);
my $t = XBase->create(name => "VENDALUX", field_names => \@names, field_types => \@types,
  field_lengths => \@lens, field_decimals => [(0) x 25], version => 3) or die XBase->errstr;
my @cities = qw(DENVER BOULDER AUSTIN BOSTON SEATTLE CHICAGO MIAMI PORTLAND);
my @states = qw(CO CO TX MA WA IL FL OR);
for my $i (0 .. 299) {
  my $name = sprintf("CUSTOMER %03d", ($i * 37) % 300);
  $name = "SMITH & SONS" if $i == 150;
  $name = "SMYTHE LTD" if $i == 151;
  $t->set_record($i, $name, "$i MAIN ST", $cities[$i % 8], $states[$i % 8], sprintf("%05d", 80000 + $i),
    sprintf("(303) 555-%04d", $i), "", "", "", "", "", "NET 30", sprintf("C-%04d", $i), "DEALER",
    "19910102", sprintf("1991%02d%02d", 1 + $i % 12, 1 + $i % 28), undef, "HIGH", "MONTHLY",
    sprintf("1992%02d%02d", 1 + $i % 12, 1 + $i % 28), "10:30:00", undef, "", undef, "JONES") or die $t->errstr;
}
$t->close;
' 2>&1)";

// The program waits until the test has the pane's output logged.
const char* const StartWhenTold = "while [ ! -e go ]; do sleep 0.02; done; exec \"$0\"";

// The progress messages written to the terminal, in order.
std::vector<std::string> buildMessages(const std::string& output) {
  static const std::regex message("INDEXING [A-Z ]+\\.\\.\\.");
  std::vector<std::string> found;
  for (std::sregex_iterator i(output.begin(), output.end(), message), end; i != end; ++i) found.push_back(i->str());
  return found;
}

TEST(IndexSetEndToEnd, BuildsAtStartLooksUpByNameAndCityAndEveryFileChecksClean) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (!HaveXBase()) GTEST_SKIP() << "libdbd-xbase-perl is not installed";

  TmuxSession s({"/bin/sh", "-c", StartWhenTold, TmuxSession::Program()});
  const std::string dir = s.workDir();
  ASSERT_EQ(RunCommand("cd '" + dir + "' && " + MakeTable), "");
  const std::string log = s.homeDir() + "/pane.log";
  s.tmux({"pipe-pane", "-t", "vx", "-o", "cat >> '" + log + "'"});
  vxtest::WriteFile(dir + "/go", "");

  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();
  ASSERT_TRUE(s.waitForAt(7, 12, "INDEX: CUSTOMER")) << s.screenText();
  EXPECT_EQ(s.text(18, 5, 12), "CUSTOMER 000") << "customer-name order";
  // The log follows the pane a moment behind its screen.
  s.waitUntil([&](const std::vector<std::string>&) { return buildMessages(vxtest::ReadFile(log)).size() >= 7; });
  EXPECT_EQ(buildMessages(vxtest::ReadFile(log)),
            (std::vector<std::string>{"INDEXING PHONE...", "INDEXING DATE...", "INDEXING DATE...",
                                      "INDEXING STATE...", "INDEXING CO DATE...", "INDEXING CO DATE...",
                                      "INDEXING CITY..."}));

  s.sendText("E");
  ASSERT_TRUE(s.waitForAt(49, 6, "  Customer search")) << s.screenText();
  s.sendText("C");
  ASSERT_TRUE(s.waitForAt(30, 24, "CUSTOMER: ")) << s.screenText();
  s.sendText("smi");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForAt(18, 5, "SMITH & SONS")) << s.screenText();

  s.sendText("E");
  ASSERT_TRUE(s.waitForAt(49, 7, "  Other search")) << s.screenText();
  s.sendText("O");
  ASSERT_TRUE(s.waitForAt(30, 9, "City Search criteria")) << s.screenText();
  s.sendText("C");
  ASSERT_TRUE(s.waitForAt(30, 24, "CITY: ")) << s.screenText();
  s.sendText("bos");
  s.sendKeys({"Enter"});
  // The first BOSTON in record order is record 4, CUSTOMER 111.
  ASSERT_TRUE(s.waitForAt(18, 5, "CUSTOMER 111")) << s.screenText();
  EXPECT_EQ(s.text(18, 7, 6), "BOSTON");
  EXPECT_EQ(s.text(7, 12, 11), "INDEX: CITY");

  s.sendText("Q");
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);

  const std::string tool = std::string(VX_BINARY_DIR) + "/tools/index/vendalux-index";
  const std::pair<const char*, const char*> built[] = {
      {"VENDALUX.IND", "CUSTOMER"}, {"PHONE.IND", "MAINPHONE"},  {"LAST.IND", "LASTCDATE"},
      {"NALAST.IND", "LASTCDATE"},  {"STATE.IND", "STATE"},      {"DATE.IND", "NEXTCONTAC"},
      {"NADATE.IND", "NEXTCONTAC"}, {"CITY.IND", "CITY"},
  };
  for (const auto& [file, field] : built) {
    const std::string out = RunCommand("cd '" + dir + "' && env -u COUNTRY -u VENDALUX_CENTURY '" + tool + "' check " +
                                       file + " VENDALUX " + field + " 2>&1; echo \"exit $?\"");
    EXPECT_EQ(out, std::string(file) + ": no findings\nexit 0\n");
  }
  for (const char* never : {"ZIP.IND", "TYPE.IND", "NUMB.IND", "SALE.IND"})
    EXPECT_NE(access((dir + "/" + never).c_str(), F_OK), 0) << never;
}

// The most common edit after a call, in a real terminal: a customer's
// next-contact date moved; the next contacts listed then put the customer
// at the new date, and every index file checks clean after Quit.
TEST(IndexSetEndToEnd, AnEditedNextContactDateIsListedAtTheNewDate) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (!HaveXBase()) GTEST_SKIP() << "libdbd-xbase-perl is not installed";

  TmuxSession s({"/bin/sh", "-c", StartWhenTold, TmuxSession::Program()});
  const std::string dir = s.workDir();
  ASSERT_EQ(RunCommand("cd '" + dir + "' && " + MakeTable), "");
  vxtest::WriteFile(dir + "/REPORT3.rpt", vxtest::ReadFile(std::string(VX_BINARY_DIR) + "/forms/REPORT3.rpt"));
  vxtest::WriteFile(dir + "/go", "");
  ASSERT_TRUE(s.waitForAt(7, 12, "INDEX: CUSTOMER")) << s.screenText();

  // SMITH & SONS is due on 07/11/92, among the others' dates of 1992.
  s.sendText("E");
  ASSERT_TRUE(s.waitForAt(49, 6, "  Customer search")) << s.screenText();
  s.sendText("C");
  ASSERT_TRUE(s.waitForAt(30, 24, "CUSTOMER: ")) << s.screenText();
  s.sendText("smith");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForAt(18, 5, "SMITH & SONS")) << s.screenText();
  ASSERT_TRUE(s.waitForAt(24, 20, "07/11/92")) << s.screenText();

  s.sendText("E");
  ASSERT_TRUE(s.waitFor("Edit current record")) << s.screenText();
  // The form takes keys once its first field has the cursor; Enter moves
  // it field by field down to NEXT CONTACT.
  auto cursor = [&] { return s.tmux({"display-message", "-p", "-t", "vx", "#{cursor_flag} #{cursor_x} #{cursor_y}"}); };
  const std::string nextContact = "1 23 19\n";  // column 24, row 20
  s.sendText("E");
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) { return cursor() == "1 17 4\n"; }))
      << cursor() << s.screenText();
  for (int field = 1; field < 24 && cursor() != nextContact; ++field) {
    const std::string before = cursor();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) { return cursor() != before; })) << s.screenText();
  }
  ASSERT_EQ(cursor(), nextContact) << s.screenText();
  s.sendKeys({"C-y"});
  s.sendText("010290");
  s.sendKeys({"C-End"});
  ASSERT_TRUE(s.waitForAt(24, 20, "01/02/90")) << s.screenText();
  // The cursor hidden again: the entry is over and the bar waits.
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) { return cursor().rfind("0 ", 0) == 0; }))
      << s.screenText();

  // 6 List next contacts: in next-contact order, the moved date first.
  s.sendText("O");
  ASSERT_TRUE(s.waitForAt(60, 3, " View/print reports ")) << s.screenText();
  s.sendText("V");
  ASSERT_TRUE(s.waitFor(" 6 List next contacts ")) << s.screenText();
  s.sendText("6");
  ASSERT_TRUE(s.waitFor("NEXT CONTACTS")) << s.screenText();
  ASSERT_TRUE(s.waitFor("SMITH & SONS")) << s.screenText();
  {
    const std::vector<std::string> rows = s.screen();
    size_t smith = rows.size(), other = rows.size();
    for (size_t r = 0; r < rows.size(); ++r) {
      if (smith == rows.size() && rows[r].find("SMITH & SONS") != std::string::npos) smith = r;
      if (other == rows.size() && rows[r].find("CUSTOMER ") != std::string::npos) other = r;
    }
    EXPECT_LT(smith, other) << "01/02/90 before every date of 1992\n" << s.screenText();
    EXPECT_NE(rows[smith].find("01/02/90"), std::string::npos) << s.screenText();
  }
  // Out of the list and the menus, one Esc at a time.
  auto onTheMainScreen = [](const std::vector<std::string>& rows) {
    for (const std::string& r : rows)
      if (r.find("NEXT CONTACTS") != std::string::npos || r.find("List next contacts") != std::string::npos ||
          r.find("View/print reports") != std::string::npos)
        return false;
    return true;
  };
  for (int step = 0; step < 40 && !onTheMainScreen(s.screen()); ++step) {
    const std::vector<std::string> before = s.screen();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>& rows) { return rows != before; })) << s.screenText();
  }
  ASSERT_TRUE(onTheMainScreen(s.screen())) << s.screenText();
  s.sendText("Q");
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);

  const std::string tool = std::string(VX_BINARY_DIR) + "/tools/index/vendalux-index";
  const std::pair<const char*, const char*> kept[] = {
      {"VENDALUX.IND", "CUSTOMER"}, {"PHONE.IND", "MAINPHONE"},  {"LAST.IND", "LASTCDATE"},
      {"NALAST.IND", "LASTCDATE"},  {"STATE.IND", "STATE"},      {"DATE.IND", "NEXTCONTAC"},
      {"NADATE.IND", "NEXTCONTAC"}, {"CITY.IND", "CITY"},
  };
  for (const auto& [file, field] : kept) {
    const std::string out = RunCommand("cd '" + dir + "' && env -u COUNTRY -u VENDALUX_CENTURY '" + tool + "' check " +
                                       file + " VENDALUX " + field + " 2>&1; echo \"exit $?\"");
    EXPECT_EQ(out, std::string(file) + ": no findings\nexit 0\n");
  }
}

}  // namespace
}  // namespace vx::e2e
