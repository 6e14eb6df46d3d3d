// The function keys on the main screen, typed as a user types them: help,
// the appointment lists of F2 and F7, the text searches, the filters and
// their indicator.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "customer/function_keys.h"
#include "customer/index_set.h"
#include "platform/core/text.h"
#include "platform/entry/dates.h"
#include "tests/customer/main_screen_fixture.h"

namespace vx::customer {
namespace {

using Customers = std::vector<std::map<std::string, std::string>>;

// Columns and rows count from 1, and at() takes the column first, then the row, then the number of
// characters.
constexpr int IndicatorCol = 55, IndicatorRow = 3;
// As wide as the two indicator texts, "   FILTER: ON SALESREP  " and " FILTER: ON CONTACT DATE",
// so one comparison shows that the whole field is blank.
const std::string NoIndicator(24, ' ');

// Today is Monday, March 4th, 1991: the calendar opens there.
class FunctionKeys : public MainScreen {
 protected:
  // The date has to be fixed: the tests move the calendar by keys alone, and records due on
  // 03/04/91 count as today's only under this clock.
  void SetUp() override {
    MainScreen::SetUp();
    SetClockSource([] { return ClockReading{{1991, 3, 4}, 9, 0, 0}; });
  }
  // The clock source is set outside the fixture object, so it has to be taken away here or the
  // next test would still see March 1991.
  void TearDown() override {
    MainScreen::TearDown();
    SetClockSource({});
  }

  // The screen's text, the activity indicator at (7,3) left out: it turns
  // whenever records are read.
  std::string screenText() const {
    std::string s;
    for (int r = 1; r <= ScreenRows; ++r) s += row(r) + "\n";
    // Row 3 starts after two rows, each with its newline, and column 7 is 6 characters further on:
    // with 80 columns that is 2 * 81 + 6 = 168. A change to the row separator above changes this
    // sum.
    s[size_t(2 * (ScreenCols + 1) + 6)] = ' ';
    return s;
  }
  // Includes the blanks around the text, so the expected strings must be padded to 24 characters
  // as well.
  std::string indicator() const { return at(IndicatorCol, IndicatorRow, 24); }

  // The customers the table shows now, in its order, through its filter.
  // The table is put back on the record it was on.
  static std::vector<std::string> visibleCustomers() {
    // Walking the table moves the record pointer and refills CustomerRecord. Without the GO at the
    // end, later steps would go on from the end of file.
    const uint32_t was = RecNo();
    std::vector<std::string> names;
    // Each name is kept as a string of its own, because SKIP loads the next record into the same
    // CustomerRecord.
    for (GoTop(); !dEOF(); SKIP(1)) names.emplace_back(TrimRight(CustomerRecord.text("CUSTOMER")));
    GO(was);
    return names;
  }

  // A customer due on a day (display text), with a time and a sales rep.
  static std::map<std::string, std::string> due(std::string name, std::string date, std::string rep = "SMITH",
                                                std::string time = "10:00") {
    // The keys are field names as the table has them, at most ten characters, the dBase limit.
    return {{"CUSTOMER", name}, {"NEXTCONTAC", date}, {"SALESPERSO", rep}, {"NEXTCONTTI", time}};
  }

  // The row of a list entry: the customer, two blanks, the time, two
  // blanks, the first 8 characters of the sales rep.
  static std::string dayEntry(std::string name, std::string time, std::string rep) {
    // resize pads a short value and cuts a long one: "SALESPERSON ONE" becomes "SALESPER". The row
    // comes to 20 + 2 + 10 + 2 + 8 = 42 characters, the length the tests read from the screen.
    name.resize(20, ' ');
    time.resize(10, ' ');
    rep.resize(8, ' ');
    return name + "  " + time + "  " + rep;
  }
};

// --- F1 -------------------------------------------------------------------------

TEST_F(FunctionKeys, HelpShowsEveryKeyInItsBoxAndRestoresTheScreen) {
  makeTable({due("ACME", "03/04/91")});
  // keys() and check() only queue steps, and run() plays them in order. Whatever a check captures
  // by reference, such as this string, must therefore live until run() returns, and a value stored
  // by one check can be used only in a later one.
  std::string before;
  check([&] { before = screenText(); });
  keys("<F1>");
  check([&] {
    // Box characters are given as code page 437 bytes: DA is the upper left corner, C4 the
    // horizontal line, D9 the lower right corner. The box runs from column 20, row 5 to column 60,
    // row 24.
    EXPECT_EQ(at(20, 5, 2), "\xDA\xC4") << "the box's corner; the title is on its top row";
    EXPECT_EQ(at(22, 5, 35), "       VENDALUX HELP MENU          ");
    EXPECT_EQ(at(22, 8, 35), "  F1    ... This screen            ");
    EXPECT_EQ(at(22, 16, 35), "            starting at top of file");
    EXPECT_EQ(at(22, 23, 35), "  F7    ... Same as F2 except 1 wk.");
    EXPECT_EQ(at(60, 24, 1), "\xD9");
    EXPECT_EQ(at(22, 9, 35), std::string(35, ' ')) << "the rows between the keys are blank";
  });
  keys("x");
  check([&] { EXPECT_EQ(screenText(), before); });
  // Help is opened here while another menu waits for a key. The key that closes help must not
  // reach that menu, which is why an Esc is still needed before Q.
  keys("E<F1>");
  check([&] { EXPECT_EQ(at(22, 5, 35), "       VENDALUX HELP MENU          ") << "over the Edit-Srch menu"; });
  keys("x");
  check([&] { EXPECT_EQ(at(49, 3, 26), "  Edit current record     ") << "the menu waits on"; });
  keys("<Esc>Q");
  EXPECT_EQ(run(), 0);
}

// --- F2 -------------------------------------------------------------------------

// n customers due today, named C001, C002 ..., and one due tomorrow.
Customers dueToday(int n) {
  Customers list;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    // The zeros in front make name order the same as number order, so C001 is the first entry of
    // the list and the one with the highest number the last.
    std::snprintf(name, sizeof name, "C%03d", i);
    list.push_back({{"CUSTOMER", name}, {"NEXTCONTAC", "03/04/91"}, {"SALESPERSO", "SALESPERSON ONE"}});
  }
  // Sorts after every C name, so if the later day were let in, it would show up at the very end of
  // the list.
  list.push_back({{"CUSTOMER", "ZZZ LATER"}, {"NEXTCONTAC", "03/05/91"}});
  return list;
}

// The largest day that still gets a list. The table holds 74 records, 73 of them due today, so it
// is the matches that count towards the limit and not the size of the table.
TEST_F(FunctionKeys, SeventyThreeAppointmentsShowInAListOfFifteenRows) {
  makeTable(dueToday(73));
  std::unique_ptr<ProgressBoxes> scale;
  uint64_t started = 0;
  keys("<F2>");
  check([&] {
    EXPECT_EQ(at(1, 25, 34), "Select Date for At-A-Glance       ");
    // Made inside a step, just before the Enter that starts the search, so that it records only
    // the boxes of that search. The pointer is declared outside because the next check reads it.
    scale = std::make_unique<ProgressBoxes>();
    started = con_->nowMs();
  });
  keys("<Enter>");
  check([&] {
    EXPECT_EQ(scale->boxes, std::vector<std::string>{"Searching for appointments ..."});
    EXPECT_GE(con_->nowMs() - started, 1500u) << "the box stays up for a second and a half";
    EXPECT_EQ(at(1, 25, 34), std::string(34, ' ')) << "the prompt is gone";
    EXPECT_NE(row(5).find("Appointments for 03/04/91"), std::string::npos) << screenText();
    // Entries start on row 6 and the lower border follows the last one shown. 73 entries would put
    // it on row 79, so the list stops at row 15 and shows nine entries, rows 6 to 14, at a time.
    EXPECT_EQ(at(17, 15, 1), "\xC0") << "the list ends on row 15";
    EXPECT_EQ(at(18, 6, 42), dayEntry("C001", "", "SALESPER"));
    EXPECT_EQ(attrAt(18, 7), Attr(2, 0)) << "green on black";
    EXPECT_EQ(attrAt(18, 6), Attr(0, 2)) << "the highlight black on green";
    EXPECT_EQ(RecNo(), 1u) << "the table is at its first record";
  });
  keys("<End>");
  // End scrolls the list: its last entry stands on row 14, the lowest row inside the border.
  check([&] { EXPECT_EQ(at(18, 14, 20), "C073                ") << "73 entries, the later day not among them"; });
  keys("<Esc>Q");
  EXPECT_EQ(run(), 0);
}

// One match more than the longest list. Nothing is shown in part: the message takes the place of
// the list, and after a key the program goes on as usual.
TEST_F(FunctionKeys, SeventyFourAppointmentsAreTooManyForTheList) {
  makeTable(dueToday(74));
  keys("<F2><Enter>");
  check([&] {
    EXPECT_TRUE(screenHas("Too many records for memory sort!  Press any key ...")) << screenText();
    EXPECT_FALSE(screenHas("Appointments for"));
  });
  keys("x");
  check([&] { EXPECT_FALSE(screenHas("Too many records")); });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(FunctionKeys, DayListUnderASalesPersonFilterAndAnEmptyDay) {
  makeTable({due("ABLE", "03/04/91", "SMITH", "09:30"), due("BAKER", "03/04/91", "JONES"),
             due("CHARLIE", "03/04/91", "SMITH", "14:00"), due("DELTA", "03/05/91", "SMITH")});
  // The first Enter takes the top line of the F5 menu, the sales person. The name is typed in
  // small letters and still finds SMITH.
  keys("<F5><Enter>smith<Enter>");
  check([&] { EXPECT_TRUE(screenHas("Valid salesperson! Data record will be filtered!")); });
  keys("x");
  keys("<F2><Enter>");
  check([&] {
    EXPECT_EQ(at(18, 6, 42), dayEntry("ABLE", "09:30", "SMITH"));
    EXPECT_EQ(at(18, 7, 42), dayEntry("CHARLIE", "14:00", "SMITH")) << "JONES's customer is filtered out";
    // Rows 6 and 7 hold the entries and row 8 the border, so a third entry let through by the
    // filter would move this corner.
    EXPECT_EQ(at(17, 8, 1), "\xC0") << "two entries: the list ends on row 2 + 6";
  });
  keys("<Esc>");
  // Esc left the table on ABLE, the first record, so two steps pass CHARLIE and reach DELTA.
  keys("NN");  // on DELTA, the last of SMITH's
  check([&] { EXPECT_EQ(CustomerRecord.text("CUSTOMER").substr(0, 5), "DELTA"); });
  // The calendar opens on today again, not on a day chosen before, so two steps to the right of
  // March 4th give March 6th.
  keys("<F2><Right><Right><Enter>");  // 03/06/91: nobody is due
  check([&] {
    EXPECT_TRUE(screenHas("No appointments found for date(s)!   Press any key ...")) << screenText();
    EXPECT_EQ(CustomerRecord.text("CUSTOMER").substr(0, 4), "ABLE") << "the table is at its first record";
    EXPECT_EQ(at(18, 5, 5), "DELTA") << "the form still shows the record of before";
  });
  keys("x");
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// The list follows the name order, not the order the customers were
// entered in.
TEST_F(FunctionKeys, DayListIsInNameOrderWhateverTheRecordOrder) {
  // Those due today are records 1, 2, 3 and 5. In record order the list would read DELTA, BAKER,
  // ECHO, ABLE; in name order it is records 5, 2, 1, 3.
  makeTable({due("DELTA", "03/04/91", "SMITH"), due("BAKER", "03/04/91", "JONES"), due("ECHO", "03/04/91", "SMITH"),
             due("CHARLIE", "03/05/91", "SMITH"), due("ABLE", "03/04/91", "SMITH", "09:30")});
  keys("<F2><Enter>");
  check([&] {
    EXPECT_EQ(at(18, 6, 42), dayEntry("ABLE", "09:30", "SMITH"));
    EXPECT_EQ(at(18, 7, 42), dayEntry("BAKER", "10:00", "JONES"));
    EXPECT_EQ(at(18, 8, 42), dayEntry("DELTA", "10:00", "SMITH"));
    EXPECT_EQ(at(18, 9, 42), dayEntry("ECHO", "10:00", "SMITH"));
    EXPECT_EQ(at(17, 10, 1), "\xC0") << "four entries: CHARLIE is due the day after";
    EXPECT_EQ(RecNo(), 5u) << "the table is at its first record in name order";
  });
  keys("<Esc>Q");
  EXPECT_EQ(run(), 0);
}

// --- F3 and F4 --------------------------------------------------------------------

TEST_F(FunctionKeys, TextSearchFindsTheLastRecordOnlyFromTheTop) {
  // Name order and record order differ on purpose: AARDVARK is first by name but last by number,
  // which lets the test tell which of the two a search follows.
  makeTable({{{"CUSTOMER", "ACME"}, {"STREET", "1 MAIN ST"}},
             {{"CUSTOMER", "BOLT"}, {"CITY", "DENVER"}},
             {{"CUSTOMER", "AARDVARK"}, {"STREET", "12 ZEPHYR WAY"}}});
  keys("<F3>");
  check([&] {
    EXPECT_EQ(at(22, 10, 16), "SEARCH STRING : ");
    EXPECT_EQ(at(22, 8, 28), std::string(28, ' ')) << "F3 starts at the top";
  });
  keys("zephyr<Enter>");
  check([&] { EXPECT_TRUE(screenHas("A match found! Data record will be repositioned after key press ...")); });
  keys("x");
  check([&] {
    EXPECT_EQ(at(18, 5, 8), "AARDVARK") << "the form shows the record found";
    EXPECT_EQ(RecNo(), 3u);
  });
  keys("<F4>");
  check([&] { EXPECT_EQ(at(22, 8, 28), "(Starting at current record)"); });
  // The current record holds "12 ZEPHYR WAY" itself, yet F4 started on it reports no match, while
  // F3 found the same record from the top.
  keys("ZEPHYR<Enter>");
  check([&] {
    EXPECT_TRUE(screenHas("No matches found in database!   Press any key ...")) << screenText();
    EXPECT_EQ(RecNo(), 3u) << "the table stays where it was";
  });
  keys("x");
  // TopFile is AARDVARK, record 3: DENVER is in record 2, before it.
  keys("T<F4>denver<Enter>");
  // In name order BOLT comes after AARDVARK, so a search that followed the index would have found
  // DENVER.
  check([&] { EXPECT_TRUE(screenHas("No matches found in database!")) << "F4 goes on in record-number order"; });
  keys("x");
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(FunctionKeys, EscStopsATextSearchWhileTheIndicatorTurns) {
  Customers many;
  for (int i = 1; i <= 500; ++i) many.push_back({{"CUSTOMER", "C" + std::to_string(i)}});
  // Only record 500 matches. A search that ends any earlier must report no match, which is how the
  // test knows that Esc stopped it.
  many.back()["STREET"] = "1 NEEDLE LANE";
  makeTable(many);
  uint8_t indicatorBefore = 0;
  // Read straight from its cell, since screenText() blanks this one. The character itself is not
  // fixed, so only a change from this value can be tested.
  check([&] { indicatorBefore = TheConsole().cell(7, 3).ch; });
  keys("<F3>needle<Enter><Esc>");  // Esc typed while the search runs
  check([&] {
    EXPECT_TRUE(screenHas("No matches found in database!")) << "the search stopped before the last record";
    EXPECT_NE(TheConsole().cell(7, 3).ch, indicatorBefore) << "the indicator turned";
    EXPECT_EQ(CustomerRecord.text("CUSTOMER").substr(0, 2), "C1") << "the table stays where it was";
  });
  keys("x<F3>needle<Enter>");
  check([&] { EXPECT_TRUE(screenHas("A match found!")) << "without Esc it runs to the end"; });
  keys("xQ");
  EXPECT_EQ(run(), 0);
}

// --- F5 and F6 ----------------------------------------------------------------------

TEST_F(FunctionKeys, SalesPersonMustBeTheWholeFieldAndAnUnknownOneIsRefused) {
  // BROWN stands in a street and in no sales rep field. That is enough for the name to be
  // accepted, but the filter compares the sales rep field, so no record passes and the filter is
  // dropped after the key press.
  makeTable({{{"CUSTOMER", "ACME"}, {"STREET", "1 BROWN ST"}, {"SALESPERSO", "SMITH"}},
             {{"CUSTOMER", "BOLT"}, {"SALESPERSO", "SMITH"}}});
  keys("<F5>");
  check([&] {
    EXPECT_EQ(at(21, 12, 38), " Filter for the Sales person          ");
    EXPECT_EQ(at(21, 13, 38), " Filter for Contact Date (min 2 days) ");
  });
  keys("<Enter>");
  check([&] { EXPECT_EQ(at(19, 10, 26), "SALESPERSON FOR FILTER  : "); });
  keys("brown<Enter>");
  check([&] {
    EXPECT_TRUE(screenHas("Valid salesperson! Data record will be filtered!   Press any key ..."));
    EXPECT_EQ(indicator(), "   FILTER: ON SALESREP  ");
  });
  keys("x");
  check([&] {
    EXPECT_FALSE(FilterActive()) << "no record has BROWN as its sales rep";
    EXPECT_EQ(indicator(), NoIndicator);
    EXPECT_EQ(visibleCustomers(), (std::vector<std::string>{"ACME", "BOLT"}));
  });
  keys("<F5><Enter>");
  // Bells rung by earlier steps would be counted too, so the count starts again once the prompt is
  // open and only the refused name can add to it.
  check([&] { con_->clearBeeps(); });
  keys("nobody<Enter>");
  check([&] {
    EXPECT_TRUE(screenHas("Not valid salesperson filter!   Press any key ...")) << screenText();
    EXPECT_EQ(bells(), 1u);
    EXPECT_EQ(indicator(), NoIndicator);
    EXPECT_FALSE(FilterActive());
  });
  keys("x");
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// The Options menu blanks its corner of the screen when it closes, the
// indicator's place among it.
TEST_F(FunctionKeys, TheIndicatorShowsAgainAfterTheOptionsMenuWhileTheFilterIsOn) {
  makeTable({{{"CUSTOMER", "ACME"}, {"SALESPERSO", "JONES"}}, {{"CUSTOMER", "BOLT"}, {"SALESPERSO", "SMITH"}}});
  // The x answers the "Valid salesperson!" message. Without it the next key would be taken as that
  // answer and the menu would not open.
  keys("<F5><Enter>SMITH<Enter>x");
  keys("O");
  keys("<Esc>");
  check([&] {
    EXPECT_EQ(indicator(), "   FILTER: ON SALESREP  ");
    EXPECT_EQ(visibleCustomers(), std::vector<std::string>{"BOLT"});
  });
  keys("<F6>O");
  keys("<Esc>");
  check([&] { EXPECT_EQ(indicator(), NoIndicator) << "no filter, no indicator"; });
  // Down picks the contact date filter, then the Enters take that line, today in the calendar and
  // the first window. The x below answers the message that no date was found.
  keys("<F5><Down><Enter><Enter><Enter>");  // today and the day after: no customer has a date
  keys("x");
  keys("O");
  keys("<Esc>");
  check([&] { EXPECT_EQ(indicator(), NoIndicator); });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(FunctionKeys, SalesPersonFilterOutlivesATextSearchAndGivesWayToTheNextOne) {
  // ACME is in BOULDER as well and comes before CLARK by name and by number, so a search that
  // ignored the filter would stop at record 1.
  makeTable({{{"CUSTOMER", "ACME"}, {"SALESPERSO", "JONES"}, {"CITY", "BOULDER"}},
             {{"CUSTOMER", "BOLT"}, {"SALESPERSO", "SMITH"}},
             {{"CUSTOMER", "CLARK"}, {"SALESPERSO", "SMITH"}, {"CITY", "BOULDER"}}});
  keys("<F5><Enter>SMITH<Enter>x");
  check([&] {
    EXPECT_EQ(indicator(), "   FILTER: ON SALESREP  ");
    EXPECT_EQ(visibleCustomers(), (std::vector<std::string>{"BOLT", "CLARK"}));
    EXPECT_EQ(at(18, 5, 4), "BOLT") << "the form shows the first record that passes";
  });
  // The search sees only SMITH's customers, and the filter stays SMITH's.
  keys("<F3>BOULDER<Enter>");
  check([&] { EXPECT_TRUE(screenHas("A match found!")) << screenText(); });
  keys("x");
  check([&] {
    EXPECT_EQ(RecNo(), 3u) << "CLARK, not JONES's ACME";
    EXPECT_EQ(visibleCustomers(), (std::vector<std::string>{"BOLT", "CLARK"}));
  });
  // Another sales person replaces the filter: the test sees every record.
  keys("<F5><Enter>JONES<Enter>");
  check([&] { EXPECT_TRUE(screenHas("Valid salesperson!")) << screenText(); });
  keys("x");
  check([&] { EXPECT_EQ(visibleCustomers(), std::vector<std::string>{"ACME"}); });
  keys("<F6>");
  check([&] {
    EXPECT_FALSE(FilterActive());
    EXPECT_EQ(indicator(), NoIndicator);
  });
  // A refused name leaves no filter behind its blank indicator.
  keys("<F5><Enter>SMITH<Enter>x<F5><Enter>NOBODY<Enter>");
  check([&] { EXPECT_TRUE(screenHas("Not valid salesperson filter!")) << screenText(); });
  keys("x");
  check([&] {
    EXPECT_FALSE(FilterActive());
    EXPECT_EQ(indicator(), NoIndicator);
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(FunctionKeys, ContactDatePlusOneShowsTwoDaysAndAnEmptyWindowIsRefused) {
  // One customer on each side of the two days and one without a date: a window a day too wide at
  // either end, or one that lets blank dates in, would add a name.
  makeTable({due("SUNDAY", "03/03/91"), due("MONDAY", "03/04/91"), due("TUESDAY", "03/05/91"),
             due("WEDNESDAY", "03/06/91"), {{"CUSTOMER", "NODATE"}}});
  keys("<F5><Down><Enter>");
  check([&] { EXPECT_EQ(at(1, 25, 34), "Select Date for At-A-Glance       "); });
  keys("<Enter>");
  check([&] {
    // The choices stand on rows 14 to 19, from plus one to plus six. The chosen day counts too, so
    // each window is one day longer than its number.
    EXPECT_EQ(at(3, 14, 35), " Selected day plus one   (2 days)  ");
    EXPECT_EQ(at(3, 19, 35), " Selected day plus six   (7 days)  ");
  });
  keys("<Enter>");
  check([&] {
    EXPECT_EQ(indicator(), " FILTER: ON CONTACT DATE");
    EXPECT_EQ(visibleCustomers(), (std::vector<std::string>{"MONDAY", "TUESDAY"}));
  });
  keys("<F5><Down><Enter><PgDn><Enter><Enter>");  // April 4th and 5th
  check([&] { EXPECT_TRUE(screenHas("Sorry.  Cannot find date(s) in file. Press a key")) << screenText(); });
  keys("x");
  check([&] {
    EXPECT_FALSE(FilterActive()) << "the window replaced the filter before, and is removed";
    EXPECT_EQ(indicator(), NoIndicator);
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(FunctionKeys, FilterOffWithoutAFilterChangesNothing) {
  makeTable({due("ACME", "03/04/91"), due("BOLT", "03/05/91")});
  std::string before;
  // Moves off the first record first, so that F6 would be caught if it sent the table back to the
  // top.
  keys("N");
  check([&] { before = screenText(); });
  keys("<F6>");
  check([&] {
    EXPECT_EQ(screenText(), before);
    EXPECT_EQ(RecNo(), 2u);
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// --- F7 -----------------------------------------------------------------------------

TEST_F(FunctionKeys, WindowListInNextContactOrderEndsWithoutAFilter) {
  // Record order, name order and contact order all differ. ABLE and BAKER share a day, ZED belongs
  // to another sales rep, and OUTSIDE is due one day after the window ends.
  makeTable({due("ZED", "03/05/91", "JONES"), due("ABLE", "03/04/91", "SMITH", "09:30"),
             due("MIKE", "03/06/91", "SMITH"), due("BAKER", "03/04/91", "SMITH", "11:00"),
             due("OUTSIDE", "03/07/91", "SMITH")});
  keys("<F5><Enter>SMITH<Enter>x");
  check([&] { EXPECT_EQ(indicator(), "   FILTER: ON SALESREP  "); });
  keys("<F7><Enter>");
  check([&] {
    // The index has already changed while the window menu is still waiting for a choice.
    EXPECT_EQ(IndexLabel(), "NEXT CONTACT     ");
    EXPECT_EQ(CurrentIndexCode(), 'A');
    EXPECT_EQ(at(3, 15, 35), " Selected day plus two   (3 days)  ");
  });
  keys("<Down><Enter>");  // plus two: March 4th to 6th
  check([&] {
    EXPECT_NE(row(5).find("Appointments for 03/04/91 to 03/06/91"), std::string::npos) << screenText();
    // The date and a blank take 9 characters, and the first 35 of the day entry reach the first
    // letter of the sales rep: 9 + 35 = 44.
    EXPECT_EQ(at(10, 6, 44), "03/04/91 " + dayEntry("ABLE", "09:30", "SMITH").substr(0, 35));
    EXPECT_EQ(at(10, 7, 14), "03/04/91 BAKER");
    EXPECT_EQ(at(10, 8, 12), "03/05/91 ZED") << "the window replaced SMITH's filter";
    EXPECT_EQ(at(10, 9, 13), "03/06/91 MIKE");
    EXPECT_EQ(at(9, 10, 1), "\xC0") << "four entries, the list ends on row 4 + 6";
  });
  keys("<Esc>");
  check([&] {
    EXPECT_FALSE(FilterActive());
    EXPECT_EQ(indicator(), NoIndicator);
    EXPECT_EQ(CurrentIndexCode(), 'A');
    // With the filter gone OUTSIDE is back, but the order is still that of the contact dates, not
    // of the names.
    EXPECT_EQ(visibleCustomers(), (std::vector<std::string>{"ABLE", "BAKER", "ZED", "MIKE", "OUTSIDE"}));
  });
  keys("T");
  check([&] {
    EXPECT_EQ(at(7, 12, 24), "INDEX: NEXT CONTACT     ") << "the next pass shows the new label";
    EXPECT_EQ(at(18, 5, 4), "ABLE");
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(FunctionKeys, WindowWithNoAppointmentsSaysSoWithItsOwnText) {
  makeTable({due("ACME", "03/04/91"), due("BOLT", "03/05/91")});
  // PgUp goes back a month to February 4th, and the second Enter takes the two-day window, which
  // ends long before the first date in the table.
  keys("<F7><PgUp><Enter><Enter>");
  // Two blanks stand before "date(s)" here and one in the message of F2, so the two texts cannot
  // be checked with one string.
  check([&] { EXPECT_TRUE(screenHas("No appointments found for  date(s)!   Press any key ...")) << screenText(); });
  keys("x");
  check([&] { EXPECT_FALSE(FilterActive()); });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(FunctionKeys, AnEmptyFileAnswersEveryKeyWithItsMessage) {
  keys("<Esc>");  // out of the add form a new file opens on
  const std::pair<const char*, const char*> cases[] = {
      {"<F2><Enter>", "No appointments found for date(s)!"},
      {"<F3>acme<Enter>", "No matches found in database!"},
      {"<F5><Enter>acme<Enter>", "Not valid salesperson filter!"},
      {"<F5><Down><Enter><Enter><Enter>", "Sorry.  Cannot find date(s) in file."},
      {"<F7><Enter><Enter>", "No appointments found for  date(s)!"},
  };
  for (const auto& [script, message] : cases) {
    keys(script);
    // The message is copied into the lambda because the check runs only in run(), when the loop
    // variable is gone.
    check([message = std::string(message), this] { EXPECT_TRUE(screenHas(message)) << screenText(); });
    // Each script ends on a message that waits for a key. This one clears it, so that the next
    // script starts from the main screen.
    keys("x");
  }
  check([&] { EXPECT_FALSE(FilterActive()); });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// --- Esc ------------------------------------------------------------------------------

TEST_F(FunctionKeys, EscInEachListDoesNothingMore) {
  makeTable({due("ACME", "03/04/91"), due("BOLT", "03/04/91"), due("CLARK", "03/05/91")});
  struct Case {
    const char* what;
    const char* script;
  };
  const Case cases[] = {
      {"the F5 menu", "<F5><Esc>"},
      {"the F5 window menu", "<F5><Down><Enter><Enter><Esc>"},
      {"the F2 list", "<F2><Enter><Esc>"},
      {"the F7 window menu", "<F7><Enter><Esc>"},
  };
  std::string before;
  for (const Case& c : cases) {
    // Taken again before each script, so every case is compared with the screen it started from
    // and not with that of the first one.
    check([&] { before = screenText(); });
    keys(c.script);
    // The case is captured by value, as the loop's reference has ended by the time the step runs;
    // before is shared, because the step queued ahead of this one fills it.
    check([&before, c, this] {
      EXPECT_EQ(screenText(), before) << c.what;
      EXPECT_FALSE(FilterActive()) << c.what;
    });
  }
  // F7 opens its index before it asks for the window, and leaving the menu does not put the old
  // one back. The screen still compares equal above because the label is redrawn only on the next
  // pass.
  check([&] { EXPECT_EQ(CurrentIndexCode(), 'A') << "NADATE.IND stays open after Esc in F7"; });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

}  // namespace
}  // namespace vx::customer
