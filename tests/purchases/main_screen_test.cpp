// The purchases side reached from the main screen: Options item 8 and
// Edit-Srch W, with the customer table where it was afterwards.
#include "platform/printer/printer.h"
#include "purchases/tables.h"
#include "tests/customer/main_screen_fixture.h"
#include "tests/support/log_printer.h"

namespace vx::customer {
namespace {

// The main screen fixture with printer 1 logged, so that a test can read what the purchases side
// printed while the whole program runs.
class PurchasesFromTheMainScreen : public MainScreen {
 protected:
  void SetUp() override {
    MainScreen::SetUp();
    SetPrinterDevice(0, std::make_unique<vxtest::LogPrinter>(printed_));
  }
  void TearDown() override {
    // The log printer is released while printed_, which it writes to, still exists.
    SetPrinterDevice(0, nullptr);
    MainScreen::TearDown();
  }

  vxtest::PrinterLog printed_;
};

TEST_F(PurchasesFromTheMainScreen, OptionsPurchasesInfoOpensTheMenuForTheCurrentCustomerAndLeavesItInPlace) {
  makeTable({{{"CUSTOMER", "ZULU TRADING"}}, {{"CUSTOMER", "ACME CORP"}}, {{"CUSTOMER", "BOLT INC"}}});
  keys("<Down>");  // customer-name order: BOLT INC after ACME CORP
  uint32_t before = 0;
  // The looks run inside run() at the end of the test, so before is filled there, ahead of the
  // later look that compares it.
  check([&] {
    EXPECT_EQ(at(18, 5, 8), "BOLT INC");
    before = RecNo();
  });
  keys("O");
  keys("P");
  check([&] { EXPECT_EQ(at(45, 8, 18), "For all clients..."); });
  // The menu has 13 items: from the last, four up is item 9.
  keys("<End><Up><Up><Up><Up><Enter>");  // Enter Purchases
  check([&] { EXPECT_TRUE(screenHas("Sorry. You must create item list first.")); });
  keys("<Enter>");
  keys("<Esc>");
  keys("<Esc>");
  check([&] {
    EXPECT_EQ(CurrentArea(), 1);
    EXPECT_EQ(RecNo(), before);
    EXPECT_EQ(at(18, 5, 8), "BOLT INC");
    // The filter text is the name filled to the width of CUSTOMER, 8 characters and 12 blanks.
    EXPECT_EQ(purchases::Purchases().customerFilterText, "BOLT INC" + std::string(12, ' '));
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

TEST_F(PurchasesFromTheMainScreen, EditSearchWaresPrintsTheItemList) {
  makeTable({{{"CUSTOMER", "ACME CORP"}}});
  vxtest::WriteFile("Item.rpt", vxtest::ReadFile(std::string(VX_BINARY_DIR) + "/forms/Item.rpt"));
  {
    // ITEM.DBF is written through area 1 and closed before the program starts, while the record
    // bound to it still exists.
    Record item;
    CreateDbf("ITEM.DBF", {{"PARTNUMB", 'C', 20}, {"ITEM", 'C', 30}, {"PRICE", 'N', 9, 2}, {"STOCK", 'N', 8},
                           {"LASTLOOK", 'C', 10}, {"ITEMCODE", 'C', 10}, {"REORDER", 'N', 8}});
    Select(1);
    USE("ITEM", item);
    ClearRecord();
    item.setText("PARTNUMB", "W-100");
    item.setText("ITEM", "WIDGET");
    item.setNumber("PRICE", 12.5);
    Append();
    CloseDatabases();
  }
  keys("E");
  keys("W");
  // No key is typed between W and this look, so the list has to print without asking anything.
  check([&] {
    EXPECT_NE(printed_.bytes.find("WIDGET"), std::string::npos) << printed_.bytes;
    EXPECT_EQ(CurrentArea(), 1);
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

}  // namespace
}  // namespace vx::customer
