// The purchases menu: its headings, item maintenance, the purchase
// reports, the printed item list, and the customer table left as it was
// also when an error ends the work.
#include <filesystem>
#include <map>
#include <optional>

#include "fixture.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/browse/browse.h"
#include "purchases/menu.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/mounts.h"

namespace vx::purchases::test {
namespace {

// Runs the purchases menu from queued keys and compares the screen, the stored tables and the
// captured print output with what the chosen items should give. keys() and check() only queue
// steps; runMenu() calls PurchasesMenu, which uses them up. A test therefore writes its script
// first, ends it with the Esc that leaves the menu, and reads the tables after the run. The
// constants count menu positions from 1 with the two headings included, so item n stands on row 7
// + n: Add items, number 2, is on row 9.
constexpr int ForAllClients = 1, AddItemsItem = 2, DeleteItemsItem = 3, EditItemsItem = 4, BrowseAllItem = 5,
              PrintAllItem = 7, ForThisClient = 8, EnterPurchasesItem = 9, PrintPurchasesItem = 10,
              ListPurchasesItem = 11, BrowseClientItem = 12;

class Menu : public PurchasesTest {
 protected:
  // The menu gets its customer as arguments, padded to the field width of 20. The items for one
  // client therefore work on Customers[1], whose lines in these tests are those of ACME CORP. A
  // test may call this again after queuing more steps, to see what a second visit to the menu
  // does.
  void runMenu() {
    PurchasesMenu(padded(Customers[1], 20), padded("1 MAIN ST", 20), padded("DENVER", 20), "CO");
    expectAllStepsRun();
    expectCustomerUnmoved();
  }
  // The menu's list shows, item 1 highlighted first.
  void expectMenuShown() {
    // The arguments of at() are column, row and length.
    EXPECT_EQ(at(45, 8, 18), "For all clients...");
    EXPECT_EQ(at(45, 20, 18), "  Print an invoice");
  }
};

TEST_F(Menu, TheHeadingsDoNothing) {
  check([&] { expectMenuShown(); });
  // Enter on a heading must neither leave the menu nor open anything, so the same list is expected
  // before and after it.
  keys(menuItem(ForAllClients));
  check([&] { expectMenuShown(); });
  keys(menuItem(ForThisClient));
  check([&] { expectMenuShown(); });
  keys("<Esc>");
  runMenu();
  EXPECT_TRUE(storedItems().empty());
}

// A full disk on an item: the box names the file and the reason, ITEM.DBF
// is as it was, the form comes back with what was typed, and once there
// is room the same item is accepted.
TEST_F(Menu, AnItemThatCannotBeWrittenComesBackToTheFormWithWhatWasTyped) {
  std::optional<vxtest::FileSizeLimit> full;
  std::string before;
  keys(menuItem(AddItemsItem));
  keys("a-1<Enter>anchor bolt<Enter>");
  check([&] {
    before = vxtest::ReadFile("ITEM.DBF");
    full.emplace(before.size() + 5);  // room for part of a record
  });
  keys("2.5<Enter>");
  check([&] {
    EXPECT_TRUE(screenHas("Sorry. ITEM.DBF could not be written."));
    EXPECT_TRUE(screenHas("File too large."));
    EXPECT_TRUE(screenHas("The item was not saved and the files are as they were."));
    EXPECT_EQ(vxtest::ReadFile("ITEM.DBF"), before);
  });
  keys(" ");
  check([&] {
    EXPECT_EQ(at(19, 20, 3), "A-1");
    EXPECT_EQ(at(19, 21, 11), "ANCHOR BOLT");
    full.reset();
  });
  keys("<Ctrl-End>");
  keys("n");
  keys("<Esc>");
  runMenu();
  const std::vector<ItemLine> items = storedItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].item, padded("ANCHOR BOLT", 30));
  EXPECT_DOUBLE_EQ(items[0].price, 2.5);
}

// A table shorter than its header counts is told when the menu opens,
// before any record is read, for the item and the purchase table alike.
TEST_F(Menu, ADamagedItemOrPurchaseTableIsToldWhenTheMenuOpens) {
  for (const char* table : {"ITEM.DBF", "PURCH.DBF"}) {
    SCOPED_TRACE(table);
    std::filesystem::remove_all("ITEM.DBF");
    std::filesystem::remove_all("PURCH.DBF");
    items({{"A-1", "ANCHOR", 1}, {"B-2", "BOLT", 2}});
    purchases({{"ZULU TRADING", "A-1", 1, ""}, {"ZULU TRADING", "B-2", 1, ""}});
    std::filesystem::resize_file(table, std::filesystem::file_size(table) - 40);
    const std::string before = vxtest::ReadFile(table);
    check([&] { EXPECT_TRUE(screenHas(std::string(table) + " is damaged: its header counts 2 records")); });
    keys(" ");
    keys("<Esc>");
    runMenu();
    EXPECT_EQ(vxtest::ReadFile(table), before);
  }
}

TEST_F(Menu, AnItemsFirstLetterChoosesItAndASharedOneMovesToTheNext) {
  keys("a");  // Add Items alone starts with A
  check([&] { EXPECT_EQ(at(5, 20, 14), "PART NUMBER : "); });
  keys("<Esc>");
  // E: Edit Items, Edit/View Purchases and Enter Purchases; the menu
  // starts on its first line again, and the next E is Edit Items.
  keys("e");
  check([&] { EXPECT_EQ(TheConsole().cell(46, 11).attr, Settings().pickBar) << "Edit Items highlighted"; });
  keys("<Esc>");
  runMenu();
}

// A read-only data directory: the purchases menu opens, its lists show,
// and adding or deleting an item is refused with a message; no file
// changes.
TEST_F(Menu, InAReadOnlyDirectoryTheItemsShowAndChangesAreRefused) {
  items({{"A-1", "ANCHOR", 1}, {"B-2", "BOLT", 2}});
  purchases({{"ZULU TRADING", "A-1", 1, ""}});
  std::map<std::string, std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(".")) before[e.path().filename()] = vxtest::ReadFile(e.path());
  vxtest::ReadOnlyMount readOnly(scratch_.str());
  if (!readOnly.ok()) GTEST_SKIP() << "a read-only bind mount cannot be made here";
  check([&] { EXPECT_TRUE(screenHas("is opened read-only")); });
  keys(" ");
  check([&] { EXPECT_TRUE(screenHas("is opened read-only")); });
  keys(" ");
  keys(menuItem(AddItemsItem));
  keys("c-3<Enter>cleat<Enter>3<Enter>");
  check([&] { EXPECT_TRUE(screenHas("The item was not saved")); });
  keys(" ");
  keys("<Esc>");
  keys(menuItem(DeleteItemsItem));
  keys("<Enter>");
  check([&] { EXPECT_TRUE(screenHas("The deletion was not saved")); });
  keys(" ");
  keys("<Esc>");
  runMenu();
  std::map<std::string, std::string> after;
  for (const auto& e : std::filesystem::directory_iterator(".")) after[e.path().filename()] = vxtest::ReadFile(e.path());
  EXPECT_EQ(after, before);
}

TEST_F(Menu, AddItemsStoresWhatWasTypedInCapitalsAndNothingForEscOrABlankForm) {
  keys(menuItem(AddItemsItem));
  check([&] {
    EXPECT_EQ(at(5, 20, 14), "PART NUMBER : ");
    EXPECT_EQ(at(45, 9, 11), "  Add items") << "the menu written again behind the form";
  });
  keys("a-1<Enter>anchor bolt<Enter>2.5<Enter>");
  check([&] {
    // "Add another" sits low, clear of the form.
    bool low = false;
    for (int r = 20; r <= ScreenRows; ++r) low |= row(r).find("Add another  ? ") != std::string::npos;
    EXPECT_TRUE(low);
  });
  keys("y");
  keys("b-2<Esc>");  // not stored; Esc makes it the last item
  keys(menuItem(AddItemsItem));
  keys("<Ctrl-End>");  // all three fields left empty
  keys("n");
  keys("<Esc>");
  runMenu();
  const std::vector<ItemLine> items = storedItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].partnumb, padded("A-1", 20));
  EXPECT_EQ(items[0].item, padded("ANCHOR BOLT", 30));
  EXPECT_DOUBLE_EQ(items[0].price, 2.5);
  EXPECT_EQ(items[0].stock, 0);
  EXPECT_EQ(items[0].lastlook, std::string(10, ' '));
  PurchaseFiles files;
  AreaScope in(ItemArea);
  GO(1);
  EXPECT_EQ(Purchases().itemRecord.raw("STOCK"), "       0") << "written as 0, not left blank";
}

TEST_F(Menu, EditingAnItemRewritesItAndClearsTheFieldsNeverEntered) {
  items({{"B-2", "BOLT", 1}, {"A-1", "ANCHOR", 2}});
  {
    PurchaseFiles files;
    AreaScope in(ItemArea);
    GO(1);
    Purchases().itemRecord.setInteger("STOCK", 5);
    Purchases().itemRecord.setInteger("REORDER", 3);
    Purchases().itemRecord.setText("LASTLOOK", "OTHER");
    Purchases().itemRecord.setText("ITEMCODE", "PROGRAM");
    Replace();
  }
  keys(menuItem(EditItemsItem));
  keys("<Down><Enter>");  // B-2, second in part-number order
  keys("<Ctrl-End>");     // nothing changed
  keys("y");
  keys("<Enter>");  // the list is on B-2 again
  keys("<Ctrl-Y>C-3<Ctrl-End>");
  keys("n");
  keys("<Esc>");
  runMenu();
  const std::vector<ItemLine> items = storedItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].partnumb, padded("C-3", 20));
  EXPECT_EQ(items[0].stock, 0);
  EXPECT_EQ(items[0].reorder, 0);
  EXPECT_EQ(items[0].lastlook, std::string(10, ' '));
  EXPECT_EQ(items[0].itemcode, std::string(10, ' '));
  PurchaseFiles files;
  AreaScope in(ItemArea);
  EXPECT_TRUE(CheckIndex(1).empty()) << "the changed part number is in the index";
}

TEST_F(Menu, EditAndDeleteWithNoItemsSayThereIsNothingUntilEnter) {
  for (int item : {EditItemsItem, DeleteItemsItem}) {
    keys(menuItem(item));
    check([&] { EXPECT_TRUE(screenHas("There are no records to edit!  Press Enter")); });
    // Neither y nor Esc may dismiss the message, so the same text is expected again before the
    // Enter.
    keys("y");
    keys("<Esc>");
    check([&] { EXPECT_TRUE(screenHas("There are no records to edit!  Press Enter")); });
    keys("<Enter>");
  }
  keys("<Esc>");
  runMenu();
}

TEST_F(Menu, DeletedItemsStayMarkedAfterEscUntilALaterDeletionEndsWithN) {
  items({{"A-1", "ANCHOR", 1}, {"B-2", "BOLT", 2}, {"C-3", "CLAMP", 3}, {"D-4", "DOWEL", 4}});
  keys(menuItem(DeleteItemsItem));
  keys("<Enter>");
  keys("y");
  keys("<Down><Enter>");  // B-2
  keys("y");
  keys("<Esc>");
  keys("<Esc>");
  runMenu();
  std::vector<ItemLine> items = storedItems();
  ASSERT_EQ(items.size(), 4u) << "no pack after Esc";
  EXPECT_TRUE(items[0].deleted);
  EXPECT_TRUE(items[1].deleted);
  EXPECT_FALSE(items[2].deleted);

  keys(menuItem(DeleteItemsItem));
  // The marked items are still listed, so two steps down from A-1 pass B-2 and reach C-3.
  keys("<Down><Down><Enter>");  // C-3
  keys("n");
  keys("<Esc>");
  runMenu();
  items = storedItems();
  // The n packs the table, which removes the two items marked in the first visit as well as C-3:
  // four less three leaves one.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].partnumb, padded("D-4", 20));
  PurchaseFiles files;
  AreaScope in(ItemArea);
  // The pack moves D-4 from record 4 to record 1, so an index kept from before would point at the
  // wrong record.
  EXPECT_TRUE(CheckIndex(1).empty());
}

// A LASTINV.DAT that cannot be written no longer ends the work: the reason
// is shown, the line goes on without a number and is stored, and the
// customer table is current and unmoved afterwards.
TEST_F(Menu, ALastInvoiceFileThatCannotBeWrittenKeepsTheLineWithoutANumber) {
  items({{"A-1", "ANCHOR", 1}});
  fs::create_directory("LASTINV.DAT");  // cannot be written
  keys(menuItem(EnterPurchasesItem));
  keys("<Enter>");
  keys("<Enter>1<Ctrl-End>");
  keys("<Enter>");
  keys("y0<Enter>");
  check([&] { EXPECT_TRUE(screenHas("Sorry. LASTINV.DAT could not be written.")); });
  keys(" ");
  keys("y");  // continue the transaction
  keys("n");  // not taxable
  keys("n");  // Add another
  keys("<Esc>");
  runMenu();
  std::vector<PurchaseLine> lines = storedLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].invoice, std::string(20, ' '));
}

TEST_F(Menu, BrowseAllClientsCanDeleteAndBrowseThisClientShowsOnlyTheirLinesAndCannot) {
  // Stored with ZULU first, so that record order and index order differ: the first line in the
  // index is record 2, which is lines[1] below.
  purchases({{"ZULU TRADING", "Z-900", 99, ""}, {"ACME CORP", "A-100", 10, ""}, {"ACME CORP", "B-200", 20, ""}});
  keys(menuItem(BrowseClientItem));
  check([&] {
    EXPECT_EQ(at(3, 12, 1), "\xC9") << "a double frame at (3,12)";
    EXPECT_TRUE(screenHas("A-100"));
    EXPECT_TRUE(screenHas("B-200"));
    EXPECT_FALSE(screenHas("Z-900"));
  });
  keys("<Del><Esc>");
  check([&] {
    EXPECT_EQ(CurrentBrowseWindow().top, 1) << "the browser's window is the whole screen again";
    EXPECT_EQ(at(45, 8, 18), "For all clients...") << "the screen under the browse is back";
  });
  keys(menuItem(BrowseAllItem));
  check([&] { EXPECT_TRUE(screenHas("Z-900")); });
  keys("<Del><Esc>");  // the first line in Purchase.ind order: ACME CORP's A-100
  keys("<Esc>");
  runMenu();
  const std::vector<PurchaseLine> lines = storedLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].deleted);
  EXPECT_TRUE(lines[1].deleted);
  EXPECT_FALSE(lines[2].deleted);
}

// Adds the two report forms and one purchase line for each of two customers. Z-900 belongs to the
// other customer, so finding it or not tells a report on all lines from a report on one client.
class Reports : public Menu {
 protected:
  void SetUp() override {
    Menu::SetUp();
    copyForm("Purchase");
    copyForm("Item");
    items({{"A-1", "ANCHOR", 1}});
    purchases({{"ACME CORP", "A-100", 10, ""}, {"ZULU TRADING", "Z-900", 99, ""}});
  }
};

TEST_F(Reports, PrintPurchasesIsTheCustomersAndPrintAllIsEveryLine) {
  keys(menuItem(PrintPurchasesItem));
  keys("<Esc>");
  runMenu();
  EXPECT_EQ(printer_.jobs, 1);
  EXPECT_NE(printer_.bytes.find("PURCHASES"), std::string::npos);
  EXPECT_NE(printer_.bytes.find("A-100"), std::string::npos);
  EXPECT_EQ(printer_.bytes.find("Z-900"), std::string::npos);

  // Starts a fresh log, so that jobs and bytes below belong to the second run alone.
  printer_ = PrinterLog{};
  keys(menuItem(PrintAllItem));
  keys("<Esc>");
  runMenu();
  EXPECT_EQ(printer_.jobs, 1);
  EXPECT_NE(printer_.bytes.find("A-100"), std::string::npos);
  EXPECT_NE(printer_.bytes.find("Z-900"), std::string::npos);
}

TEST_F(Reports, ListPurchasesShowsTheCustomersLinesOnTheScreen) {
  keys(menuItem(ListPurchasesItem));
  check([&] {
    EXPECT_TRUE(screenHas("A-100"));
    EXPECT_FALSE(screenHas("Z-900"));
  });
  keys("x");
  keys("<Esc>");
  runMenu();
  EXPECT_EQ(printer_.bytes, "");
}

// A missing or damaged form is told, naming the file, and the menu comes
// back; nothing is printed.
TEST_F(Reports, AMissingOrDamagedFormIsToldAndTheMenuComesBack) {
  ASSERT_TRUE(RemoveFile("Purchase.rpt"));
  keys(menuItem(PrintPurchasesItem));
  check([&] { EXPECT_TRUE(screenHas("Report form not found (PURCHASE.rpt).")) << row(12); });
  keys(" ");
  check([&] { EXPECT_EQ(at(45, 8, 18), "For all clients...") << "the menu is back"; });
  keys("<Esc>");
  runMenu();
  // A form file as long as a form, of other bytes.
  vxtest::WriteFile("Purchase.rpt", std::string(2000, 'x'));
  keys(menuItem(PrintAllItem));
  check([&] { EXPECT_TRUE(screenHas("PURCHASE.rpt not a DBKIT report file.")) << row(12); });
  keys(" ");
  keys("<Esc>");
  runMenu();
  EXPECT_EQ(printer_.bytes, "");
  EXPECT_EQ(printer_.jobs, 0);
}

// lp refusing a list's job: the box with what lp said, then the menu.
TEST_F(Reports, AListLpRefusesIsToldAndTheMenuComesBack) {
  setenv("VENDALUX_LPT1", "|cat >/dev/null; echo 'lp: Error - No default destination.' >&2; exit 1", 1);
  SetPrinterDevice(0, nullptr);
  keys(menuItem(PrintAllItem));
  check([&] {
    EXPECT_TRUE(screenHas("The printer did not take the print job:"));
    EXPECT_TRUE(screenHas("lp: Error - No default destination."));
  });
  keys(" ");
  check([&] {
    expectMenuShown();
    EXPECT_FALSE(screenHas("lp: Error"));
  });
  keys("<Esc>");
  runMenu();
  unsetenv("VENDALUX_LPT1");
}

TEST_F(Reports, TheItemListOpensThePurchaseSideForItself) {
  // Called with no menu and no PurchaseFiles around it, so it has to open the tables and put the
  // customer table back by itself.
  PrintItemList();
  expectCustomerUnmoved();
  EXPECT_EQ(printer_.jobs, 1);
  EXPECT_NE(printer_.bytes.find("ITEMS <PRODUCTS> IN DATABASE"), std::string::npos);
  EXPECT_NE(printer_.bytes.find("ANCHOR"), std::string::npos);
}

}  // namespace
}  // namespace vx::purchases::test
