// The purchase and item tables: creation on first use, the index keys,
// the order of Purchase.ind against the customer filter, and rebuilding
// an index that is missing or damaged.
#include "fixture.h"
#include "platform/core/files.h"

namespace vx::purchases::test {
namespace {

// Checks the text of the index keys, then opens the purchase and item tables through PurchaseFiles
// and looks at what that leaves on disk and in the selected area. Where a test needs records or a
// damaged index, it lays them out before it constructs PurchaseFiles, whose opening creates or
// rebuilds what is wanting. Area, order and filter are shared state, so visits to the item area
// stay inside an AreaScope.
struct KeyCase {
  std::string name;
  uint32_t recNo;
  bool german;
  std::string key;
};

TEST(PurchaseKeys, NameCutPaddedAndUpperCasedThenTheRecordNumber) {
  const KeyCase cases[] = {
      {"acme corp", 7, false, "ACME CORP         7"},
      {"ABCDEFGHIJKLMNOPQRST", 123456, false, "ABCDEFGHIJKLM123456"},
      {"", 1, false, std::string(13, ' ') + "     1"},
      {"m\x81ller", 2, false, "M\x9ALLER" + std::string(7, ' ') + "     2"},
      // A sharp s becomes two letters and the key still has 19 characters.
      {"stra\xE1" "enbau gmbh", 3, true, "STRASSENBAU G     3"},
      {"stra\xE1" "e", 3, false, "STRA\xE1" "E" + std::string(7, ' ') + "     3"},
  };
  for (const KeyCase& c : cases) {
    // The country decides the sharp s: under 49 it becomes SS, under 1 the byte \xE1 stays. The
    // setting is global, hence the reset after the loop.
    SetCountry(c.german ? 49 : 1);
    EXPECT_EQ(KeyFor(c.name, c.recNo), c.key) << c.name;
    EXPECT_EQ(KeyFor(c.name, c.recNo).size(), 19u);
  }
  SetCountry(1);
}

class Tables : public PurchasesTest {};

TEST_F(Tables, FirstUseCreatesBothTablesAndBuildsTheirIndexes) {
  {
    PurchaseFiles files;
    EXPECT_EQ(CurrentArea(), PurchaseArea);
    EXPECT_EQ(RecCount(), 0u);
    EXPECT_EQ(CurrentOrder(), 1);
    AreaScope in(ItemArea);
    EXPECT_EQ(CurrentOrder(), 1);
  }
  expectCustomerUnmoved();
  for (const char* f : {"PURCH.DBF", "ITEM.DBF", "Purchase.ind", "ITEM.IND"}) EXPECT_TRUE(FileExists(f)) << f;
  const std::string purch = vxtest::ReadFile("PURCH.DBF"), item = vxtest::ReadFile("ITEM.DBF");
  ASSERT_GE(purch.size(), 12u);
  ASSERT_GE(item.size(), 12u);
  // Bytes 10 and 11 of a DBF header hold the record length, low byte first: one deletion flag and
  // 185 bytes of fields give 186.
  EXPECT_EQ(uint8_t(purch[10]) | uint8_t(purch[11]) << 8, 186);
  EXPECT_EQ(uint8_t(item[10]) | uint8_t(item[11]) << 8, 96);
}

TEST_F(Tables, NamesAlikeInThirteenCharactersInterleaveInTheIndexButTheFilterSeparatesThem) {
  purchases({{"ACME WIDGETS COMPANY", "P1", 1, ""},
             {"Acme Widgets Company", "P2", 2, ""},
             {"ACME WIDGETS COMPANY", "P3", 3, ""},
             {"Acme Widgets Company", "P4", 4, ""},
             {"AARDVARK", "P5", 5, ""}});
  PurchaseFiles files;
  std::vector<uint32_t> order;
  for (GoTop(); !dEOF(); SKIP(1)) order.push_back(RecNo());
  // Cut at 13 characters and upper-cased, both spellings give "ACME WIDGETS ", so the record
  // number alone orders records 1 to 4.
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 1, 2, 3, 4}));
  EXPECT_TRUE(CheckIndex(1).empty());

  SetCustomerFilterText("Acme Widgets Company");
  FilterScope filter(SameCustomer);
  std::vector<std::string> parts;
  for (GoTop(); !dEOF(); SKIP(1)) parts.push_back(Purchases().purchaseRecord.text("PARTNUMB").substr(0, 2));
  EXPECT_EQ(parts, (std::vector<std::string>{"P2", "P4"}));
}

TEST_F(Tables, AMissingOrDamagedIndexIsRebuiltWhenTheSideOpens) {
  items({{"B-2", "BOLT", 1}, {"A-1", "ANCHOR", 2}});
  purchases({{"ACME CORP", "A-1", 2, ""}, {"BOLT INC", "B-2", 1, ""}});
  fs::remove("ITEM.IND");
  vxtest::WriteFile(ResolveFileName("Purchase.ind"), "not an index at all");
  ASSERT_EQ(vxtest::ReadFile(ResolveFileName("Purchase.ind")), "not an index at all");
  {
    // Must exist before PurchaseFiles, whose opening shows the messages it collects.
    ProgressBoxes progress;
    PurchaseFiles files;
    EXPECT_EQ(progress.messages(), (std::vector<std::string>{"INDEXING ITEMS...", "INDEXING Purchases..."}));
    EXPECT_EQ(RecCount(), 2u);
    EXPECT_TRUE(CheckIndex(1).empty());
    AreaScope in(ItemArea);
    // B-2 is record 1 and A-1 record 2, so arriving at A-1 shows that GoTop follows the rebuilt
    // index.
    GoTop();
    EXPECT_EQ(Purchases().itemRecord.text("PARTNUMB").substr(0, 3), "A-1");
    EXPECT_TRUE(CheckIndex(1).empty());
  }
  expectCustomerUnmoved();
}

TEST_F(Tables, AnUntouchedDateOutsideTheCenturyWindowSurvivesAStore) {
  purchases({{"ACME CORP", "A-1", 2, ""}});
  PurchaseFiles files;
  GoTop();
  Purchases().purchaseRecord.setRaw("SALEDATE", "19200105");
  Replace();
  PurchaseLine line = LineOf(Purchases().purchaseRecord);
  // Only the comment changes. A date written back from a two-digit year could turn 1920 into 2020.
  line.comments = "PAID";
  Store(line, Purchases().purchaseRecord);
  EXPECT_EQ(Purchases().purchaseRecord.dateStored("SALEDATE"), "19200105");
}

}  // namespace
}  // namespace vx::purchases::test
