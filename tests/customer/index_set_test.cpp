// The customer index set: the keys and the order they give, the files
// built and rebuilt at start-up, OpenIndex and the re-index after an Add.
#include <filesystem>
#include <optional>

#include "customer/index_set.h"
#include "platform/entry/dates.h"
#include "platform/table/identity.h"
#include "tests/customer/main_screen_fixture.h"
#include "tests/support/file_size_limit.h"

namespace vx::customer {
namespace {

namespace fs = std::filesystem;

using vxtest::Fatal;

// Builds, damages and reopens the customer index files, then checks their contents and the record
// order they give. Tests that work on the table directly call startUnits before OpenCustomerTable,
// then read the order with order() or compare files with the table through expectFilesCheckClean.
// The Add test instead queues keys and checks, which the program plays during run(). Country and
// century are settings shared by the whole process, so TearDown puts them back after a test has
// changed them.
class IndexSet : public MainScreen {
 protected:
  void TearDown() override {
    // KeysOrderTheCustomers ends with country 44 in force; a later test in the same process would
    // otherwise get dates in that form where it expects 12/25/91.
    SetCountry(1);
    SetCentury(false);
    MainScreen::TearDown();
  }
  // The units the program starts before it opens the customer table.
  void startUnits() {
    InitToolkit();
    InitIndexEngine();
    InitDates();
  }
  // Every file of the set that exists, checked against the open table.
  void expectFilesCheckClean() {
    for (const CustomerIndexFile& f : CustomerIndexFiles()) {
      // A missing file passes here, because some files of the set are not built at start-up. A
      // test that needs a file to exist has to assert that itself.
      if (!fs::exists(f.file)) continue;
      // Comparing with an empty list, rather than asking whether the result is empty, makes a
      // failure print the problems found.
      EXPECT_EQ(CheckIndexFile(f.file, f.keyMaker), std::vector<std::string>{}) << f.file;
    }
  }
  // The record numbers in the order of the index open as order 1.
  static std::vector<uint32_t> order() {
    std::vector<uint32_t> recs;
    // The walk moves the current record and leaves the table at end of file, so a caller that
    // cares about the position must set it again afterwards.
    for (GoTop(); !dEOF(); SKIP(1)) recs.push_back(RecNo());
    return recs;
  }
};

// Compared as a whole, so the sequence counts as well as the texts. The repeated captions are
// intended: two files share DATE and two share CO DATE.
const std::vector<std::string> StartUpMessages = {
    "INDEXING PHONE...",   "INDEXING DATE...",    "INDEXING DATE...", "INDEXING STATE...",
    "INDEXING CO DATE...", "INDEXING CO DATE...", "INDEXING CITY...",
};

TEST_F(IndexSet, NewDirectoryBuildsTheEightFilesAndNotTheOtherFour) {
  startUnits();
  OpenCustomerTable();
  for (const CustomerIndexFile& f : CustomerIndexFiles()) {
    const std::string name = f.file;
    // Comparing existence with this flag fails in both directions: when one of the eight is
    // missing and when one of the other four appears.
    const bool built = name != "ZIP.IND" && name != "TYPE.IND" && name != "NUMB.IND" && name != "SALE.IND";
    EXPECT_EQ(fs::exists(name), built) << name;
  }
  expectFilesCheckClean();
  EXPECT_EQ(CurrentOrder(), 1);
  EXPECT_EQ(CurrentIndexCode(), '1');
}

TEST_F(IndexSet, StartUpBuildsWhatIsMissingAndRebuildsAStaleCustomerIndex) {
  makeTable({{{"CUSTOMER", "MILLER"}}, {{"CUSTOMER", "ADAMS"}}, {{"CUSTOMER", "ZED"}}});
  startUnits();
  {
    ProgressBoxes watch;
    OpenCustomerTable();
    EXPECT_EQ(watch.boxes, StartUpMessages) << "VENDALUX.IND is built without a box";
  }
  EXPECT_EQ(order(), (std::vector<uint32_t>{2, 1, 3}));
  expectFilesCheckClean();
  CloseDatabases();

  // Between runs: DATE.IND deleted, and a customer appended behind the
  // indexes' back, so that VENDALUX.IND counts one entry too few.
  fs::remove("DATE.IND");
  {
    Record rec;
    USE("VENDALUX", rec);
    ClearRecord();
    rec.setText("CUSTOMER", "BAKER");
    Append();
    CloseDatabases();
  }
  {
    ProgressBoxes watch;
    OpenCustomerTable();
    // The other files kept up to date count one entry too few as well:
    // each is rebuilt under its start-up message once VENDALUX.IND is open.
    EXPECT_EQ(watch.boxes, (std::vector<std::string>{"INDEXING CO DATE...", "INDEXING VENDALUX...",
                                                     "INDEXING PHONE...", "INDEXING DATE...", "INDEXING DATE...",
                                                     "INDEXING STATE...", "INDEXING CO DATE...",
                                                     "INDEXING CITY..."}));
  }
  EXPECT_EQ(order(), (std::vector<uint32_t>{2, 4, 1, 3}));
  EXPECT_EQ(CheckIndexFile("VENDALUX.IND", KeyCustomer), std::vector<std::string>{});
  EXPECT_EQ(CheckIndexFile("DATE.IND", KeyNextContact), std::vector<std::string>{});
}

// A full disk while a missing index is built at start-up: the box names
// the file and the reason, and once there is room R builds it and the
// program goes on.
TEST_F(IndexSet, AFullDiskAtStartUpIsToldAndTheBuildCanBeTriedAgain) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}});
  {  // the customers' identities are there before the disk fills
    KeepIdentitiesFor("VENDALUX");
    Record rec;
    USE("VENDALUX", rec);
    CloseDatabases();
  }
  startUnits();
  std::optional<vxtest::FileSizeLimit> full(std::in_place, 40);
  check([&] {
    EXPECT_TRUE(screenHas("The index PHONE.IND could not be built:"));
    EXPECT_TRUE(screenHas("(File too large)"));
    full.reset();
  });
  keys("r");
  OpenCustomerTable();
  EXPECT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
  expectFilesCheckClean();
  EXPECT_EQ(order(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(IndexSet, AnOperatingSystemErrorAtStartUpIsNotRebuiltAndEndsTheProgram) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}});
  fs::create_directory("VENDALUX.IND");
  startUnits();
  ProgressBoxes watch;
  check([&] { EXPECT_TRUE(screenHas("The index VENDALUX.IND could not be built:")); });
  keys("<Esc>");  // leave the program
  try {
    OpenCustomerTable();
    FAIL() << "the program went on without its index";
  } catch (const Fatal& f) {
    EXPECT_LE(f.code, 200) << f.message;
    EXPECT_NE(f.message.find("VENDALUX.IND"), std::string::npos) << f.message;
  }
  EXPECT_EQ(watch.boxes, StartUpMessages) << "no rebuild of VENDALUX.IND";
}

// Stored dates (YYYYMMDD) shown in the national format under test.
struct OrderCase {
  const char* what;
  int country;
  bool century;
  const char* field;
  std::vector<const char*> values;  // one record each, in record order
  // Takes no argument because it makes the key of the current record; the caller positions the
  // table first.
  std::string (*keyMaker)();
  std::vector<uint32_t> order;
};

TEST_F(IndexSet, KeysOrderTheCustomers) {
  // Two names that agree in their first 13 characters fall back on the record number:
  // ABCDEFGHIJKLMZ (1) stays before ABCDEFGHIJKLMA (2), while ABCDEFGHIJKLB differs within the 13
  // and comes first. With two-digit years, 2026 becomes 26 and sorts before 91, so the LAST.IND
  // order turns round when the century is switched off.
  const std::vector<OrderCase> cases = {
      {"same name by record number", 1, false, "CUSTOMER", {"SMITH", "ADAMS", "SMITH"}, KeyCustomer, {2, 1, 3}},
      {"13 characters count", 1, false, "CUSTOMER",
       {"ABCDEFGHIJKLMZ", "ABCDEFGHIJKLMA", "ABCDEFGHIJKLB"}, KeyCustomer, {3, 1, 2}},
      {"lower case sorts with upper case", 1, false, "CUSTOMER", {"smith", "SMITH", "Adams", "baker"},
       KeyCustomer, {3, 4, 1, 2}},
      {"NADATE.IND, month first", 1, false, "NEXTCONTAC", {"19911230", "19920105"}, KeyNextContactText, {2, 1}},
      {"DATE.IND, year first", 1, false, "NEXTCONTAC", {"19911230", "19920105"}, KeyNextContact, {1, 2}},
      {"DATE.IND, empty dates first", 1, false, "NEXTCONTAC", {"19911230", "        "}, KeyNextContact, {2, 1}},
      {"NADATE.IND under 49", 49, false, "NEXTCONTAC", {"19911230", "19920105"}, KeyNextContactText, {2, 1}},
      {"DATE.IND under 49", 49, false, "NEXTCONTAC", {"19911230", "19920105"}, KeyNextContact, {1, 2}},
      {"NADATE.IND under 81", 81, false, "NEXTCONTAC", {"19920105", "19911230"}, KeyNextContactText, {2, 1}},
      {"DATE.IND under 81", 81, false, "NEXTCONTAC", {"19920105", "19911230"}, KeyNextContact, {2, 1}},
      {"NADATE.IND, four-digit years", 1, true, "NEXTCONTAC", {"19911230", "19920105"}, KeyNextContactText, {2, 1}},
      {"LAST.IND, four-digit years", 1, true, "LASTCDATE", {"20260105", "19911230"}, KeyLastContact, {2, 1}},
      {"LAST.IND, two-digit years: one century only", 1, false, "LASTCDATE", {"20260105", "19911230"},
       KeyLastContact, {1, 2}},
      {"SALE.IND under 44", 44, false, "LASTSALE", {"19920105", "19911230", "19911229"}, KeyLastSale, {3, 2, 1}},
  };
  startUnits();
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetCountry(c.country);
    SetCentury(c.century);
    // A new table for each case makes the record numbers start at 1 again, as the expected orders
    // assume.
    CreateDbf("VENDALUX.DBF", CustomerFieldSpecs());
    USE("VENDALUX", CustomerRecord);
    for (const char* v : c.values) {
      ClearRecord();
      // setRaw stores the bytes as YYYYMMDD, so the input does not depend on the country and
      // century under test.
      CustomerRecord.setRaw(c.field, v);
      Append();
    }
    Index_On("T.IND", c.keyMaker);
    EXPECT_EQ(order(), c.order);
    // Date keys are made from the stored bytes at once; they are the keys
    // of the date as the table shows it.
    for (const CustomerIndexFile& f : CustomerIndexFiles()) {
      // Name cases match no date form and are skipped; for a date case the set tells which form
      // its key maker must produce.
      if (f.keyMaker != c.keyMaker || f.form == KeyText::Stored) continue;
      for (uint32_t r = 1; r <= RecCount(); ++r) {
        GO(r);
        const std::string shown = CustomerRecord.date(f.field);
        // For 19911230 under country 1 the table shows 12/30/91. KeyNextContactText keeps that
        // text, while KeyNextContact must equal the key of its year-first form, 91.12.30.
        EXPECT_EQ(c.keyMaker(), IndexKey(f.form == KeyText::YearFirst ? YearFirst(shown) : shown, r)) << shown;
      }
    }
    CloseDatabases();
  }
}

TEST_F(IndexSet, KeysAreThirteenCharactersAndTheRecordNumber) {
  // The text is put in upper case and cut to 13 characters, then the record number follows,
  // right-aligned in six: 19 characters in all.
  EXPECT_EQ(IndexKey("smith, john and sons", 42), "SMITH, JOHN A    42");
  EXPECT_EQ(IndexKey("LEE", MaxIndexedRecords), "LEE          999999");
  // Record 1000000 needs seven digits, which makes the key 20 characters long instead of cutting
  // the number.
  EXPECT_EQ(IndexKey("LEE", MaxIndexedRecords + 1).size(), KeyLength + 1) << "the engine refuses it";
  CreateDbf("VENDALUX.DBF", CustomerFieldSpecs());
  USE("VENDALUX", CustomerRecord);
  ClearRecord();
  CustomerRecord.setRaw("LASTCDATE", "19911225");
  Append();
  EXPECT_EQ(KeyState(), std::string(13, ' ') + "     1") << "an empty STATE";
  EXPECT_EQ(KeyLastContact(), "91.12.25          1");
  EXPECT_EQ(KeyLastContactText(), "12/25/91          1");
  // An empty date keeps its separators. Blanks sort before digits, so such records come first in
  // the index.
  EXPECT_EQ(KeyNextContact(), "  .  .            1");
}

TEST_F(IndexSet, OpenIndexRebuildsAFileThatFailsToOpen) {
  makeTable({{{"CITY", "DENVER"}}, {{"CITY", "BOULDER"}}, {{"CITY", "AURORA"}}});
  startUnits();
  OpenCustomerTable();
  vxtest::WriteFile("CITY.IND", "not an index");
  OpenIndex("CITY.IND", KeyCity, 'C');
  // The failed first open must not leave its error behind for the next caller that looks at
  // ErrorCode.
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(CurrentIndexCode(), 'C');
  EXPECT_EQ(order(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(CheckIndexFile("CITY.IND", KeyCity), std::vector<std::string>{});

  // A code outside the set names no file to rebuild: the table is left
  // in record order.
  vxtest::WriteFile("CITY.IND", "not an index");
  OpenIndex("CITY.IND", KeyCity, 'Z');
  EXPECT_EQ(CurrentOrder(), 0);
  // Unchanged contents prove that no rebuild was tried.
  EXPECT_EQ(vxtest::ReadFile("CITY.IND"), "not an index");
}

TEST_F(IndexSet, ReindexActiveKeepsTheCurrentRecord) {
  makeTable({{{"CUSTOMER", "MILLER"}}, {{"CUSTOMER", "ADAMS"}}, {{"CUSTOMER", "ZED"}}});
  startUnits();
  OpenCustomerTable();
  GO(1);
  ProgressBoxes watch;
  ReindexActive();
  EXPECT_EQ(watch.boxes, std::vector<std::string>{"Re-indexing active index..."});
  EXPECT_EQ(RecNo(), 1u);
  SKIP(1);
  EXPECT_EQ(RecNo(), 3u) << "the index follows the record";
  CloseIndexes();
  watch.boxes.clear();
  ReindexActive();
  EXPECT_TRUE(watch.boxes.empty()) << "no index, no re-index";
}

// The files follow an Add as it is made and stay in balance, so the
// re-index after it, and the one pending at the next Edit-Srch, have
// nothing to rebuild and read no record.
TEST_F(IndexSet, AnAddLeavesNothingToReindex) {
  makeTable({{{"CUSTOMER", "MILLER"}}, {{"CUSTOMER", "ZED"}}});
  std::optional<ProgressBoxes> watch;
  check([&] { watch.emplace(); });  // once the program has started the toolkit
  keys("A");
  keys("nash<Ctrl-End>");
  check([&] {
    EXPECT_EQ(watch->boxes, std::vector<std::string>{});
    EXPECT_EQ(at(18, 5, 4), "NASH") << "the new customer is current";
    EXPECT_EQ(at(2, 24, 19), "Record # :  3 of  3");
  });
  keys("E");
  check([&] {
    EXPECT_EQ(watch->boxes, std::vector<std::string>{});
    EXPECT_EQ(at(49, 3, 26), "  Edit current record     ");
  });
  keys("<Esc>");
  keys("<Down>");
  check([&] { EXPECT_EQ(at(18, 5, 3), "ZED") << "customer order: MILLER, NASH, ZED"; });
  keys("Q");
  EXPECT_EQ(run(), 0);
  watch.reset();
  Record rec;
  USE("VENDALUX", rec);
  expectFilesCheckClean();
}

}  // namespace
}  // namespace vx::customer
