/*
 * Checks how dates move between three forms: a CivilDate, the text shown in an entry field, and
 * the eight digits stored in a record. Country and century are shared settings that change the
 * text form for every function at once, so tests set them before calling; where none is set,
 * month/day/year with two year digits is expected. The clock is shared too: it supplies today and
 * decides the century of a two-digit year. Several checks compare with the table layer, which has
 * its own conversions and must agree.
 */
#include <cstdlib>

#include "platform/table/table.h"

#include "tests/entry/fixture.h"

namespace vx {
namespace {

using Dates = EntryFixture;

TEST_F(Dates, NationalFormatsFollowTheCountryAndTheCenturySetting) {
  struct Case {
    int country;
    bool century;
    const char* christmas91;
    const char* blank;
    const char* picture;
  };
  const Case cases[] = {
      {1, false, "12/25/91", "  /  /  ", "99/99/99"},
      {44, false, "25/12/91", "  /  /  ", "99/99/99"},
      {33, false, "25/12/91", "  /  /  ", "99/99/99"},
      {39, false, "25/12/91", "  /  /  ", "99/99/99"},
      {49, false, "25.12.91", "  .  .  ", "99.99.99"},
      {81, false, "91/12/25", "  /  /  ", "99/99/99"},
      {7, false, "12/25/91", "  /  /  ", "99/99/99"},  // unknown: default
      {1, true, "12/25/1991", "  /  /    ", "99/99/9999"},
      {49, true, "25.12.1991", "  .  .    ", "99.99.9999"},
      {81, true, "1991/12/25", "    /  /  ", "9999/99/99"},
  };
  // Both settings are set for every case, so none depends on the one before. Each text goes out
  // and back again, which shows that parsing follows the same order and separators as formatting.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.country << (c.century ? " century" : ""));
    SetCountry(c.country);
    SetCentury(c.century);
    EXPECT_EQ(FormatDate({1991, 12, 25}), c.christmas91);
    EXPECT_EQ(BlankDate(), c.blank);
    EXPECT_EQ(DatePicture(), c.picture);
    // The width follows the century setting: 8 characters without it, 10 with it.
    EXPECT_EQ(DateTextWidth(), int(std::string(c.blank).size()));
    EXPECT_EQ(ParseDate(c.christmas91), (CivilDate{1991, 12, 25}));
    EXPECT_EQ(DateToDbf(c.christmas91), "19911225");
    EXPECT_EQ(DbfToDate("19911225"), c.christmas91);
    // The table layer shows stored dates the same way.
    EXPECT_EQ(DateDisplay("19911225"), c.christmas91);
    EXPECT_EQ(DateWidth(), DateTextWidth());
  }
}

TEST_F(Dates, InitDatesReadsCountryAndCenturyFromTheEnvironment) {
  setenv("COUNTRY", "49", 1);
  setenv("VENDALUX_CENTURY", "on", 1);
  InitDates();
  EXPECT_EQ(FormatDate({1991, 3, 4}), "04.03.1991");
  EXPECT_TRUE(GermanDates());
  // The environment belongs to the whole process, so the variables are removed before the test
  // ends. The second InitDates is what brings the defaults back; unsetting alone would not change
  // the settings already read.
  unsetenv("COUNTRY");
  unsetenv("VENDALUX_CENTURY");
  InitDates();
  EXPECT_EQ(FormatDate({1991, 3, 4}), "03/04/91");
}

// The two results differ only for a blank text: a field accepts it, but it names no date. Blanks
// may stand in for a leading zero, as in " 1/ 5/91", or follow the date, but a part left wholly
// blank, as in "12/  /91", fails both. 02/29/00 is possible because it means 2000, a leap year.
TEST_F(Dates, OnlyPossibleDatesParse) {
  struct Case {
    const char* text;
    bool date;   // names a date
    bool valid;  // an entry field takes it (a date or blank)
  };
  const Case cases[] = {
      {"02/29/92", true, true},   {"02/29/91", false, false}, {"02/29/00", true, true},
      {"13/01/91", false, false}, {"00/10/91", false, false}, {"12/32/91", false, false},
      {"04/31/91", false, false}, {" 1/ 5/91", true, true},   {"1x/01/91", false, false},
      {"12/  /91", false, false}, {"12-25-91", false, false}, {"12/25/91  ", true, true},
      {"12/25/91xx", false, false}, {"  /  /  ", false, true}, {"          ", false, true},
      {"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDate(c.text).has_value(), c.date);
    EXPECT_EQ(DateTextValid(c.text), c.valid);
  }
}

// The window reaches from 79 years back to 20 years ahead, 100 years in all, so each two-digit
// year has exactly one meaning. With the clock at 2026, 47 is 1947 and 46 is 2046.
TEST_F(Dates, TwoDigitYearsFallIntoTheWindowAroundTheCurrentYear) {
  // In 2026 the window runs from 1947 to 2046.
  EXPECT_EQ(DateToDbf("01/01/47"), "19470101");
  EXPECT_EQ(DateToDbf("12/31/46"), "20461231");
  EXPECT_EQ(DateToDbf("02/29/00"), "20000229");
  // Moving the clock moves the window: 1991 - 79 = 1912 and 1991 + 20 = 2011.
  SetClockSource([] { return ClockReading{{1991, 6, 1}, 0, 0, 0}; });
  EXPECT_EQ(DateToDbf("01/01/12"), "19120101");  // 1912 .. 2011
  EXPECT_EQ(DateToDbf("01/01/11"), "20110101");
}

// With four-digit years shown, a field may still hold a year typed with
// two digits; it names the same day as the record will store.
TEST_F(Dates, ShortYearsWithTheCenturyShownAgreeWithTheTableLayer) {
  SetCentury(true);
  struct Case {
    const char* text;
    const char* dbf;  // 8 blanks: no date
  };
  // One or two digits are read into the window, so "0" becomes 2000. Three digits name no year,
  // and four are taken literally, so "0091" stays the year 91.
  const Case cases[] = {
      {"12/25/91  ", "19911225"}, {"12/25/ 91 ", "19911225"}, {"02/29/0   ", "20000229"},
      {"12/25/991 ", "        "}, {"12/25/1991", "19911225"}, {"12/25/0091", "00911225"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateToDbf(c.text), c.dbf);
    std::string table = DateStored(c.text);
    // The table layer reports no date as an empty text and DateToDbf as 8 blanks, so the two are
    // made alike before comparing.
    EXPECT_EQ(table.empty() ? std::string(8, ' ') : table, c.dbf);
  }
  EXPECT_EQ(CanonicalDate("12/25/91  "), "12/25/1991");
  SetCentury(false);
  EXPECT_EQ(CanonicalDate(" 1/ 5/91"), "01/05/91");
  EXPECT_EQ(CanonicalDate("02/30/91"), "  /  /  ");
}

TEST_F(Dates, StoredDatesAreNeverTrusted) {
  // The values fail in different ways: nothing there, a digit missing, month 13, 30 February,
  // dashes in eight characters, and the year 0. Each shows as a blank date, not as an error.
  for (const char* bad : {"", "        ", "1991122", "19911325", "19910230", "1991-2-5", "00000101"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(DbfToDate(bad), "  /  /  ");
  }
  EXPECT_EQ(DateToDbf("  /  /  "), "        ");
  EXPECT_EQ(DateToDbf("02/30/91"), "        ");
}

// Adding 30 to 01/31/91 passes the 28 days of February and ends two days into March. A blank date
// stays blank whatever is added.
TEST_F(Dates, DatePlusCrossesMonthYearAndLeapDays) {
  struct Case {
    const char* from;
    int days;
    const char* to;
  };
  const Case cases[] = {
      {"12/31/91", 1, "01/01/92"},  {"02/28/92", 1, "02/29/92"}, {"02/28/91", 1, "03/01/91"},
      {"02/28/00", 1, "02/29/00"},  {"03/01/92", -1, "02/29/92"}, {"01/31/91", 30, "03/02/91"},
      {"12/25/91", 7, "01/01/92"},  {"01/01/92", -1, "12/31/91"}, {"12/25/91", 0, "12/25/91"},
      {"  /  /  ", 3, "  /  /  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " + " << c.days);
    EXPECT_EQ(DatePlus(c.from, c.days), c.to);
  }
  // Needs four digits, since a two-digit 00 would mean 2000 here. 2100 is no leap year, so 28
  // February is followed by 1 March.
  SetCentury(true);
  EXPECT_EQ(DatePlus("12/31/1999", 1), "01/01/2000");
  EXPECT_EQ(DatePlus("02/28/2100", 1), "03/01/2100");
}

// The endings follow the last digit except for 11, 12 and 13, which take "th"; 21, 22 and 23 go
// back to "st", "nd" and "rd".
TEST_F(Dates, LongDatesCarryEnglishOrdinalsAndTheGermanForm) {
  struct Case {
    int day;
    const char* text;
  };
  const Case cases[] = {
      {1, "Friday, March 1st, 1991"},     {2, "Saturday, March 2nd, 1991"},
      {3, "Sunday, March 3rd, 1991"},     {4, "Monday, March 4th, 1991"},
      {11, "Monday, March 11th, 1991"},   {12, "Tuesday, March 12th, 1991"},
      {13, "Wednesday, March 13th, 1991"}, {21, "Thursday, March 21st, 1991"},
      {22, "Friday, March 22nd, 1991"},   {23, "Saturday, March 23rd, 1991"},
      {31, "Sunday, March 31st, 1991"},
  };
  for (const Case& c : cases) EXPECT_EQ(LongDate(CivilDate{1991, 3, c.day}), c.text);
  EXPECT_EQ(LongDate("03/04/91"), "Monday, March 4th, 1991");
  EXPECT_EQ(LongDate("  /  /  "), "");
  SetCountry(49);
  // The umlaut is a single byte in the DOS character set, not UTF-8.
  EXPECT_EQ(LongDate("04.03.91"), "Montag, den 4. M\x84rz 1991");
  EXPECT_EQ(LongDateToday(), "Montag, den 21. Dezember 2026");
}

TEST_F(Dates, TodayAndTheTimeOfDayComeFromTheClock) {
  EXPECT_EQ(Today(), "12/21/26");
  EXPECT_EQ(TimeOfDay(), "09:05:03");
  EXPECT_EQ(LongDateToday(), "Monday, December 21st, 2026");
  // An empty source brings the real clock back, so only the form of the results can be checked
  // from here on.
  SetClockSource({});  // the local clock
  EXPECT_TRUE(ParseDate(Today()).has_value());
  EXPECT_EQ(TimeOfDay().size(), 8u);
}

}  // namespace
}  // namespace vx
