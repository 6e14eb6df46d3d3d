// The function keys in a real terminal: a sales-rep filter, the day's
// appointments under it, the appointments of two days, Esc out, Quit.
#include <gtest/gtest.h>

#include <time.h>

#include <string>

#include "customer/customer_table.h"
#include "platform/core/error.h"
#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/scratch_dir.h"

namespace vx::e2e {
namespace {

// The program's today: the session runs with TZ=UTC.
CivilDate TodayUtc() {
  // The appointment lists open on the program's own day, so the expected dates are built from the
  // same UTC day and not from the local one of the machine.
  const time_t now = time(nullptr);
  struct tm t {};
  gmtime_r(&now, &t);
  // struct tm counts years from 1900 and months from 0, so March 1991 arrives as 91 and 2 and
  // leaves as 1991 and 3.
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

// Needs the table open through USE with this same rec. The record is cleared first so that no
// field of the customer added before it carries over into this one.
void addCustomer(Record& rec, const char* name, const char* rep, const std::string& due) {
  ClearRecord();
  rec.setText("CUSTOMER", name);
  rec.setText("SALESPERSO", rep);
  rec.setText("NEXTCONTTI", "10:00");
  rec.setDate("NEXTCONTAC", due);
  Append();
}

TEST(EndToEnd, SalesRepFilterThenTheDayAndTheWindowOfAppointments) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  // The test works inside the new directory, so the bare name VENDALUX.DBF lands there;
  // options.workDir below starts the program in the same place.
  vxtest::ScratchDir dir("vx_fkeys_e2e", vxtest::ScratchDir::Enter::Yes);
  // The expected dates must read as the program prints them: month first with a two-digit year, 8
  // characters, which the column counts below rely on.
  SetCountry(1);
  SetCentury(false);
  const std::string today = FormatDate(TodayUtc()), tomorrow = FormatDate(AddDays(TodayUtc(), 1));
  {
    CreateDbf("VENDALUX.DBF", customer::CustomerFieldSpecs());
    Record rec;
    Select(1);
    USE("VENDALUX", rec);
    addCustomer(rec, "ACME CORP", "SMITH", today);
    addCustomer(rec, "BOLT INC", "JONES", today);
    addCustomer(rec, "CLARK CO", "SMITH", tomorrow);
    // The table is closed before the session starts, so the program opens a finished file; the
    // error check after it covers the whole setup.
    CloseDatabases();
  }
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();

  TmuxOptions options;
  options.workDir = dir.str();
  TmuxSession s(TmuxSession::Program(), options);
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();

  // The sales person is the first entry of the F5 menu, so Enter alone picks it.
  s.sendKeys({"F5", "Enter"});
  ASSERT_TRUE(s.waitFor("SALESPERSON FOR FILTER  : ")) << s.screenText();
  s.sendText("smith");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Valid salesperson! Data record will be filtered!")) << s.screenText();
  s.sendText("x");
  ASSERT_TRUE(s.waitForAt(55, 3, "   FILTER: ON SALESREP ")) << s.screenText();

  s.sendKeys({"F2"});
  ASSERT_TRUE(s.waitFor("Select Date for At-A-Glance")) << s.screenText();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Appointments for " + today)) << s.screenText();
  EXPECT_EQ(s.text(18, 6, 9), "ACME CORP");
  // Row 6 holds the single entry, so row 7 is already the bottom border: 0xC4 is the horizontal
  // line of code page 437.
  EXPECT_EQ(s.text(18, 7, 8), std::string(8, '\xC4')) << "JONES's BOLT INC is filtered out: one entry";
  s.sendKeys({"Escape"});
  // rows counts from 0, so rows[4] is screen row 5, the one with the list's title. F7 is sent once
  // the title is gone; sooner, the list could take the key.
  ASSERT_TRUE(s.waitUntil([](const std::vector<std::string>& rows) {
    return rows[4].find("Appointments for") == std::string::npos;
  })) << s.screenText();

  s.sendKeys({"F7"});
  ASSERT_TRUE(s.waitFor("Select Date for At-A-Glance")) << s.screenText();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor(" Selected day plus one   (2 days)  ")) << s.screenText();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Appointments for " + today + " to " + tomorrow)) << s.screenText();
  // The widths are the date's 8 characters, a blank and the name: 8 + 1 + 9 = 18 for ACME CORP, 17
  // for the two names of 8 letters.
  EXPECT_EQ(s.text(10, 6, 18), today + " ACME CORP");
  EXPECT_EQ(s.text(10, 7, 17), today + " BOLT INC") << "F7's window replaced the sales-rep filter";
  EXPECT_EQ(s.text(10, 8, 17), tomorrow + " CLARK CO");
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForAt(55, 3, std::string(24, ' '))) << s.screenText();

  s.sendText("T");  // the next pass shows the order F7 left
  ASSERT_TRUE(s.waitForAt(7, 12, "INDEX: NEXT CONTACT")) << s.screenText();
  // ACME CORP and BOLT INC are due the same day; ACME CORP, the earlier record, comes first.
  EXPECT_EQ(s.text(18, 5, 9), "ACME CORP");
  s.sendText("Q");
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vx::e2e
