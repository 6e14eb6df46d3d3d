// The program in a real terminal: a new directory, two customers added,
// moved between, Quit; then the table is read by an independent dBase
// reader (python3-dbfread).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/tmux_session.h"
#include "tests/support/dbfread.h"

namespace vx::e2e {
namespace {

using vxtest::HaveDbfread;
using vxtest::Python;
using vxtest::RunCommand;

// One line per record: the fields a user typed, as dbfread gives them
// (trailing blanks stripped), then the number of fields and the record
// length it saw.
const char* const DumpTable = R"( -c '
import dbfread
t = dbfread.DBF("VENDALUX.DBF", char_decode_errors="strict")
for r in t:
    print("|".join([r["CUSTOMER"], r["STREET"], r["CITY"], r["STATE"], r["ZIP"], r["SALESPERSO"],
                    r["MAINPHONE"], str(r["NEXTCONTAC"]), str(r["MEMO"])]))
print(len(t.fields), t.header.recordlen, len(t.deleted))
')";

TEST(EndToEnd, AddTwoCustomersMoveBetweenThemAndQuit) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";

  TmuxSession s(TmuxSession::Program());
  // A new directory opens on the entry form in add mode.
  ASSERT_TRUE(s.waitForAt(2, 24, "Record # :  1 of  0")) << s.screenText();
  ASSERT_TRUE(s.addFirstCustomer("acme corp", "1 main st", "denver", "co")) << s.screenText();

  s.sendText("A");
  ASSERT_TRUE(s.waitForAt(18, 5, std::string(20, ' '))) << s.screenText();
  s.sendText("bolt inc");
  s.sendKeys({"Enter", "Enter"});
  s.sendText("boulder");
  s.sendKeys({"Enter"});
  s.sendText("co80301");
  s.sendKeys({"Enter"});
  s.sendText("smith");
  s.sendKeys({"Enter"});
  s.sendText("3035550123");
  s.sendKeys({"C-End"});
  ASSERT_TRUE(s.waitForAt(2, 24, "Record # :  2 of  2")) << s.screenText();
  EXPECT_EQ(s.text(18, 5, 8), "BOLT INC");

  s.sendText("T");
  ASSERT_TRUE(s.waitForAt(2, 24, "Record # :  1 of  2")) << s.screenText();
  EXPECT_EQ(s.text(18, 5, 9), "ACME CORP");
  s.sendKeys({"Down"});
  ASSERT_TRUE(s.waitForAt(18, 5, "BOLT INC")) << s.screenText();
  EXPECT_EQ(s.text(61, 5, 14), "(303) 555-0123");
  s.sendKeys({"Up"});
  ASSERT_TRUE(s.waitForAt(18, 5, "ACME CORP")) << s.screenText();

  s.sendText("Q");
  ASSERT_TRUE(s.waitFor("Thank you for using VENDALUX")) << s.screenText();
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);

  const std::string dump = RunCommand("cd '" + s.workDir() + "' && " + Python() + DumpTable + " 2>&1");
  EXPECT_EQ(dump,
            "ACME CORP|1 MAIN ST|DENVER|CO||||None|None\n"
            "BOLT INC||BOULDER|CO|80301|SMITH|(303) 555-0123|None|None\n"
            "25 332 0\n");
}

}  // namespace
}  // namespace vx::e2e
