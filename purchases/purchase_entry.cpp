/*
 * Enters new purchase lines, edits stored ones, works out their amounts and builds the rows of the
 * pick lists. A new line goes through enterOneLine: a cleared record, the form, LineAmount, a
 * summary to look over, then storeNewLine for invoice number, tax and append. EditPurchases shows
 * the same form for a line chosen from a list and writes the copy back when the entry is accepted.
 * Both work on Purchases().purchaseCopy, and the table changes only through Store and WriteShown.
 * What the copy has no field for is kept in the shared state object; its newLine flag steers
 * chooseItem and PurchaseForm, so it must be set before the form is shown.
 */
#include "purchases/purchase_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/console.h"
#include "platform/core/decimal.h"
#include "platform/entry/entry.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"
#include "purchases/invoice.h"
#include "purchases/menu.h"
#include "purchases/tables.h"

namespace vx::purchases {

namespace {

// --- the form's places -------------------------------------------------------

constexpr int HintRow = 25;
constexpr int HintWidth = 79;
constexpr int ItemListLeft = 2, ItemListTop = 13, ItemListRight = 50, ItemListBottom = 24;
constexpr int FormLeft = 3, FormTop = 13, FormRight = 50, FormBottom = 24;
constexpr int LabelCol = 5, ValueCol = 17, CustomerCol = 19, AmountNoteCol = 27;
// The ten rows, 14 to 23, fill the form box between its edges at 13 and 24. Another field needs a
// taller box.
constexpr int PartRow = 14, ItemRowNo = 15, PriceRow = 16, QuantityRow = 17, AmountRow = 18, SaleRow = 19,
              BillingRow = 20, PaymentRow = 21, CustomerRow = 22, CommentsRow = 23;
constexpr int QuantityWidth = 3, QuantityShown = 6;
constexpr int CommentsWidth = 20;

constexpr int LineLeft = 3, LineTop = 3, LineRight = 79, LineBottom = 24;
constexpr int SelectCol = 45, SelectBlank = 34;
constexpr int ContinueCol = 1, ContinueBlank = 30;
constexpr int TaxLeft = 20, TaxTop = 9, TaxRight = 61, TaxBottom = 13, TaxBoxLeft = 23, TaxBoxRight = 60;
constexpr int TaxCol = 29, TaxRow = 11, TaxWidth = 7, TaxDecimals = 4;
constexpr int NotSavedMs = 1500;

// The rows and their heading are 76 characters: the list is as wide inside.
constexpr int EditListLeft = 2, EditListTop = 9, EditListRight = 79, EditListBottom = 22;
constexpr int TotalCol = 62, TotalRow = 23, TotalBlank = 17, TotalWidth = 7;
constexpr int EditHintCol = 31, EditHintBlank = 47;
// Up to the amount a row takes 67 characters: mark 1, part number 20 and a blank, description 25
// and a blank, quantity 6 and two blanks, date with its blanks 11. That leaves 9 of the 76 for the
// amount, which is why the description is cut.
constexpr int EditRowItemChars = 25;
constexpr int EditRowDateRoom = 11;  // an 8-character date and three blanks

constexpr uint8_t DeletedMark = 251;  // the check mark

inline constexpr std::string_view EditListTitle =
    "-PART-NUMBER----------ITEM-DESCRIPTION-----------COUNT----DATE--------AMT---";

// The values an entry keeps beside the purchase copy while it runs.
struct EntryState {
  // The price from the item table for a new line, or the line's own ITEMPRIC when one is edited.
  double itemPrice = 0;
  // The price the form opened with. LineAmount compares the edited price with it to see whether
  // the user changed it.
  double offeredPrice = 0;
  // The AMOUNT entry of a new line; zero asks for the amount to be calculated.
  double typedAmount = 0;
  bool newLine = false;
  std::string shownCustomer;
  // Set by PurchaseForm when there is no item to take. No fields have been set up then, so
  // enterOneLine returns without reading any.
  bool cancelled = false;
  // The line being edited: its description and part number.
  std::string lineItem, linePartnumb;
};
EntryState state;

std::string blanks(int n) { return std::string(size_t(n), ' '); }

// Gives exactly width characters: at width 4, "AB" gets two blanks and "ABCDE" becomes "ABCD".
// Comparing with a field's text, as EditPurchases does for CUSTOMER, needs this full width.
std::string padded(std::string_view text, int width) {
  std::string s(text.substr(0, size_t(width)));
  s.resize(size_t(width), ' ');
  return s;
}

// The item choice of a new line, or the line's own item in edit mode;
// false when there is none to take (no items, Esc in the list).
bool chooseItem(std::string& description, std::string& partnumb) {
  // The item table is left current on every way out; PurchaseForm selects the purchases again
  // after the call.
  Select(ItemArea);
  SetPickListArea(ItemListLeft, ItemListTop, ItemListRight, ItemListBottom, Frame::Single, "Select item:");
  if (TableEmpty()) {
    MessageBox("Sorry. You must create item list first.  Press \"Enter\".", "\r");
    return false;
  }
  if (state.newLine) {
    if (PickList(ItemRow) == 0) return false;
    description = Purchases().itemRecord.text("ITEM");
    partnumb = Purchases().itemRecord.text("PARTNUMB");
    state.itemPrice = Purchases().itemRecord.number("PRICE");
  } else {
    // The price is not read from the item table here, so a line keeps the price it was sold at
    // even if the item's price has changed since.
    description = state.lineItem;
    partnumb = state.linePartnumb;
  }
  return true;
}

void waitForEnterOrEsc() {
  SayAt(ContinueCol, HintRow, "  Press enter key to continue.  ");
  for (;;) {
    Key k = TheConsole().readKey();
    if (!k.extended() && (k.ch == Ch::Enter || k.ch == Ch::Esc)) break;
  }
  SayAt(ContinueCol, HintRow, blanks(ContinueBlank));
}

double askTaxRate() {
  // A rate left untouched stays 0 and gives a tax of 0.
  double rate = 0;
  PushWindow(TaxLeft, TaxTop, TaxRight, TaxBottom);
  DrawBox(TaxBoxLeft, TaxTop, TaxBoxRight, TaxBottom, Frame::Single);
  SayGet(TaxCol, TaxRow, "Enter tax rate: (%) ", rate, FieldKind::Float, TaxWidth, TaxDecimals);
  PICTURE("@#");
  ReadGets();
  PopWindow();
  return rate;
}

// Just tells the user. The line is dropped because the caller returns without appending it.
void dropLine() {
  TheConsole().bell();
  TimedMessage("Transaction will not be saved!", NotSavedMs);
}

// The invoice step, the continue and tax questions and the append of an
// accepted, changed line.
void storeNewLine() {
  PurchaseLine& line = Purchases().purchaseCopy;
  // Checked before the invoice step, so that a line too large to store does not use up an
  // automatic number.
  if (!FitsField(line.amount, MoneyWidth, MoneyDecimals)) {
    MessageBox(AmountTooLarge);
    return;
  }
  InvoiceChoice invoice = AssignInvoiceNumber();
  bool confirmed = invoice.confirmed;
  line.invoice = confirmed ? padded(invoice.text, InvoiceWidth) : blanks(InvoiceWidth);
  line.taxamount = 0;
  line.otheramt = 0;
  // A line without a confirmed invoice can still be kept, with a blank INVOICE. From here on the
  // flag means that the line goes ahead.
  if (!confirmed)
    confirmed = MessageBox("Continue this transaction or cancel it?   <Y=Continue> ", "yn") == 'Y';
  if (!confirmed) {
    dropLine();
    return;
  }
  line.totamount = line.amount;
  if (MessageBox("Taxable ?  <Y or N>", "yn") == 'Y') {
    const double rate = askTaxRate();
    line.taxamount = TaxAmount(rate, line.amount);
    line.totamount = TotalAmount(line.otheramt, line.taxamount, line.amount);
  }
  // Tax and total were worked out after the first check, and the total can outgrow its field even
  // when the amount fits, so the whole line is checked before it is stored.
  if (!MoneyFits(line)) {
    MessageBox(AmountTooLarge);
    return;
  }
  Store(line, Purchases().purchaseRecord);
  // A write that fails (a full disk) is told and the table is as it was;
  // the line as typed (its invoice number taken) is kept for another try.
  while (!WriteShown("purchase", Append))
    if (MessageBox("Save this purchase again?  <Y or N> ", "yn") != 'Y') {
      dropLine();
      return;
    }
}

// Before Enter Purchases returns after the last line: the purchase index
// opened again (rebuilt when it cannot be) and brought up to date.
void refreshPurchaseIndex() {
  constexpr std::string_view Message = "INDEXING MAIN FILE... WITHSCALE";
  OpenOrRebuildIndex(PurchaseIndexSpec, PurchaseKey, Message);
  ReindexUnderScale(Message);
}

// How a new line ends the entering: another line follows, or entering
// stops after the "Add another" question (with the index step) or at once.
enum class AfterLine { Another, Last, Stop };

// The window of one line, closed when the line is done however it ends.
class LineWindow {
 public:
  LineWindow() { PushWindow(LineLeft, LineTop, LineRight, LineBottom); }
  ~LineWindow() { close(); }
  // May be called twice: enterOneLine closes the window before its last question, and the
  // destructor then finds open_ false and does nothing.
  void close() {
    if (open_) PopWindow();
    open_ = false;
  }
  LineWindow(const LineWindow&) = delete;
  LineWindow& operator=(const LineWindow&) = delete;

 private:
  bool open_ = true;
};

AfterLine enterOneLine(std::string_view customer) {
  PurchaseLine& copy = Purchases().purchaseCopy;
  const Record& record = Purchases().purchaseRecord;
  GoBottom();
  // The cleared record is also what the finished copy is compared with below, so it must stay
  // untouched until then.
  ClearRecord();
  copy = LineOf(record);
  LineWindow window;
  WritePurchaseMenu();
  state.newLine = true;
  PurchaseForm(customer);
  if (state.cancelled) return AfterLine::Stop;

  // The form's AMOUNT field refers to this variable. It has to be zero before ReadGets, or the
  // amount typed for the previous line would count as typed for this one.
  state.typedAmount = 0;
  ReadGets();
  const int16_t formOutcome = EntryOutcome();
  copy.amount = LineAmount(copy.quantity, state.itemPrice, state.offeredPrice, copy.itempric, state.typedAmount);
  PurchaseSummary(customer);
  waitForEnterOrEsc();

  // PurchaseForm has already put the item and the customer in the copy, so a chosen item counts as
  // a change even if nothing was typed.
  const bool changed = copy != LineOf(record);
  if (formOutcome <= 0 && changed) {
    storeNewLine();
  } else if (RecCount() > 0) {
    SKIP(0);
  } else {
    ClearRecord();
  }
  window.close();
  // Esc in the form ends the entering at once, without the question and without the index step
  // that follows Last.
  if (formOutcome == Outcome::Escape) return AfterLine::Stop;
  return MessageBox("Add another  ? ", "yn") == 'Y' ? AfterLine::Another : AfterLine::Last;
}

}  // namespace

// --- amounts ---------------------------------------------------------------------

// Money is worked out from the values as the fields show them (two
// decimals; the tax rate four), exactly, and each result is rounded half
// away from zero to the two decimals it is stored with: a line's total is
// the sum of the rounded parts, so every printed invoice adds up.

Decimal ShownValue(double value, int decimals) {
  // Going through the text drops what the field does not show, so sums are exact: 0.1 at two
  // decimals becomes 0.10 and not its binary neighbour.
  return Decimal::Parse(FormatNumber(value, ShownValueWidth, decimals));
}

namespace {

constexpr int RateDecimals = 4;  // the tax rate field's

double stored(const Decimal& money) { return std::strtod(money.fixed(MoneyDecimals).c_str(), nullptr); }

Decimal money(double value) { return ShownValue(value, MoneyDecimals); }

}  // namespace

double LineAmount(int32_t quantity, double itemPrice, double offeredPrice, double editedPrice,
                  double typedAmount) {
  const Decimal count = Decimal::Parse(std::to_string(quantity));
  Decimal amount = money(typedAmount).isZero() ? count * money(itemPrice) : money(typedAmount);
  // Compared as two-decimal text, so a difference too small for the field to show is not taken for
  // an edit.
  if (money(editedPrice).fixed(MoneyDecimals) != money(offeredPrice).fixed(MoneyDecimals))
    amount = count * money(editedPrice);
  return stored(amount.rounded(MoneyDecimals));
}

double TaxAmount(double ratePercent, double amount) {
  // Rounded once, at the end: 8.25 percent of 19.99 is 164.9175, shifted to 1.649175 and stored as
  // 1.65.
  return stored((ShownValue(ratePercent, RateDecimals) * money(amount)).shiftedRight(2).rounded(MoneyDecimals));
}

double TotalAmount(double otherAmount, double taxAmount, double amount) {
  // The parts are already rounded, so nothing is rounded here: 0.00 + 1.65 + 19.99 gives 21.64.
  return stored(money(otherAmount) + money(taxAmount) + money(amount));
}

std::string RowNumber(double value, int width, int decimals) {
  std::string s = FormatNumber(value, width, decimals);
  // One character replaces another, so the width stays and the columns still line up.
  for (char& c : s)
    if (c == '.') c = DecimalSeparator();
  return s;
}

// --- rows ---------------------------------------------------------------------------

std::string ItemRow() {
  const Record& item = Purchases().itemRecord;
  return item.text("PARTNUMB") + " " + RowNumber(item.number("PRICE"), MoneyWidth, MoneyDecimals) + " " +
         item.text("ITEM");
}

std::string EditRow() {
  const Record& r = Purchases().purchaseRecord;
  // EditPurchases sets the filter text but no filter, so other customers' lines stay in the list
  // and show this notice instead of their data.
  if (r.text("CUSTOMER") != Purchases().customerFilterText)
    return "This sale is currently filtered (masked)... " + r.text("CUSTOMER");
  std::string row(1, r.deleted() ? char(DeletedMark) : ' ');
  row += r.text("PARTNUMB") + " " + r.text("ITEM").substr(0, EditRowItemChars) + " ";
  // A four-digit year takes two of the three blanks after the date, so
  // that the row stays as wide as the list.
  const std::string saleDate = r.date("SALEDATE");
  row += FormatInteger(r.integer("QUANTITY"), QuantityShown) + "  " + saleDate;
  // An 8-character date gets three blanks and a 10-character one gets one, 11 in both cases.
  row += blanks(std::max(1, EditRowDateRoom - int(saleDate.size())));
  row += RowNumber(r.number("AMOUNT"), MoneyWidth, MoneyDecimals);
  return row;
}

// --- the form -------------------------------------------------------------------------

void PurchaseForm(std::string_view customer) {
  PurchaseLine& copy = Purchases().purchaseCopy;
  SayAt(1, HintRow, padded(" ESC = Cancel.", HintWidth));
  state.cancelled = false;
  std::string description, partnumb;
  if (!chooseItem(description, partnumb)) state.cancelled = true;
  Select(PurchaseArea);
  if (state.cancelled) return;

  DrawBox(FormLeft, FormTop, FormRight, FormBottom, Frame::Single);
  copy.item = description;
  copy.partnumb = partnumb;
  copy.itempric = state.itemPrice;
  // Both prices start equal, so a price the user leaves alone is not taken for a changed one.
  state.offeredPrice = state.itemPrice;

  SayAt(LabelCol, PartRow, "Part Number: ");
  SayAt(ValueCol, PartRow, partnumb);
  SayAt(LabelCol, ItemRowNo, "Item       : ");
  SayAt(ValueCol, ItemRowNo, description);
  // ReadGets runs after this function has returned, so the fields must refer to the shared copy or
  // to state, never to a local variable.
  SayGet(LabelCol, PriceRow, "PRICE EACH: ", copy.itempric, FieldKind::Float, MoneyWidth, MoneyDecimals);
  PICTURE("@#");
  SayGet(LabelCol, QuantityRow, "QUANTITY  : ", copy.quantity, FieldKind::Integer, QuantityWidth);
  // A new line types into typedAmount, where zero means calculate; an edited line changes its
  // stored amount directly.
  double& amount = state.newLine ? state.typedAmount : copy.amount;
  SayGet(LabelCol, AmountRow, "AMOUNT    : ", amount, FieldKind::Float, MoneyWidth, MoneyDecimals);
  SayAt(AmountNoteCol, AmountRow, "- \"Enter\" for auto-calc");
  SayGet(LabelCol, SaleRow, "SALE  DATE: ", copy.saledate, FieldKind::Date, 8);
  SayGet(LabelCol, BillingRow, "BILLING DT: ", copy.billingd, FieldKind::Date, 8);
  SayGet(LabelCol, PaymentRow, "PAYMENT DT: ", copy.paymentd, FieldKind::Date, 8);
  SayAt(LabelCol, CustomerRow, "CUSTOMER  : ");
  if (state.newLine) {
    SayAt(CustomerCol, CustomerRow, customer);
    copy.customer = padded(customer, CustomerWidth);
  } else {
    // The copy's customer is not touched in edit mode, so the line stays with the customer it has.
    SayAt(CustomerCol, CustomerRow, state.shownCustomer);
  }
  SayGet(LabelCol, CommentsRow, "COMMENTS  : ", copy.comments, FieldKind::Text, CommentsWidth);
  PICTURE("@!");
}

void PurchaseSummary(std::string_view customer) {
  const PurchaseLine& l = Purchases().purchaseCopy;
  const std::pair<int, std::string> rows[] = {
      {PartRow, "Part Number: "}, {ItemRowNo, "Item       : "}, {PriceRow, "PRICE EACH: "},
      {QuantityRow, "QUANTITY  : "}, {AmountRow, "AMOUNT    : "}, {SaleRow, "SALE  DATE: "},
      {BillingRow, "BILLING DT: "}, {PaymentRow, "PAYMENT DT: "}, {CustomerRow, "CUSTOMER  : "},
      {CommentsRow, "COMMENTS  : "},
  };
  for (const auto& [row, label] : rows) SayAt(LabelCol, row, label);
  SayAt(ValueCol, PartRow, l.partnumb);
  SayAt(ValueCol, ItemRowNo, l.item);
  SayAt(ValueCol, PriceRow, RowNumber(l.itempric, MoneyWidth, MoneyDecimals));
  SayAt(ValueCol, QuantityRow, FormatInteger(l.quantity, QuantityShown));
  SayAt(ValueCol, AmountRow, RowNumber(l.amount, MoneyWidth, MoneyDecimals));
  SayAt(ValueCol, SaleRow, l.saledate);
  SayAt(ValueCol, BillingRow, l.billingd);
  SayAt(ValueCol, PaymentRow, l.paymentd);
  SayAt(CustomerCol, CustomerRow, customer);
  SayAt(ValueCol, CommentsRow, l.comments);
  // Both texts are 23 characters, as long as the form's "auto-calc" note at this place, so they
  // cover it fully.
  SayAt(AmountNoteCol, AmountRow, l.amount == 0 ? "   Calculated value    " : " - Is this correct?    ");
}

// --- the two menu functions -------------------------------------------------------------

void EnterPurchases(std::string_view customer) {
  Select(PurchaseArea);
  OrderItems();
  // enterOneLine starts with GoBottom and ClearRecord on the current table, which must be the
  // purchases and not the items just ordered.
  Select(PurchaseArea);
  SayAt(SelectCol, HintRow, "Select the purchase of the customer");
  state.cancelled = false;
  AfterLine after = AfterLine::Another;
  while (after == AfterLine::Another) after = enterOneLine(customer);
  if (after == AfterLine::Last) refreshPurchaseIndex();
  SayAt(SelectCol, HintRow, blanks(SelectBlank));
  GoTop();
}

void EditPurchases(std::string_view customer) {
  state.newLine = false;
  OrderPurchases();
  ClearGets();
  if (dEOF()) {
    MessageBox("Sorry.  No records found for edit.  Press Enter.", "\r");
    return;
  }
  const std::string customer20 = padded(customer, CustomerWidth);
  Record& record = Purchases().purchaseRecord;
  for (;;) {
    // Set again on each pass, because chooseItem, called by PurchaseForm, moves the pick-list area
    // to the item list's place.
    SetPickListArea(EditListLeft, EditListTop, EditListRight, EditListBottom, Frame::Single + Frame::Explode,
                    EditListTitle);
    SayAt(1, HintRow, "Use cursors and press ENTER key on record to edit, or ESC to abort.         ");
    Decimal total;
    // Added up anew on each pass, since the last edit may have changed an amount. The values are
    // summed as decimals, as the fields show them.
    for (GoTop(); !dEOF(); SKIP(1))
      if (record.text("CUSTOMER") == customer20) total += ShownValue(record.number("AMOUNT"), MoneyDecimals);
    GoTop();

    PushWindow(1, 1, ScreenCols, ScreenRows);
    WritePurchaseMenu();
    std::string totalText = total.fixed(MoneyDecimals);
    // Pads short totals on the left to seven characters: "12.50" gets two blanks, and a longer
    // text stays whole.
    if (totalText.size() < size_t(TotalWidth)) totalText.insert(0, size_t(TotalWidth) - totalText.size(), ' ');
    SayAt(TotalCol, TotalRow, "Total $ " + totalText);
    SetCustomerFilterText(customer);
    GoTop();
    const uint32_t chosen = PickList(EditRow);
    // chooseItem takes these values in edit mode instead of offering a list, so they must be read
    // before PurchaseForm is called.
    state.lineItem = record.text("ITEM");
    state.linePartnumb = record.text("PARTNUMB");
    state.itemPrice = record.number("ITEMPRIC");
    SayAt(TotalCol, TotalRow, blanks(TotalBlank));
    if (chosen != 0) {
      Purchases().purchaseCopy = LineOf(record);
      PushWindow(1, 1, ScreenCols, ScreenRows);
      state.shownCustomer = record.text("CUSTOMER");
      PurchaseForm(customer);
      SayAt(EditHintCol, HintRow, "Edit record and use Ctrl-End/save, or ESC/quit.");
      ReadGets();
      PopWindow();
      SayAt(EditHintCol, HintRow, blanks(EditHintBlank));
      if (EntryAccepted()) {
        // The record changes only after the entry is accepted; a form left otherwise leaves both
        // record and table alone.
        Store(Purchases().purchaseCopy, record);
        while (!WriteShown("purchase", Replace))
          if (MessageBox("Save this purchase again?  <Y or N> ", "yn") != 'Y') break;
      }
    }
    PopWindow();
    if (chosen == 0) break;
  }
}

}  // namespace vx::purchases
