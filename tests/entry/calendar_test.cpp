/*
 * Runs the calendar popup with scripted keys and compares the date text it returns, the month it
 * draws and the screen it leaves behind. Keys are queued before the popup opens, because the call
 * returns only once Enter or Esc has closed it. Dates go in and come out as text in the current
 * national format, and today is the fixture's fixed 21 December 2026.
 */
#include "platform/entry/calendar.h"

#include "platform/core/console.h"
#include "tests/entry/fixture.h"

namespace vx {
namespace {

using Calendar = EntryFixture;

// Keys left over mean that the popup closed too early, so this is checked even when the date is
// right.
std::string Pick(ScriptedBackend& be, const char* openedAt, const char* keys) {
  be.type(keys);
  std::string picked = CalendarPopup(openedAt);
  EXPECT_EQ(be.keysLeft(), 0u) << keys;
  return picked;
}

TEST_F(Calendar, KeysMoveByDayWeekMonthAndYear) {
  struct Case {
    const char* from;
    const char* keys;
    const char* picked;
  };
  const Case cases[] = {
      {"03/04/91", "<Enter>", "03/04/91"},
      {"03/04/91", "<Right><Down><Enter>", "03/12/91"},
      {"01/01/92", "<Left><Enter>", "12/31/91"},
      {"03/04/91", "<Up><Up><Enter>", "02/18/91"},
      {"01/31/92", "<PgDn><Enter>", "02/29/92"},  // the day is cut to the month
      {"03/31/91", "<PgUp><Enter>", "02/28/91"},
      {"12/15/91", "<PgDn><Enter>", "01/15/92"},
      {"02/29/92", "<Ctrl-PgDn><Enter>", "02/28/93"},
      {"03/04/91", "<Ctrl-PgUp><Enter>", "03/04/90"},
      {"03/04/91", "<PgDn><Right><Home><Enter>", "12/21/26"},  // Home: today
  };
  for (const Case& c : cases) EXPECT_EQ(Pick(*be, c.from, c.keys), c.picked) << c.from << " " << c.keys;
}

TEST_F(Calendar, EscReturnsTheDateItWasOpenedAt) {
  EXPECT_EQ(Pick(*be, "03/04/91", "<Right><PgDn><Esc>"), "03/04/91");
  // A blank date opens at today; Esc gives the blank date back.
  EXPECT_EQ(Pick(*be, "  /  /  ", "<Esc>"), "  /  /  ");
  EXPECT_EQ(Pick(*be, "  /  /  ", "<Right><Enter>"), "12/22/26");
}

TEST_F(Calendar, ShowsTheMonthWithThePickedDayAndRestoresTheScreen) {
  Console& con = TheConsole();
  con.clear(Attr(7, 1));
  con.write(1, 10, std::string(80, '#'), Attr(14, 1));
  std::vector<std::string> before;
  for (int r = 1; r <= ScreenRows; ++r) before.push_back(con.rowText(r));

  bool looked = false;
  // Idle comes when no scripted key is left, with the popup fully drawn. The flag lets the checks
  // and the closing Esc run once.
  be->onIdle = [&] {
    if (looked) return;
    looked = true;
    std::string screen;
    for (int r = 1; r <= ScreenRows; ++r) screen += con.rowText(r) + "\n";
    EXPECT_NE(screen.find(" March 1991 "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Su Mo Tu We Th Fr Sa"), std::string::npos) << screen;
    // March 1991 starts on a Friday; the 4th is the Monday of the second week.
    const size_t header = screen.find("Su Mo");
    // Each row adds 80 characters and a line break to the text, so dividing the position by 81
    // gives the row and the remainder the column, both counted from 0.
    const int row = int(header / 81) + 1, col = int(header % 81) + 1;
    // Every day takes three columns, two for the number and one blank. Friday is the sixth day, so
    // its number starts 5 * 3 = 15 columns in.
    EXPECT_EQ(con.text(col + 15, row + 1, 5), " 1  2");
    EXPECT_EQ(con.text(col + 3, row + 2, 2), " 4");
    // The digit of the picked 4th has the edit colour, and the 5th beside it the normal field
    // colour.
    EXPECT_EQ(con.cell(col + 4, row + 2).attr, Colors().edit);
    EXPECT_EQ(con.cell(col + 7, row + 2).attr, Colors().get);
    be->type("<Esc>");
  };
  CalendarPopup("03/04/91");
  be->onIdle = nullptr;
  EXPECT_TRUE(looked);
  for (int r = 1; r <= ScreenRows; ++r) EXPECT_EQ(con.rowText(r), before[size_t(r - 1)]) << r;
}

TEST_F(Calendar, FollowsTheNationalFormat) {
  SetCountry(49);
  EXPECT_EQ(Pick(*be, "31.12.91", "<Right><Enter>"), "01.01.92");
  SetCountry(81);
  SetCentury(true);
  EXPECT_EQ(Pick(*be, "1991/12/31", "<Down><Enter>"), "1992/01/07");
}

}  // namespace
}  // namespace vx
