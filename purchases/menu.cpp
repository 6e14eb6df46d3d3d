/*
 * Runs the purchases menu for one customer and hands each choice to item maintenance, a browse, a
 * report, or the purchase and invoice functions declared in other headers. PurchasesMenu holds a
 * PurchaseFiles object while it loops, and the functions it calls select or order the table they
 * need. Item edits pass through a shared copy: ItemForm fills Purchases().itemCopy from the
 * current record, ReadGets changes the copy, and Store followed by WriteShown puts it in the
 * table. The customer filter text is shared too, but it hides no rows until a FilterScope is in
 * force.
 */
#include "purchases/menu.h"

#include <string>

#include "platform/browse/browse.h"
#include "platform/core/console.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/entry/entry.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"
#include "purchases/invoice.h"
#include "purchases/purchase_entry.h"
#include "purchases/tables.h"
#include "report/report.h"

namespace vx::purchases {

namespace {

constexpr int MenuBoxLeft = 43, MenuBoxTop = 6, MenuBoxRight = 68, MenuBoxBottom = 22;
// The list lies one cell inside the box on each side. Its own frame leaves rows 8 to 20, thirteen
// rows for the thirteen items. MenuCol and MenuFirstRow name the same inner corner (45, 8), so the
// places have to be moved together.
constexpr int MenuListLeft = 44, MenuListTop = 7, MenuListRight = 67, MenuListBottom = 21;

constexpr int ItemWindowLeft = 4, ItemWindowTop = 18, ItemWindowRight = 79, ItemWindowBottom = 24;
constexpr int ItemBoxRight = 49;
constexpr int ItemLabelCol = 5, PartRow = 20, DescriptionRow = 21, PriceRow = 22;
constexpr int PartWidth = 20, DescriptionWidth = 30, NeverEnteredWidth = 10;
constexpr int ItemListLeft = 2, ItemListTop = 14, ItemListRight = 50, ItemListBottom = 24;
constexpr int ItemHintCol = 40, HintRow = 25;
constexpr int AddAnotherRow = 20;
constexpr int PackPauseMs = 500;

constexpr int ReportNoteCol = 45, ReportNoteRow = 16;
constexpr int AttemptMs = 1000;


// The form asks for part number, description and price; these four fields get fixed values after
// each edit, whatever the record held. The values must equal those of a cleared record, or
// AddItems would take an untouched form for a changed item.
void clearNeverEntered(ItemLine& item) {
  item.stock = 0;
  item.reorder = 0;
  item.lastlook = std::string(NeverEnteredWidth, ' ');
  item.itemcode = std::string(NeverEnteredWidth, ' ');
}

// The item form in its window, edited; the item copy holds the result.
void editItemInWindow() {
  PushWindow(ItemWindowLeft, ItemWindowTop, ItemWindowRight, ItemWindowBottom);
  WritePurchaseMenu();
  ItemForm();
  ReadGets();
  // Callers ask for the entry's outcome after this function returns, so no other ReadGets may run
  // between here and there.
  clearNeverEntered(Purchases().itemCopy);
  PopWindow();
}

void noRecordsToEdit() {
  // The box also takes Y, N and Esc, but they just bring it up again.
  while (MessageBox("There are no records to edit!  Press Enter", "yn\r\x1b") != Ch::Enter) {
  }
}

// Both tables in order and the item list's place set; false (after
// saying so) when there is no item to choose.
bool prepareItemChoice(std::string_view title, std::string_view hint) {
  // The items are ordered last because TableEmpty and the caller's PickList work on the current
  // table, which must be the item table by then.
  OrderPurchases();
  OrderItems();
  SetPickListArea(ItemListLeft, ItemListTop, ItemListRight, ItemListBottom, Frame::Single, title);
  SayAt(ItemHintCol, HintRow, hint);
  if (!TableEmpty()) return true;
  noRecordsToEdit();
  return false;
}

// Message boxes at another row for a scope; the row the caller had comes
// back at its end.
class MessageRowScope {
 public:
  // The old row is read before the body sets the new one; the other way round the destructor would
  // bring back the wrong row.
  explicit MessageRowScope(int row) : saved_(Settings().messageRow) { SetMessageRow(row); }
  ~MessageRowScope() { SetMessageRow(saved_); }
  MessageRowScope(const MessageRowScope&) = delete;
  MessageRowScope& operator=(const MessageRowScope&) = delete;

 private:
  int saved_;
};

// A missing or damaged form is told by the report engine, naming the file.
void runPurchaseReport(std::string_view destination) {
  // With "PRINT" the command reads: Purchase TO PRINT HEADING="PURCHASES".
  ReportForm("Purchase TO " + std::string(destination) + " HEADING=\"PURCHASES\"");
}

void customerReport(std::string_view customer, std::string_view note, std::string_view destination) {
  OrderPurchases();
  PushWindow(1, 1, ScreenCols, ScreenRows);
  SayAt(ReportNoteCol, ReportNoteRow, note);
  SetCustomerFilterText(customer);
  {
    // GoTop has to follow the filter, so that the report starts at the customer's first line. The
    // inner block lifts the filter before the window is closed.
    FilterScope filter(SameCustomer);
    GoTop();
    runPurchaseReport(destination);
  }
  PopWindow();
}

constexpr int BrowseLeft = 3, BrowseTop = 12, BrowseRight = 77, BrowseBottom = 25;
constexpr int BrowseSavedTop = 8;

// The purchase table in the browser's window below the menu; the
// browser's window is the whole screen again afterwards, however the
// browse ends.
void browse(std::string_view options) {
  SetBrowseWindow(BrowseLeft, BrowseTop, BrowseRight, BrowseBottom, Frame::Double);
  // The destructor also runs when BROWSE throws. On the normal path it runs after PopWindow, as
  // the last step.
  struct WholeScreenAgain {
    ~WholeScreenAgain() { SetBrowseWindow(1, 1, ScreenCols, ScreenRows, Frame::Single); }
  } again;
  PushWindow(1, BrowseSavedTop, ScreenCols, ScreenRows);
  BROWSE(options);
  PopWindow();
}

void carryOut(MenuAction action, std::string_view customer, std::string_view street, std::string_view city,
              std::string_view state) {
  SetCustomerFilterText(customer);
  // There is no default, so a compiler can point out a new MenuAction that is not handled here. A
  // heading does nothing and the menu comes back.
  switch (action) {
    case MenuAction::Heading: break;
    case MenuAction::AddItems: AddItems(); break;
    case MenuAction::DeleteItems: DeleteItems(); break;
    case MenuAction::EditItems: EditItems(); break;
    case MenuAction::BrowseAll: BrowseAllPurchases(customer); break;
    case MenuAction::EditPurchases: EditPurchases(customer); break;
    case MenuAction::PrintAll: PrintAllPurchases(); break;
    case MenuAction::EnterPurchases: EnterPurchases(customer); break;
    case MenuAction::PrintPurchases: PrintPurchases(customer); break;
    case MenuAction::ListPurchases: ListPurchases(customer); break;
    case MenuAction::BrowseClient: BrowseClientPurchases(customer); break;
    case MenuAction::PrintInvoice: PrintInvoice(customer, street, city, state); break;
  }
}

}  // namespace

PurchasesState& Purchases() {
  // Created at the first call and shared by every caller, which is how AddItems sees what the
  // form's fields put in itemCopy.
  static PurchasesState state;
  return state;
}

void PurchasesMenu(std::string_view customer, std::string_view street, std::string_view city,
                   std::string_view state) {
  ShowMessage("Loading Purchase Information ... ");
  // Lives until the function returns, so the tables stay open from one choice to the next.
  PurchaseFiles files;
  CloseMessage();
  SetCustomerFilterText(customer);
  for (;;) {
    DrawBox(MenuBoxLeft, MenuBoxTop, MenuBoxRight, MenuBoxBottom, Frame::Single);
    const int chosen = PickList(MenuListLeft, MenuListTop, MenuListRight, MenuListBottom, Frame::Single, "",
                                int(PurchaseMenuItems.size()),
                                [](int i) { return std::string(PurchaseMenuItems[size_t(i - 1)].text); },
                                PickOptions{.letterChooses = true});
    // PickList counts from 1 and the array from 0: choice 2 is index 1, "Add Items". A result
    // outside 1 to 13 means nothing was chosen and ends the menu.
    if (chosen < 1 || chosen > int(PurchaseMenuItems.size())) break;
    carryOut(PurchaseMenuItems[size_t(chosen - 1)].action, customer, street, city, state);
  }
}

void WritePurchaseMenu() {
  for (int i = 0; i < RedrawnItems; ++i) SayAt(MenuCol, MenuFirstRow + i, PurchaseMenuItems[size_t(i)].redrawn);
}

// --- items ----------------------------------------------------------------------

void ItemForm() {
  ItemLine& copy = Purchases().itemCopy;
  // The copy is loaded again each time the form is shown. After a failed write the typed values
  // come back because Store had already put them in the record.
  copy = ItemOf(Purchases().itemRecord);
  DrawBox(ItemWindowLeft, ItemWindowTop, ItemBoxRight, ItemWindowBottom, Frame::Single, "Enter/Edit the Item data");
  SayGet(ItemLabelCol, PartRow, "PART NUMBER : ", copy.partnumb, FieldKind::Text, PartWidth);
  PICTURE("@!");
  SayGet(ItemLabelCol, DescriptionRow, "ITEM DESCR  : ", copy.item, FieldKind::Text, DescriptionWidth);
  PICTURE("@!");
  SayGet(ItemLabelCol, PriceRow, "ITEM PRICE  : ", copy.price, FieldKind::Float, MoneyWidth, MoneyDecimals);
  PICTURE("@#");
}

void AddItems() {
  ItemLine& copy = Purchases().itemCopy;
  Record& record = Purchases().itemRecord;
  Select(ItemArea);
  for (bool last = false; !last;) {
    GoBottom();
    ClearRecord();
    copy = ItemOf(record);
    editItemInWindow();
    int16_t outcome = EntryOutcome();
    // An outcome above 0, or a form left as it was, appends nothing.
    if (outcome <= 0 && copy != ItemOf(record)) {
      // A write that fails (a full disk) is told, the table is as it was
      // and the form comes back with what was typed, to accept again.
      Store(copy, record);
      while (!WriteShown("item", Append)) {
        editItemInWindow();
        outcome = EntryOutcome();
        if (outcome > 0 || outcome == Outcome::Escape) break;
        Store(copy, record);
      }
    } else if (RecCount() > 0) {
      // Reads the current record again in place of the cleared one; an empty table has none to
      // read, so there the record is cleared instead.
      SKIP(0);
    } else {
      ClearRecord();
    }
    if (outcome == Outcome::Escape) {
      last = true;
    } else {
      MessageRowScope row(AddAnotherRow);
      last = MessageBox("Add another  ? ", "yn") != 'Y';
    }
    // The index is rebuilt once, when adding ends, and not after each item.
    if (last) ReindexUnderScale("Re-indexing active index... WITHSCALE");
  }
  GoTop();
}

void EditItems() {
  if (!prepareItemChoice("Select item to edit", "Use cursors and then Enter to select.  ")) return;
  for (;;) {
    PushWindow(1, 1, ScreenCols - 1, ScreenRows - 1);
    WritePurchaseMenu();
    const uint32_t chosen = PickList(ItemRow);
    PopWindow();
    if (chosen == 0) break;
    // If the choice leaves the table past its end, the last item is the one edited.
    if (dEOF()) GoBottom();
    editItemInWindow();
    if (EntryAccepted()) {
      Store(Purchases().itemCopy, Purchases().itemRecord);
      while (!WriteShown("item", Replace)) {
        editItemInWindow();
        if (!EntryAccepted()) {
          SKIP(0);  // the item as the table holds it
          break;
        }
        Store(Purchases().itemCopy, Purchases().itemRecord);
      }
    }
    if (MessageBox("Edit Another ? ", "yn") == 'N') break;
  }
}

void DeleteItems() {
  if (!prepareItemChoice("Select item to delete", "Use cursors and then Enter to select.")) return;
  bool endedWithN = false;
  for (;;) {
    if (PickList(ItemRow) == 0) break;
    if (dEOF()) GoBottom();
    // A deletion that cannot be written ends the loop with endedWithN still false, so nothing is
    // packed.
    if (!WriteShown("deletion", DeleteRec)) break;
    if (MessageBox("Delete Another ? ", "yn") == 'N') {
      endedWithN = true;
      break;
    }
  }
  // After Esc in the list the items marked so far stay marked, until a
  // later deletion that ends with N packs them away too.
  if (endedWithN) {
    ProgressBox box("Packing file  ... WITHSCALE");
    WriteShown("pack", Pack);
    // The box closes at the end of this block, so it stays up half a second after packing.
    TheConsole().delay(PackPauseMs);
  }
}

// --- browses ------------------------------------------------------------------------

void BrowseAllPurchases(std::string_view customer) {
  OrderPurchases();
  SetCustomerFilterText(customer);
  browse(" ");
}

void BrowseClientPurchases(std::string_view customer) {
  OrderPurchases();
  SetCustomerFilterText(customer);
  FilterScope filter(SameCustomer);
  GoTop();
  browse("NODELETE");
}

// --- reports ---------------------------------------------------------------------------

void PrintAllPurchases() {
  WritePurchaseMenu();
  // No FilterScope is set here, unlike in customerReport, so the lines of all customers are
  // printed.
  OrderPurchases();
  PushWindow(1, 1, ScreenCols, ScreenRows);
  runPurchaseReport("PRINT");
  PopWindow();
}

void PrintPurchases(std::string_view customer) { customerReport(customer, "Printing ...", "PRINT"); }
void ListPurchases(std::string_view customer) { customerReport(customer, "Listing ....", "SCREEN"); }

void PrintItemList() {
  ShowMessage("  Loading Item Information ... ");
  PurchaseFiles files;
  CloseMessage();
  Select(ItemArea);
  GoTop();
  TimedMessage("  Attempting to print ... ", AttemptMs);
  // After GoTop an empty table is already at its end, and no report is started for it.
  if (!dEOF()) ReportForm("Item TO PRINT HEADING=\"ITEMS <PRODUCTS> IN DATABASE\"");
  GoTop();
}

}  // namespace vx::purchases
