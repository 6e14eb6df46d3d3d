// A table of 999,999 customers, the most index keys can number: the end of
// file after the last of them is a position, not a record, and moving to
// it, past it and walking through it works as on any other table.
#include <sys/stat.h>
#include <unistd.h>

#include "customer/customer_table.h"
#include "customer/index_set.h"
#include "tests/customer/main_screen_fixture.h"

namespace vx::customer {
namespace {

class FullTable : public MainScreen {
 protected:
  // 999,999 customers: zero bytes of a sparse file, all of one key (which
  // sorts first) but for the first, AAA FIRST, and the last, ZZZ LAST.
  void makeFullTable() {
    CreateDbf("VENDALUX.DBF", CustomerFieldSpecs());
    {
      std::string dbf = vxtest::ReadFile("VENDALUX.DBF");
      for (int i = 0; i < 4; ++i) dbf[size_t(4 + i)] = char((MaxIndexedRecords >> (8 * i)) & 0xFF);
      dbf.pop_back();
      vxtest::WriteFile("VENDALUX.DBF", dbf);
      ASSERT_EQ(::truncate("VENDALUX.DBF", off_t(dbf.size()) + off_t(MaxIndexedRecords) * off_t(CustomerRecordSize)),
                0);
    }
    Record rec;
    Select(1);
    USE("VENDALUX", rec);
    ASSERT_EQ(RecCount(), MaxIndexedRecords);
    for (auto [recNo, name] : {std::pair<uint32_t, const char*>{1, "AAA FIRST"}, {MaxIndexedRecords, "ZZZ LAST"}}) {
      GO(recNo);
      ClearRecord();
      rec.setText("CUSTOMER", name);
      Replace();
    }
    CloseDatabases();
  }
};

TEST_F(FullTable, MovesPastTheLastOfNineHundredNinetyNineThousandNineHundredNinetyNine) {
  makeFullTable();
  keys("B");  // BottomFile
  check([&] {
    EXPECT_EQ(at(18, 5, 8), "ZZZ LAST");
    EXPECT_EQ(RecNo(), MaxIndexedRecords);
  });
  keys("N");  // Next-Rec: the bell, and the last customer stays
  check([&] {
    EXPECT_EQ(bells(), 1u);
    EXPECT_EQ(at(18, 5, 8), "ZZZ LAST");
  });
  keys("P");
  check([&] { EXPECT_EQ(at(18, 5, 9), "AAA FIRST"); });
  keys("T");  // TopFile: the blank customers, in record order
  check([&] { EXPECT_EQ(RecNo(), 2u); });
  // F2 scans the whole table for the day's appointments, to its end.
  keys("<F2><Enter>");
  check([&] { EXPECT_TRUE(screenHas("No appointments found for date(s)!")); });
  keys("x");
  keys("Q");
  EXPECT_EQ(run(), 0);

  // The walk of the report and export tools in the order of VENDALUX.IND,
  // through the end of file.
  USE("VENDALUX", CustomerRecord);
  Set_Index_To("VENDALUX.IND", KeyCustomer, 1);
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  uint32_t walked = 0, last = 0;
  for (GoTop(); !dEOF(); SKIP(1)) ++walked, last = RecNo();
  EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
  EXPECT_EQ(walked, MaxIndexedRecords);
  EXPECT_EQ(last, MaxIndexedRecords);
}

}  // namespace
}  // namespace vx::customer
