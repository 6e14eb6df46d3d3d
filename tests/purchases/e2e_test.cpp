// The purchases side of the real program in a terminal: a customer, two
// items, a taxed purchase with an automatic invoice number, its invoice
// printed to a file printer; then the tables are read back by an
// independent dBase reader (python3-dbfread).
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/tmux_session.h"
#include "tests/support/dbfread.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::e2e {
namespace {

using vxtest::HaveDbfread;
using vxtest::Python;
using vxtest::RunCommand;

const char* const DumpTables = R"( -c '
import dbfread
for name in ("ITEM.DBF", "PURCH.DBF"):
    t = dbfread.DBF(name, char_decode_errors="strict")
    print(name, len(t.fields), t.header.recordlen)
    for r in t:
        print("|".join(str(v) for v in r.values()))
')";

// The invoice as the printer gets it: the heading, then the Invoice form
// over the customer's lines (a group per invoice with its subtotal, the
// total), ending with a form feed. The tax of 6.25% on 37.50 is 2.34375,
// stored with two decimals.
std::string ExpectedInvoice() {
  const std::string stars(29, '*');
  std::string s;
  s += "************************** I N V O I C E   F O R ***************************\r\n";
  s += stars + "ACME CORP           " + stars + "\r\n";
  s += " \r\n";
  s += "ACME CORP           \r\n";
  s += "1 MAIN ST           \r\n";
  s += "DENVER               CO\r\n";
  s += "  Qty   Part         Description       Price     Amount     Tax      Total     \r\n";
  s += "        number                         each                                    \r\n";
  s += "  ----- ------------ ----------------- --------- ---------- -------- ----------\r\n";
  s += "\r\n";
  s += "\r\n";
  s += "** Invoice: INV #000001         \r\n";
  s += "      3 W-100        WIDGET                12.50      37.50     2.34      39.84\r\n";
  s += "** Subtotal **\r\n";
  s += "                                                      37.50     2.34      39.84\r\n";
  s += "\r\n";
  s += "*** Total ***\r\n";
  s += "                                                      37.50     2.34      39.84\r\n";
  s += "\f";
  return s;
}

TEST(PurchasesEndToEnd, TwoItemsATaxedPurchaseAndItsPrintedInvoice) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";

  vxtest::ScratchDir dir("vx_purchases_e2e", vxtest::ScratchDir::Enter::No);
  vxtest::WriteFile(dir.path() / "Invoice.rpt", vxtest::ReadFile(std::string(VX_BINARY_DIR) + "/forms/Invoice.rpt"));
  const std::string printer = dir.str() + "/printer.txt";
  TmuxOptions options;
  options.workDir = dir.str();
  options.env = {"VENDALUX_LPT1=" + printer};
  TmuxSession s(TmuxSession::Program(), options);

  // The first customer, in the add form a new directory opens on.
  ASSERT_TRUE(s.addFirstCustomer("acme corp", "1 main st", "denver", "co")) << s.screenText();

  // Options, Purchases Info.
  s.sendText("O");
  ASSERT_TRUE(s.waitForAt(60, 10, " Purchases Info")) << s.screenText();
  s.sendText("P");
  ASSERT_TRUE(s.waitForAt(45, 8, "For all clients...")) << s.screenText();

  // Add Items: two of them.
  s.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(s.waitForAt(5, 20, "PART NUMBER : ")) << s.screenText();
  s.sendText("w-100");
  s.sendKeys({"Enter"});
  s.sendText("widget");
  s.sendKeys({"Enter"});
  s.sendText("12.50");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Add another  ? ")) << s.screenText();
  s.sendText("y");
  ASSERT_TRUE(s.waitForAt(19, 20, std::string(20, ' '))) << s.screenText();
  s.sendText("g-200");
  s.sendKeys({"Enter"});
  s.sendText("gadget");
  s.sendKeys({"Enter"});
  s.sendText("4");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Add another  ? ")) << s.screenText();
  s.sendText("n");
  ASSERT_TRUE(s.waitForAt(45, 8, "For all clients...")) << s.screenText();

  // Enter Purchases: three widgets, sold on 12/25/91, taxed at 6.25%.
  for (int i = 0; i < 8; ++i) s.sendKeys({"Down"});
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Select item:")) << s.screenText();
  s.sendKeys({"Down", "Enter"});  // G-200 sorts first
  ASSERT_TRUE(s.waitForAt(5, 16, "PRICE EACH: ")) << s.screenText();
  EXPECT_EQ(s.text(17, 14, 5), "W-100");
  s.sendKeys({"Enter"});
  s.sendText("3");
  s.sendKeys({"Enter", "Enter"});
  s.sendText("122591");
  s.sendKeys({"Enter", "Enter"});
  s.sendText("rush");
  s.sendKeys({"C-End"});
  ASSERT_TRUE(s.waitForAt(1, 25, "  Press enter key to continue.  ")) << s.screenText();
  EXPECT_EQ(s.text(17, 18, 9), "    37.50");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Assign to invoice number? ")) << s.screenText();
  s.sendText("y");
  ASSERT_TRUE(s.waitFor("Enter invoice number or  0  for auto-assign: ")) << s.screenText();
  s.sendText("0");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForAt(35, 8, "000001")) << s.screenText();
  s.sendText("y");
  ASSERT_TRUE(s.waitFor("Taxable ?  <Y or N>")) << s.screenText();
  s.sendText("y");
  ASSERT_TRUE(s.waitFor("Enter tax rate: (%) ")) << s.screenText();
  s.sendText("6.25");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Add another  ? ")) << s.screenText();
  s.sendText("n");
  ASSERT_TRUE(s.waitForAt(45, 8, "For all clients...")) << s.screenText();

  // Print an invoice: all of the customer's.
  s.sendKeys({"End", "Enter"});
  ASSERT_TRUE(s.waitFor("All Inv #s for this customer")) << s.screenText();
  s.sendKeys({"Enter"});
  // A key typed while the report runs would pause it: wait for the page
  // to leave the printer (the form ejects it at the end).
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) {
    const std::string printed = vxtest::ReadFile(printer);
    return !printed.empty() && printed.back() == '\f';
  })) << s.screenText();
  ASSERT_TRUE(s.waitForAt(45, 8, "For all clients...")) << s.screenText();
  s.sendKeys({"Escape"});  // back in the Options menu
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) { return s.text(45, 8, 18) != "For all clients..."; }))
      << s.screenText();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) { return s.text(60, 10, 15) != " Purchases Info"; }))
      << s.screenText();
  s.sendText("Q");
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);

  EXPECT_EQ(vxtest::ReadFile(printer), ExpectedInvoice());
  EXPECT_EQ(vxtest::ReadFile(dir.path() / "LASTINV.DAT"), "000001\r\n");
  EXPECT_EQ(RunCommand("cd '" + dir.str() + "' && " + Python() + DumpTables + " 2>&1"),
            "ITEM.DBF 7 96\n"
            "W-100|WIDGET|12.5|0|||0\n"
            "G-200|GADGET|4.0|0|||0\n"
            "PURCH.DBF 14 186\n"
            "ACME CORP|W-100|WIDGET|3|37.5|1991-12-25|RUSH|None|None|12.5|INV #000001|2.34|0.0|39.84\n");
}

}  // namespace
}  // namespace vx::e2e
