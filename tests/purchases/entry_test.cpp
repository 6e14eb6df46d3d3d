// Entering and editing purchase lines through the purchases menu.
#include "fixture.h"
#include "platform/core/files.h"
#include "platform/entry/entry.h"
#include "purchases/menu.h"
#include "purchases/purchase_entry.h"

namespace vx::purchases::test {
namespace {

// The last argument is the typed amount, and 0 there means none, so quantity times price is used.
// A typed 30 stands until the price changes: 3 at 11.00 gives 33.00, with or without it.
TEST(Amounts, TypedCalculatedAndRepriced) {
  EXPECT_DOUBLE_EQ(LineAmount(3, 12.50, 12.50, 12.50, 0), 37.50);
  EXPECT_DOUBLE_EQ(LineAmount(3, 12.50, 12.50, 12.50, 30), 30.00);
  EXPECT_DOUBLE_EQ(LineAmount(3, 12.50, 12.50, 11.00, 30), 33.00) << "a changed price wins over the typed amount";
  EXPECT_DOUBLE_EQ(LineAmount(3, 12.50, 12.50, 11.00, 0), 33.00);
  EXPECT_DOUBLE_EQ(TaxAmount(6.25, 100.00), 6.25);
}

// The half cents: worked out in binary floating point, 0.625 is stored as
// 0.62 and 0.735 as 0.73; exactly, they round away from zero.
TEST(Amounts, TaxRoundsHalfCentsAwayFromZeroAndTotalsAddTheRoundedParts) {
  // Expected values are text nine characters wide, so a row checks the cents and the fit together:
  // 134413.57 just fills the width, and a longer total turns into asterisks.
  struct Case {
    double rate, amount;
    const char* tax;
    const char* total;  // OTHERAMT 0 + tax + amount
  } cases[] = {
      {5, 12.50, "     0.63", "    13.13"},
      {6, 12.25, "     0.74", "    12.99"},
      {5, 0.30, "     0.02", "     0.32"},
      {1, 0.50, "     0.01", "     0.51"},
      {1, 0.49, "     0.00", "     0.49"},
      {5, -12.50, "    -0.63", "   -13.13"},
      {1, -0.50, "    -0.01", "    -0.51"},
      {8.875, 123456.78, " 10956.79", "134413.57"},    // 10956.789225
      {7.25, 999999.99, " 72500.00", "*********"},     // 72499.999275: the total does not fit
      {0.0001, 5000.00, "     0.01", "  5000.01"},     // 0.005
      {99.9999, 0.01, "     0.01", "     0.02"},
      {0, 12.50, "     0.00", "    12.50"},
  };
  for (const Case& c : cases) {
    // The tax goes into the total already rounded: 5% of 12.50 is 0.625, kept as 0.63, and the
    // total is 13.13.
    const double tax = TaxAmount(c.rate, c.amount);
    EXPECT_EQ(FormatNumber(tax, 9, 2), c.tax) << c.rate << "% of " << c.amount;
    EXPECT_EQ(FormatNumber(TotalAmount(0, tax, c.amount), 9, 2), c.total) << c.rate << "% of " << c.amount;
  }
  EXPECT_EQ(FormatNumber(TotalAmount(1.01, 0.63, 12.50), 9, 2), "    14.14");
  // Amounts come from the prices as shown, exactly, at any size.
  EXPECT_EQ(FormatNumber(LineAmount(999, 1000.01, 1000.01, 1000.01, 0), 12, 2), "   999009.99");
  EXPECT_EQ(FormatNumber(LineAmount(7, 0.10, 0.10, 0.10, 0), 9, 2), "     0.70");
  // A negative quantity gives a negative amount, with the sign inside the nine characters.
  EXPECT_EQ(FormatNumber(LineAmount(-3, 12.25, 12.25, 12.25, 0), 9, 2), "   -36.75");
}

// Positions as menuItem() takes them; they have to follow the order of the menu's entries.
constexpr int EnterPurchasesItem = 9, EditPurchasesItem = 6;

// Tests queue keys and checks first, and nothing is played until runMenu(). A check sees the
// screen as the keys queued before it left it.
class Entry : public PurchasesTest {
 protected:
  // The tests rely on the list order G-200, W-100, X-999: Down and Enter choose the widget, End
  // and Enter the item priced to overflow.
  void SetUp() override {
    PurchasesTest::SetUp();
    // ITEM.IND order: G-200 first.
    items({{"W-100", "WIDGET", 12.50}, {"G-200", "GADGET", 4}, {"X-999", "EXPENSIVE", 999999.99}});
  }
  // The queued keys must end by leaving the menu, since the checks below run only once
  // PurchasesMenu() returns.
  void runMenu() {
    PurchasesMenu(padded(Customers[1], 20), padded("1 MAIN ST", 20), padded("DENVER", 20), "CO");
    expectAllStepsRun();
    expectCustomerUnmoved();
  }
  // One line of Enter Purchases for the widget, from the menu and back to
  // it: form keys, the summary's Enter, no invoice number, continue.
  void enterWidgetLine(const std::string& formKeys, const std::string& taxKeys) {
    // Queues one whole visit, closing with Esc, so each call needs a runMenu() of its own.
    keys(menuItem(EnterPurchasesItem));
    keys("<Down><Enter>");  // W-100
    keys(formKeys);
    keys("<Enter>");        // Press enter key to continue.
    keys("n" "y");          // no invoice number; continue the transaction
    // Answers the tax question: "n", or "y" followed by the rate and Enter.
    keys(taxKeys);
    keys("n");              // Add another
    keys("<Esc>");          // leaves the menu
  }
};

// The form starts on the price, then quantity, then amount: "<Enter>3<Enter>30<Ctrl-End>" keeps
// the price, enters 3 and types 30. Ctrl-End finishes the form from whichever field it is in.
struct AmountCase {
  const char* name;
  std::string formKeys, taxKeys;
  double amount, price, tax, total;
};

// Each case is a separate visit to the menu, and the lines are read back together at the end,
// matched to the cases by position.
TEST_F(Entry, AmountsAndTaxAsTheLineIsStored) {
  const AmountCase cases[] = {
      {"3 x 12.50", "<Enter>3<Ctrl-End>", "n", 37.50, 12.50, 0, 37.50},
      {"typed 30", "<Enter>3<Enter>30<Ctrl-End>", "n", 30.00, 12.50, 0, 30.00},
      {"typed 30 and the price changed to 11.00", "11<Enter>3<Enter>30<Ctrl-End>", "n", 33.00, 11.00, 0, 33.00},
      {"taxable at 6.25", "<Enter>1<Enter>100<Ctrl-End>", "y6.25<Enter>", 100.00, 12.50, 6.25, 106.25},
      {"5% of 12.50: the half cent rounds up", "<Enter>1<Ctrl-End>", "y5<Enter>", 12.50, 12.50, 0.63, 13.13},
      {"6% of 12.25 typed", "<Enter>1<Enter>12.25<Ctrl-End>", "y6<Enter>", 12.25, 12.50, 0.74, 12.99},
  };
  for (const AmountCase& c : cases) {
    enterWidgetLine(c.formKeys, c.taxKeys);
    runMenu();
  }
  const std::vector<PurchaseLine> lines = storedLines();
  // Stops here on a wrong count, because the loop uses the same index for both lists.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const PurchaseLine& l = lines[i];
    EXPECT_EQ(l.customer, padded("ACME CORP", 20));
    EXPECT_EQ(l.partnumb, padded("W-100", 20));
    EXPECT_EQ(l.item, padded("WIDGET", 30));
    EXPECT_DOUBLE_EQ(l.amount, cases[i].amount);
    EXPECT_DOUBLE_EQ(l.itempric, cases[i].price);
    EXPECT_DOUBLE_EQ(l.taxamount, cases[i].tax);
    EXPECT_DOUBLE_EQ(l.otheramt, 0);
    EXPECT_DOUBLE_EQ(l.totamount, cases[i].total);
    EXPECT_EQ(l.invoice, std::string(20, ' '));
  }
}

TEST_F(Entry, TheSummarySaysWhetherTheAmountWasCalculatedAndAnUnconfirmedLineIsDropped) {
  keys(menuItem(EnterPurchasesItem));
  keys("<Down><Enter>");
  // With nothing typed and a quantity of 0 the amount stays 0, the one case here where the summary
  // reads "Calculated value".
  keys("<Enter>0<Ctrl-End>");  // quantity 0, amount left at 0
  check([&] {
    EXPECT_EQ(at(27, 18, 23), "   Calculated value    ");
    EXPECT_EQ(at(17, 18, 9), "     0.00");
    EXPECT_EQ(at(1, 25, 32), "  Press enter key to continue.  ");
  });
  keys("x<F2>");  // other keys change nothing
  keys("<Esc>");  // Esc goes on as Enter does: the line still differs from a blank one
  keys("n" "n");  // no invoice number, do not continue
  check([&] { EXPECT_TRUE(screenHas("Add another  ? ")); });
  keys("y");
  keys("<Enter>");  // the list starts on the item chosen last
  // 2 at 12.50 is calculated as 25.00, yet the summary asks whether it is correct, as for a typed
  // amount.
  keys("<Enter>2<Ctrl-End>");
  check([&] {
    EXPECT_EQ(at(27, 18, 23), " - Is this correct?    ") << "also when the amount was calculated";
    EXPECT_EQ(at(17, 18, 9), "    25.00");
  });
  keys("<Enter>");
  keys("n" "n");
  keys("n");
  keys("<Esc>");
  con_->clearBeeps();
  runMenu();
  EXPECT_TRUE(storedLines().empty());
  size_t bells = 0;
  // A beep with frequency 0 is the bell; other tones are not counted.
  for (const Beep& b : con_->beeps()) bells += b.freq == 0;
  EXPECT_EQ(bells, 2u) << "each dropped line rings the bell";
}

TEST_F(Entry, EscInTheFormEndsWithoutTheQuestionAndWithoutTheIndexStep) {
  struct Case {
    const char* name;
    std::string afterSummary;
    bool indexRebuilt;
  } cases[] = {
      {"Esc in the form", "<Esc>", false},
      {"the last line after Add another", "<Ctrl-End>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The purchase index goes missing while the menu runs: only the index
    // step before leaving Enter Purchases makes it again.
    check([&] { ASSERT_TRUE(RemoveFile("Purchase.ind")); });
    keys(menuItem(EnterPurchasesItem));
    keys("<Down><Enter>");
    // Despite its name, afterSummary holds the key that closes the form, pressed right after the
    // quantity.
    keys("<Enter>1" + c.afterSummary);
    keys("<Enter>");
    // Only the Ctrl-End way asks about the invoice number, continuing and another line. After Esc
    // the single Enter above leads back to the menu.
    if (c.indexRebuilt) keys("n" "n" "n");
    keys("<Esc>");
    runMenu();
    EXPECT_EQ(FileExists("Purchase.ind"), c.indexRebuilt);
  }
  EXPECT_TRUE(storedLines().empty());
}

TEST_F(Entry, EscInTheItemListOrNoItemsEndsEnteringAtOnce) {
  keys(menuItem(EnterPurchasesItem));
  keys("<Esc>");  // the item list
  keys("<Esc>");
  runMenu();

  {
    // The block closes the files before the menu runs again. DeleteRec() only marks the items;
    // Pack() then removes them, leaving the list empty.
    PurchaseFiles files;
    AreaScope in(ItemArea);
    for (GoTop(); !dEOF(); SKIP(1)) DeleteRec();
    Pack();
  }
  keys(menuItem(EnterPurchasesItem));
  check([&] { EXPECT_TRUE(screenHas("Sorry. You must create item list first.  Press \"Enter\".")); });
  keys("<Enter>");
  keys("<Esc>");
  runMenu();
  EXPECT_TRUE(storedLines().empty());
}

// 999 at 999999.99 is far too wide by itself. In the second case 999999.00 fits, but 10% tax
// brings the total to 1099998.90, one character more.
TEST_F(Entry, AnAmountTooLargeForItsFieldIsRefusedNotStoredAsAsterisks) {
  struct Case {
    const char* name;
    std::string form, beforeRefusal;
  } cases[] = {
      {"the amount", "<Enter>999<Ctrl-End>", ""},
      {"the total with tax", "<Enter>1<Enter>999999<Ctrl-End>", "n" "y" "y" "10<Enter>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys(menuItem(EnterPurchasesItem));
    keys("<End><Enter>");  // X-999 at 999999.99
    keys(c.form);
    keys("<Enter>");
    // The total is known only after the tax rate, so the second refusal comes after the invoice
    // and tax questions, the first straight after the summary.
    if (!c.beforeRefusal.empty()) keys(c.beforeRefusal);
    check([&] { EXPECT_TRUE(screenHas("An amount is too large for its field")); });
    keys("x");
    keys("n");
    keys("<Esc>");
    runMenu();
  }
  EXPECT_TRUE(storedLines().empty());
}

TEST_F(Entry, AnEditRowWithAFourDigitYearIsAsWideAsTheList) {
  purchases({{"ACME CORP", "A-1", 1234.50, ""}});
  SetCentury(true);
  {
    PurchaseFiles files;
    AreaScope in(PurchaseArea);
    GO(1);
    PurchaseLine line = LineOf(Purchases().purchaseRecord);
    line.saledate = "12/31/1999";
    Store(line, Purchases().purchaseRecord);
    // EditRow() depends on this filter: a line of another customer shows the "filtered (masked)"
    // text instead of its columns.
    SetCustomerFilterText("ACME CORP");
    const std::string row = EditRow();
    EXPECT_EQ(row.size(), 76u) << row;
    // The first 54 characters are the same as with a short year. The two extra digits are taken
    // from the blanks before the amount, so the row stays at 76.
    EXPECT_EQ(row.substr(54), "  12/31/1999   1234.50");
  }
  // The setting outlasts the block above, so it is put back. The checks there are EXPECTs, which
  // let a failing test still get here.
  SetCentury(false);
}

TEST_F(Entry, EditViewListsEveryLineTotalsTheCustomersAndKeepsStoredAmounts) {
  purchases({{"ACME CORP", "A-1", 10, ""}, {"ZULU TRADING", "Z-9", 99, ""}, {"ACME CORP", "B-2", 20.5, ""}});
  {
    PurchaseFiles files;
    // No AreaScope here: GO(3) counts on PurchaseFiles leaving the purchase table selected.
    GO(3);
    DeleteRec();
  }
  keys(menuItem(EditPurchasesItem));
  check([&] {
    // 10.00 and 20.50 are ACME CORP's; the 99.00 of ZULU TRADING stays out.
    EXPECT_EQ(at(62, 23, 15), "Total $   30.50") << "a line marked deleted counts too";
    // Purchase.ind order: ACME CORP's lines, then ZULU TRADING's.
    const std::string first = " " + padded("A-1", 20) + " " + padded("WIDGET", 25) + " " + "     1" + "  " +
                              "  /  /  " + "   " + "    10.00";
    ASSERT_EQ(first.size(), 76u);
    EXPECT_EQ(at(3, 10, 76), first) << "the whole row, the amount with its cents";
    EXPECT_EQ(at(3, 9, 76), "-PART-NUMBER----------ITEM-DESCRIPTION-----------COUNT----DATE--------AMT---");
    EXPECT_EQ(at(3, 11, 76).substr(67), "    20.50");
    // Row 11 is B-2, the record deleted above; the mark takes the first column, which is blank on
    // the row before.
    EXPECT_EQ(at(3, 11, 1), "\xFB");
    EXPECT_EQ(at(3, 12, 56), "This sale is currently filtered (masked)... ZULU TRADING");
  });
  keys("<Enter>");  // the first line
  // Quantity 5 would make 62.50 at the widget's price, but the stored 10.00 and the total stay.
  keys("<Enter>5<Ctrl-End>");
  check([&] { EXPECT_EQ(at(62, 23, 15), "Total $   30.50"); });
  keys("<Down><Down><Enter>");  // another customer's line opens as well
  keys("<Enter><Enter><Enter>" "010292<Ctrl-End>");
  keys("<Esc>");
  keys("<Esc>");
  runMenu();
  // These come in record order, not list order: ZULU TRADING's line was third on the screen and is
  // lines[1] here.
  const std::vector<PurchaseLine> lines = storedLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].quantity, 5);
  EXPECT_DOUBLE_EQ(lines[0].amount, 10) << "nothing is recalculated in edit mode";
  EXPECT_DOUBLE_EQ(lines[0].totamount, 10);
  EXPECT_EQ(lines[1].customer, padded("ZULU TRADING", 20));
  EXPECT_EQ(lines[1].saledate, "01/02/92");
  EXPECT_TRUE(lines[2].deleted);
}

}  // namespace
}  // namespace vx::purchases::test
