#include "purchases/tables.h"

#include <string>
#include <vector>

#include "index/index.h"
#include "platform/core/console.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/entry/dates.h"
#include "platform/entry/entry.h"
#include "platform/toolkit/message.h"

namespace vx::purchases {

namespace {

constexpr uint8_t SharpS = 225;

template <size_t N>
std::vector<FieldSpec> specsOf(const std::array<FieldDef, N>& defs) {
  std::vector<FieldSpec> specs;
  for (const FieldDef& f : defs) specs.push_back(FieldSpec{f.name, f.type, f.length, f.decimals});
  return specs;
}

// A date whose display text is unchanged is left as stored and not converted back from that text.
void storeDate(Record& rec, std::string_view field, const std::string& display) {
  if (rec.date(field) != display) rec.setDate(field, display);
}

std::string padded(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

void buildIndex(std::string_view message, std::string_view spec, const KeyMaker& keys) {
  // The box lives until the function returns, and so stays up for the whole build.
  ProgressBox box(message);
  Index_On(std::string(spec), keys);
}

}  // namespace

// Only the first attempt is made with error display off, so a rebuild
// that fails (a full disk) stops the program instead of leaving the table
// silently unordered.
void OpenOrRebuildIndex(std::string_view spec, const KeyMaker& keys, std::string_view rebuildMessage) {
  {
    QuietErrors quiet;
    Set_Index_To(std::string(spec), keys, 1);
    if (ErrorCode() == 0) return;
  }
  ClearError();
  // A read-only table's index cannot be built: it is shown in record order.
  if (TableReadOnly()) return;
  buildIndex(rebuildMessage, spec, keys);
  Set_Index_To(std::string(spec), keys, 1);
}

void ReindexUnderScale(std::string_view message) {
  if (TableReadOnly()) return;  // nothing changed, and nothing can be written
  ProgressBox box(message);
  if (CurrentOrder() != 0) REINDEX();
}

namespace {

void makeOpeningSettings() {
  ToolkitSettings& s = Settings();
  SetWriteThrough(true);
  TheConsole().setCursorShape(CursorShape::Hidden);
  s.escEndsEntry = true;
  if (TheConsole().colour()) {
    s.scaleText = Attr(7, 0);
    s.scaleBar = Attr(4, 0);
  } else {
    s.scaleText = Attr(15, 0);
    s.scaleBar = Attr(15, 0);
  }
}

void orderArea(int area, std::string_view spec, const KeyMaker& keys) {
  Select(area);
  GoTop();
  OpenOrRebuildIndex(spec, keys, "INDEXING MAIN FILE... WITHSCALE");
  // The first record by key need not be the one that was first before the index was opened. The
  // area stays selected for the caller.
  GoTop();
}

}  // namespace

// --- lines ------------------------------------------------------------------

PurchaseLine LineOf(const Record& rec) {
  // Takes the values out of the buffer, so that a line can be edited and compared while the record
  // stays untouched. A new field has to be added here and in Store, or it is lost on the way back.
  PurchaseLine l;
  l.deleted = rec.deleted();
  l.customer = rec.text("CUSTOMER");
  l.partnumb = rec.text("PARTNUMB");
  l.item = rec.text("ITEM");
  l.quantity = rec.integer("QUANTITY");
  l.amount = rec.number("AMOUNT");
  l.saledate = rec.date("SALEDATE");
  l.comments = rec.text("COMMENTS");
  l.billingd = rec.date("BILLINGD");
  l.paymentd = rec.date("PAYMENTD");
  l.itempric = rec.number("ITEMPRIC");
  l.invoice = rec.text("INVOICE");
  l.taxamount = rec.number("TAXAMOUNT");
  l.otheramt = rec.number("OTHERAMT");
  l.totamount = rec.number("TOTAMOUNT");
  return l;
}

// Fills the buffer only; the caller writes it with Append or Replace. Sizes are not tested here,
// which is what MoneyFits is for.
void Store(const PurchaseLine& l, Record& rec) {
  rec.setDeleted(l.deleted);
  rec.setText("CUSTOMER", l.customer);
  rec.setText("PARTNUMB", l.partnumb);
  rec.setText("ITEM", l.item);
  rec.setInteger("QUANTITY", l.quantity);
  rec.setNumber("AMOUNT", l.amount);
  storeDate(rec, "SALEDATE", l.saledate);
  rec.setText("COMMENTS", l.comments);
  storeDate(rec, "BILLINGD", l.billingd);
  storeDate(rec, "PAYMENTD", l.paymentd);
  rec.setNumber("ITEMPRIC", l.itempric);
  rec.setText("INVOICE", l.invoice);
  rec.setNumber("TAXAMOUNT", l.taxamount);
  rec.setNumber("OTHERAMT", l.otheramt);
  rec.setNumber("TOTAMOUNT", l.totamount);
}

ItemLine ItemOf(const Record& rec) {
  ItemLine i;
  i.deleted = rec.deleted();
  i.partnumb = rec.text("PARTNUMB");
  i.item = rec.text("ITEM");
  i.price = rec.number("PRICE");
  i.stock = rec.integer("STOCK");
  i.lastlook = rec.text("LASTLOOK");
  i.itemcode = rec.text("ITEMCODE");
  i.reorder = rec.integer("REORDER");
  return i;
}

void Store(const ItemLine& i, Record& rec) {
  rec.setDeleted(i.deleted);
  rec.setText("PARTNUMB", i.partnumb);
  rec.setText("ITEM", i.item);
  rec.setNumber("PRICE", i.price);
  rec.setInteger("STOCK", i.stock);
  rec.setText("LASTLOOK", i.lastlook);
  rec.setText("ITEMCODE", i.itemcode);
  rec.setInteger("REORDER", i.reorder);
}

bool FitsField(double value, int width, int decimals) {
  // FormatNumber answers a value that is too wide with asterisks. In width 9 with 2 decimals,
  // 999999.99 fits while 1000000.00 needs ten characters.
  return FormatNumber(value, width, decimals).find('*') == std::string::npos;
}

bool MoneyFits(const PurchaseLine& l) {
  for (double v : {l.amount, l.itempric, l.taxamount, l.otheramt, l.totamount})
    if (!FitsField(v, MoneyWidth, MoneyDecimals)) return false;
  return true;
}

// --- keys and filters ---------------------------------------------------------

std::string NationalUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const bool german = GermanDates();
  for (char ch : text) {
    const auto c = uint8_t(ch);
    if (c == SharpS && german) {
      out += "SS";
      continue;
    }
    out += char(UpperCp437Char(c));
  }
  return out;
}

std::string KeyFor(std::string_view name, uint32_t recNo) {
  // The name part is upper-cased before it is cut, so that a sharp s
  // turned into two letters cannot make the key longer than the index's.
  std::string key = padded(NationalUpper(padded(name, KeyNameLength)), KeyNameLength);
  // Right-aligned, so that equal names sort by record number: the blank before 9 puts it ahead of
  // 10. The number also keeps the keys of equal names apart.
  std::string number = std::to_string(recNo);
  if (number.size() < size_t(KeyRecNoWidth)) key.append(size_t(KeyRecNoWidth) - number.size(), ' ');
  return key + number;
}

std::string PurchaseKey() { return KeyFor(Purchases().purchaseRecord.text("CUSTOMER"), RecNo()); }
std::string ItemKey() { return KeyFor(Purchases().itemRecord.text("PARTNUMB"), RecNo()); }

void SetCustomerFilterText(std::string_view customer) {
  Purchases().customerFilterText = padded(customer, CustomerWidth);
}

bool SameCustomer() {
  const PurchasesState& p = Purchases();
  return p.purchaseRecord.text("CUSTOMER") == p.customerFilterText;
}

bool SameCustomerInvoice() {
  const PurchasesState& p = Purchases();
  return SameCustomer() && p.purchaseRecord.text("INVOICE") == p.invoiceFilterText;
}

FilterScope::~FilterScope() {
  try {
    // Works in the filter's own area, whichever is selected when the scope ends. The table may
    // already be closed by then, hence the test. An exception leaving a destructor would end the
    // program, so none gets out.
    AreaScope in(area_);
    if (TableOpen()) Set_Filter_To();
  } catch (...) {
  }
}

// --- opening, ordering and closing --------------------------------------------

// The item table's steps run in its area for their scope only; the
// purchase table's area is selected once and stays current.
void OpenPurchaseFiles() {
  makeOpeningSettings();
  if (!FileExists(PurchaseTableFile)) CreateDbf(PurchaseTableFile, specsOf(PurchaseFieldDefs));
  if (!FileExists(ItemTableFile)) CreateDbf(ItemTableFile, specsOf(ItemFieldDefs));
  // What opening found (damage, a record recovered, a read-only file) is
  // told before anything is read, as for the customer table.
  PurchasesState& p = Purchases();
  std::vector<std::string> notices;
  {
    AreaScope items(ItemArea);
    USE(ItemTableName, p.itemRecord);
    notices = OpenNotices();
  }
  Select(PurchaseArea);
  USE(PurchaseTableName, p.purchaseRecord);
  notices.insert(notices.end(), OpenNotices().begin(), OpenNotices().end());
  for (const std::string& notice : notices) MessageBox(BoxLines(notice) + ";;Press any key...");

  if (!FileExists(ItemIndexFile)) {
    AreaScope items(ItemArea);
    if (!TableReadOnly()) buildIndex("INDEXING ITEMS... WITHSCALE", ItemIndexSpec, ItemKey);
  }
  if (!FileExists(PurchaseIndexFile) && !TableReadOnly()) buildIndex("INDEXING Purchases NOW... WITHSCALE", PurchaseIndexSpec, PurchaseKey);
  {
    AreaScope items(ItemArea);
    OpenOrRebuildIndex(ItemIndexSpec, ItemKey, "INDEXING ITEMS... WITHSCALE");
  }
  OpenOrRebuildIndex(PurchaseIndexSpec, PurchaseKey, "INDEXING Purchases... WITHSCALE");
  GoTop();
}

void OrderPurchases() { orderArea(PurchaseArea, PurchaseIndexSpec, PurchaseKey); }
void OrderItems() { orderArea(ItemArea, ItemIndexSpec, ItemKey); }

void ClosePurchaseFiles() {
  for (int area : {PurchaseArea, ItemArea}) {
    AreaScope in(area);
    USE("");
  }
  Select(1);
}

PurchaseFiles::PurchaseFiles() {
  try {
    OpenPurchaseFiles();
  } catch (...) {
    // A destructor does not run for an object whose constructor threw, so tables that did open are
    // closed here before the error goes on.
    closeQuietly();
    throw;
  }
}

PurchaseFiles::~PurchaseFiles() { closeQuietly(); }

void PurchaseFiles::closeQuietly() noexcept {
  // Also after an error that already ends the work: a failure to close
  // must not hide it, and the caller's area comes back all the same.
  try {
    ClosePurchaseFiles();
  } catch (...) {
  }
}

bool TableEmpty() {
  // End of file can also mean that the position has run past the last record. Only if it remains
  // after going to the top is the table empty; a table that was at its end is left on its first
  // record.
  if (dEOF()) GoTop();
  return dEOF();
}

}  // namespace vx::purchases
