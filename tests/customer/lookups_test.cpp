// Index choice and lookups from the Edit-Srch menu, on the scripted main
// screen.
#include <filesystem>
#include <optional>

#include "customer/index_set.h"
#include "platform/entry/dates.h"
#include "tests/customer/main_screen_fixture.h"

namespace vx::customer {
namespace {

namespace fs = std::filesystem;

// Runs the lookups with the clock fixed at 12/30/91, 9:00, so that the calendar opens on a known
// day and the arrow keys lead to known dates.
class Lookups : public MainScreen {
 protected:
  void SetUp() override {
    MainScreen::SetUp();
    SetClockSource([] { return ClockReading{CivilDate{1991, 12, 30}, 9, 0, 0}; });
  }
  void TearDown() override {
    // The source is set outside the fixture object and would outlast it, so it is dropped here
    // before the base class cleans up.
    SetClockSource({});
    MainScreen::TearDown();
  }
  std::string customerShown() const { return at(18, 5, 20); }
  std::string indexLine() const { return at(7, 12, 27); }
  // Fills with blanks to n characters and also cuts a longer text, which matches the 20 columns
  // the screen gives a name or the name of the order.
  static std::string padded(std::string s, size_t n = 20) {
    s.resize(n, ' ');
    return s;
  }
};

// The searches run one after another in one session, each from the record the last one left. SMJ
// falls between SMITH and SMYTHE and lands on the later name; an empty search lands on the first
// name.
TEST_F(Lookups, CustomerSearchLandsOnTheNearestName) {
  makeTable({{{"CUSTOMER", "SMYTHE"}},
             {{"CUSTOMER", "SMITH"}},
             {{"CUSTOMER", "ADAMS"}},
             {{"CUSTOMER", "INTERNATIONAL ZOO"}},
             {{"CUSTOMER", "JONES"}}});
  struct {
    const char* typed;
    const char* lands;  // nullptr: end of file, the add form opens
  } cases[] = {
      {"smi", "SMITH"},
      {"SMJ", "SMYTHE"},
      {"", "ADAMS"},
      {"international zoo", "INTERNATIONAL ZOO"},  // more than the 13 characters of its key
      {"ZZZ", nullptr},
  };
  for (const auto& c : cases) {
    keys("E");
    keys("C");
    keys(std::string(c.typed) + "<Enter>");
    check([&] {
      // The check runs later, from the script, so the trace is set inside it and not in the loop
      // around it.
      SCOPED_TRACE(c.typed);
      EXPECT_EQ(indexLine(), "INDEX: " + padded("CUSTOMER"));
      if (c.lands) {
        EXPECT_EQ(customerShown(), padded(c.lands));
        EXPECT_FALSE(editingCustomerField());
      } else {
        EXPECT_TRUE(editingCustomerField()) << "past the last name the add form opens";
      }
    });
    // Closes the add form; otherwise the E of the next turn would be typed into it.
    if (!c.lands) keys("<Esc>");
  }
  keys("Q");
  EXPECT_EQ(run(), 0);
}

// Names that agree in the 13 characters of their key are told apart by
// the whole name: a longer search lands on the nearest name at or after
// it among them (they lie in record-number order), else on the next key.
TEST_F(Lookups, ALongCustomerSearchComparesTheWholeName) {
  // Three names share the key INTERNATIONAL, and the one that sorts first among them, ANVILS, has
  // a higher record number than BUSINESS. A search for "international anvil" must therefore not
  // stop at the first name that is not smaller. "international z" finds INTERNATIONALE because E
  // sorts after a blank, and "internationalf" is past all three and goes on to ZED.
  makeTable({{{"CUSTOMER", "INTERNATIONAL BUSINESS"}},
             {{"CUSTOMER", "INTERNATIONAL ANVILS"}},
             {{"CUSTOMER", "ADAMS"}},
             {{"CUSTOMER", "ZED"}},
             {{"CUSTOMER", "INTERNATIONALE"}}});
  struct {
    const char* typed;
    const char* lands;
  } cases[] = {
      {"international anvil", "INTERNATIONAL ANVILS"},
      {"international b", "INTERNATIONAL BUSINESS"},
      {"international z", "INTERNATIONALE"},
      {"internationale", "INTERNATIONALE"},
      {"internationalf", "ZED"},
      {"international", "INTERNATIONAL BUSINESS"},  // 13 characters: the first of the key
  };
  for (const auto& c : cases) {
    keys("E");
    keys("C");
    keys(std::string(c.typed) + "<Enter>");
    check([&] {
      SCOPED_TRACE(c.typed);
      // The screen shows 20 characters, so INTERNATIONAL BUSINESS appears without its last two
      // letters.
      EXPECT_EQ(customerShown(), padded(c.lands).substr(0, 20));
    });
  }
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(Lookups, CityAndStateSearches) {
  makeTable({{{"CUSTOMER", "ONE"}, {"CITY", "DENVER"}, {"STATE", "CO"}},
             {{"CUSTOMER", "TWO"}, {"CITY", "AUSTIN"}, {"STATE", "TX"}},
             {{"CUSTOMER", "THREE"}, {"CITY", "BOSTON"}, {"STATE", "MA"}}});
  keys("E");
  keys("O");
  check([&] {
    EXPECT_EQ(at(30, 9, 22), "City Search criteria  ");
    EXPECT_EQ(at(30, 10, 22), "State Search criteria ");
  });
  keys("C");
  keys("bos<Enter>");
  check([&] {
    EXPECT_EQ(customerShown(), padded("THREE"));
    EXPECT_EQ(indexLine(), "INDEX: " + padded("CITY"));
  });
  // Moving on shows that the city order is really open and not just named on the screen.
  keys("<Down>");
  check([&] { EXPECT_EQ(customerShown(), padded("ONE")) << "city order: AUSTIN, BOSTON, DENVER"; });
  keys("E");
  keys("O");
  keys("S");
  keys("n<Enter>");
  check([&] {
    EXPECT_EQ(customerShown(), padded("TWO")) << "the state after N: TX";
    EXPECT_EQ(indexLine(), "INDEX: " + padded("STATE"));
  });
  keys("E");
  keys("O");
  keys("<Esc>");
  check([&] {
    EXPECT_EQ(customerShown(), padded("TWO")) << "Esc changes nothing";
    EXPECT_EQ(indexLine(), "INDEX: " + padded("STATE"));
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(Lookups, DateSearchesFindTheFirstCustomerOfThePickedDate) {
  // YOUNG and XAVIER share 12/30/91; YOUNG has the lower record number but the later name, so the
  // result tells the two rules apart. YOUNG has no last contact date and so comes first in
  // NALAST.IND.
  makeTable({{{"CUSTOMER", "ZED"}, {"NEXTCONTAC", "12/31/91"}, {"LASTCDATE", "12/01/91"}},
             {{"CUSTOMER", "YOUNG"}, {"NEXTCONTAC", "12/30/91"}},
             {{"CUSTOMER", "XAVIER"}, {"NEXTCONTAC", "12/30/91"}, {"LASTCDATE", "12/01/91"}}});
  keys("E");
  keys("S");
  check([&] { EXPECT_EQ(at(2, 25, 24), "Select the date to find."); });
  keys("<Enter>");  // the calendar opens on today, 12/30/91
  check([&] {
    EXPECT_EQ(customerShown(), padded("YOUNG")) << "of two on that date, the lower record number";
    EXPECT_EQ(indexLine(), "INDEX: " + padded("NONE"));
    EXPECT_EQ(at(2, 25, 44), std::string(44, ' '));
    EXPECT_EQ(Main().lastPickedDate, "12/30/91");
  });
  keys("E");
  keys("S");
  // One day on from today, 12/31/91, a date only ZED has.
  keys("<Right><Enter>");
  check([&] { EXPECT_EQ(customerShown(), padded("ZED")); });
  keys("E");
  keys("L");
  keys("<PgUp><Enter>");  // 11/30/91: nobody
  check([&] { EXPECT_TRUE(screenHas("No match found!  Press any key...")); });
  keys("x");
  check([&] {
    EXPECT_EQ(customerShown(), padded("YOUNG")) << "the first record of NALAST.IND: the empty date";
    EXPECT_EQ(Main().lastPickedDate, "11/30/91");
  });
  keys("E");
  keys("L");
  // The calendar opens on today again and not on the last picked date: 12/30/91 goes to 11/30/91
  // and then 12/01/91, while starting from 11/30/91 the same keys would give 10/31/91. ZED and
  // XAVIER both have this date, and ZED has the lower record number.
  keys("<PgUp><Right><Enter>");  // 12/01/91
  check([&] { EXPECT_EQ(customerShown(), padded("ZED")); });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(Lookups, IndexChoiceNeedsFourRecordsAndWaitsForEnter) {
  // Three records, one below the smallest table that can be indexed from the menu.
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}, {{"CUSTOMER", "THREE"}}});
  keys("E");
  keys("U");
  check([&] { EXPECT_TRUE(screenHas("Cannot Index less than 4 records!  Press Enter key")); });
  keys("x");
  keys("<Esc>");
  check([&] { EXPECT_TRUE(screenHas("Cannot Index less than 4 records!")) << "only Enter answers"; });
  keys("<Enter>");
  check([&] {
    EXPECT_FALSE(screenHas("Cannot Index"));
    EXPECT_EQ(indexLine(), "INDEX: " + padded("CUSTOMER"));
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
  // The refusal comes before a file is built.
  EXPECT_FALSE(fs::exists("ZIP.IND"));
}

TEST_F(Lookups, IndexChoiceBuildsAMissingFileOnceAndStartsOnTheFirstRecord) {
  makeTable({{{"CUSTOMER", "ONE"}, {"ZIP", "80301"}, {"NEXTCONTAC", "01/05/92"}},
             {{"CUSTOMER", "TWO"}, {"ZIP", "10001"}, {"NEXTCONTAC", "12/30/91"}},
             {{"CUSTOMER", "THREE"}, {"ZIP", "94110"}},
             {{"CUSTOMER", "FOUR"}, {"ZIP", "02134"}, {"NEXTCONTAC", "12/31/91"}}});
  // Created by the first check, once the program is up, so that boxes shown while start-up builds
  // its files are not recorded.
  std::optional<ProgressBoxes> watch;
  check([&] { watch.emplace(); });
  keys("E");
  keys("U");
  check([&] {
    EXPECT_EQ(at(29, 5, 22), "  Customer            ");
    EXPECT_EQ(at(29, 12, 22), "  Scheduled next cont ");
  });
  keys("Z");
  check([&] {
    // The first choice builds ZIP.IND and then opens it, so two boxes appear. FOUR has the lowest
    // code, 02134.
    EXPECT_EQ(watch->boxes, (std::vector<std::string>{"INDEXING ZIP NOW...", "Re-indexing active index..."}));
    EXPECT_EQ(indexLine(), "INDEX: " + padded("ZIP CODE"));
    EXPECT_EQ(customerShown(), padded("FOUR"));
    // Emptied so that the next check sees only the boxes of its own choice.
    watch->boxes.clear();
  });
  // Moves to the last record, so that landing on FOUR again shows that the choice goes to the top
  // of the order.
  keys("B");
  keys("E");
  keys("U");
  keys("Z");
  check([&] {
    EXPECT_EQ(watch->boxes, std::vector<std::string>{"Re-indexing active index..."}) << "built once";
    EXPECT_EQ(customerShown(), padded("FOUR")) << "the first record, wherever the table was";
    watch->boxes.clear();
  });
  keys("E");
  keys("U");
  keys("S");
  check([&] {
    EXPECT_EQ(watch->boxes, std::vector<std::string>{"Re-indexing active index..."}) << "built at start-up";
    EXPECT_EQ(indexLine(), "INDEX: " + padded("NEXT CONTACT DATE"));
    EXPECT_EQ(customerShown(), padded("THREE")) << "the empty date first, then 12/30/91";
  });
  keys("<Down>");
  check([&] { EXPECT_EQ(customerShown(), padded("TWO")); });
  keys("E");
  keys("U");
  keys("<Esc>");
  check([&] {
    EXPECT_EQ(indexLine(), "INDEX: " + padded("NEXT CONTACT DATE")) << "Esc keeps the order";
    EXPECT_EQ(customerShown(), padded("TWO"));
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
  // Ends the watch before the table is opened again for the check.
  watch.reset();
  Record rec;
  // The keys are made from the records, so the table is opened before ZIP.IND is compared with it.
  USE("VENDALUX", rec);
  EXPECT_EQ(CheckIndexFile("ZIP.IND", KeyZip), std::vector<std::string>{});
  // An order that was not chosen leaves no file behind.
  EXPECT_FALSE(fs::exists("TYPE.IND"));
}

}  // namespace
}  // namespace vx::customer
