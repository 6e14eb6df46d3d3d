// The purchase table PURCH.DBF and the item table ITEM.DBF, their index
// files Purchase.ind and ITEM.IND, and the record variables the rest of
// the purchases side reads and writes them through.
//
// PURCH.DBF, one record per sale line (dBase III, no memo file; 186
// bytes a record: the deletion mark and these fields):
//
//   OFFSET SIZE FIELD      TYPE  MEANING
//        1   20 CUSTOMER   C     the buying customer's CUSTOMER (20 characters)
//       21   20 PARTNUMB   C     part number, copied from the item
//       41   30 ITEM       C     description, copied from the item
//       71    6 QUANTITY   N 0   number of items
//       77    9 AMOUNT     N 2   amount before tax
//       86    8 SALEDATE   D     YYYYMMDD or blanks
//       94   20 COMMENTS   C     upper case
//      114    8 BILLINGD   D
//      122    8 PAYMENTD   D
//      130    9 ITEMPRIC   N 2   price each used for the line
//      139   20 INVOICE    C     "INV #" and the number, or what was picked; blank: none
//      159    9 TAXAMOUNT  N 2
//      168    9 OTHERAMT   N 2   0 in every line the program writes
//      177    9 TOTAMOUNT  N 2   AMOUNT + TAXAMOUNT + OTHERAMT when entered
//
// ITEM.DBF, the products that can be sold (96 bytes a record):
//
//   OFFSET SIZE FIELD      TYPE  MEANING
//        1   20 PARTNUMB   C     upper case
//       21   30 ITEM       C     upper case
//       51    9 PRICE      N 2   price each
//       60    8 STOCK      N 0   never entered: 0
//       68   10 LASTLOOK   C     never entered: blank
//       78   10 ITEMCODE   C     never entered: blank
//       88    8 REORDER    N 0   never entered: 0
//
// Both indexes are index-engine files opened with NOCACHE. Their keys are
// 19 characters: the first 13 characters of CUSTOMER (PARTNUMB for
// items), then the record number right-aligned in 6 columns, upper-cased
// by the national rules. Equal names sort by record number, which is the
// order of entry; the upper-casing makes the order blind to case while
// the stored text keeps its case.
//
// While the purchase side is open the purchase table is in work area 2
// and the item table in work area 3; the customer table stays in area 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "index/index.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"

namespace vx::purchases {

struct FieldDef {
  const char* name;
  char type;
  int length;
  int decimals;
};

inline constexpr std::array<FieldDef, 14> PurchaseFieldDefs{{
    {"CUSTOMER", 'C', 20, 0},  {"PARTNUMB", 'C', 20, 0}, {"ITEM", 'C', 30, 0},
    {"QUANTITY", 'N', 6, 0},   {"AMOUNT", 'N', 9, 2},    {"SALEDATE", 'D', 8, 0},
    {"COMMENTS", 'C', 20, 0},  {"BILLINGD", 'D', 8, 0},  {"PAYMENTD", 'D', 8, 0},
    {"ITEMPRIC", 'N', 9, 2},   {"INVOICE", 'C', 20, 0},  {"TAXAMOUNT", 'N', 9, 2},
    {"OTHERAMT", 'N', 9, 2},   {"TOTAMOUNT", 'N', 9, 2},
}};
inline constexpr std::array<FieldDef, 7> ItemFieldDefs{{
    {"PARTNUMB", 'C', 20, 0}, {"ITEM", 'C', 30, 0},     {"PRICE", 'N', 9, 2}, {"STOCK", 'N', 8, 0},
    {"LASTLOOK", 'C', 10, 0}, {"ITEMCODE", 'C', 10, 0}, {"REORDER", 'N', 8, 0},
}};

constexpr size_t PurchaseRecordSize = 186;
constexpr size_t ItemRecordSize = 96;
// Field numbers the code reads without the record variable (Peek).
constexpr int InvoiceFieldNo = 11;

constexpr int CustomerWidth = 20;
constexpr int InvoiceWidth = 20;
// The width of money fields and their decimals (AMOUNT, PRICE ...).
constexpr int MoneyWidth = 9, MoneyDecimals = 2;
constexpr int KeyNameLength = 13, KeyRecNoWidth = 6;

constexpr int PurchaseArea = 2, ItemArea = 3;

inline constexpr std::string_view PurchaseTableFile = "PURCH.DBF";
inline constexpr std::string_view ItemTableFile = "ITEM.DBF";
inline constexpr std::string_view PurchaseTableName = "Purch";
inline constexpr std::string_view ItemTableName = "ITEM";
inline constexpr std::string_view PurchaseIndexFile = "Purchase.ind";
inline constexpr std::string_view ItemIndexFile = "ITEM.IND";
inline constexpr std::string_view PurchaseIndexSpec = "Purchase.ind NOCACHE";
inline constexpr std::string_view ItemIndexSpec = "ITEM.IND NOCACHE";

// A purchase line as the entry screens hold it: the record's fields as
// texts of their full width, dates as display texts, numbers as numbers.
// Two lines are the same when every member is, deletion mark included.
struct PurchaseLine {
  bool deleted = false;
  std::string customer, partnumb, item;
  int32_t quantity = 0;
  double amount = 0;
  std::string saledate, comments, billingd, paymentd;
  double itempric = 0;
  std::string invoice;
  double taxamount = 0, otheramt = 0, totamount = 0;
  bool operator==(const PurchaseLine&) const = default;
};

struct ItemLine {
  bool deleted = false;
  std::string partnumb, item;
  double price = 0;
  int32_t stock = 0;
  std::string lastlook, itemcode;
  int32_t reorder = 0;
  bool operator==(const ItemLine&) const = default;
};

// The line a record holds / the record bytes of a line. Store writes a
// date only when its display text differs from the record's, so that a
// date outside the two-digit century window is not moved by an edit that
// did not touch it.
PurchaseLine LineOf(const Record& rec);
void Store(const PurchaseLine& line, Record& rec);
ItemLine ItemOf(const Record& rec);
void Store(const ItemLine& item, Record& rec);

// The purchase side's state, owned by the purchases menu (menu.cpp): the
// record variables bound to the two tables (they live for the whole
// program, as the table layer requires), the edit copies the entry
// screens work on, and the texts the filters compare with: the first 20
// characters of the current customer's CUSTOMER, set when a function of
// the menu starts, and the chosen invoice's INVOICE text.
struct PurchasesState {
  Record purchaseRecord{PurchaseRecordSize};
  Record itemRecord{ItemRecordSize};
  PurchaseLine purchaseCopy;
  ItemLine itemCopy;
  std::string customerFilterText = std::string(CustomerWidth, ' ');
  std::string invoiceFilterText = std::string(InvoiceWidth, ' ');
};
PurchasesState& Purchases();

// A number fits a numeric field of that width and decimals without
// being shown as asterisks.
bool FitsField(double value, int width, int decimals);
// The line's money fields all fit their fields.
bool MoneyFits(const PurchaseLine& line);

// --- keys and filters ---------------------------------------------------

// The upper-casing of keys: ASCII and the accented letters of the PC
// character set; with the German setting also sharp s to "SS".
std::string NationalUpper(std::string_view text);
// A 19-character key from a name field and a record number (see the top).
std::string KeyFor(std::string_view name, uint32_t recNo);
std::string PurchaseKey();
std::string ItemKey();

// The customer filter text from the current customer's CUSTOMER.
void SetCustomerFilterText(std::string_view customer);
bool SameCustomer();
bool SameCustomerInvoice();

// Removes the filter of the current area when the scope ends, however it
// ends, so that no walk after it sees a filtered table.
class FilterScope {
 public:
  explicit FilterScope(FilterFunc filter) : area_(CurrentArea()) { Set_Filter_To(std::move(filter)); }
  ~FilterScope();
  FilterScope(const FilterScope&) = delete;
  FilterScope& operator=(const FilterScope&) = delete;

 private:
  int area_;  // the filter's area, whichever is current at the end
};

// --- opening, ordering and closing ---------------------------------------

// Creates missing tables, opens both tables and their indexes (building
// a missing index, rebuilding one that cannot be opened, each under the
// progress box); leaves the purchase table current on its first record.
void OpenPurchaseFiles();
// Work area 2 (3) current, ordered by its index (rebuilt when it cannot
// be opened), on its first record.
void OrderPurchases();
void OrderItems();
// Closes both tables with their indexes and selects work area 1.
void ClosePurchaseFiles();

// The progress box (10,12)-(70,16) for a scope: shown at the start,
// removed at the end however the scope ends.
class ProgressBox {
 public:
  explicit ProgressBox(std::string_view message) {
    ScaleBox(ScaleLeft, ScaleTop, ScaleRight, ScaleBottom, ScaleFrame, message);
    ScaleOn();
  }
  ~ProgressBox() { ScaleOff(); }
  ProgressBox(const ProgressBox&) = delete;
  ProgressBox& operator=(const ProgressBox&) = delete;
};

// Opens the index as the current area's order; when it cannot be opened
// it is rebuilt under the progress box with the message and opened again.
void OpenOrRebuildIndex(std::string_view spec, const KeyMaker& keys, std::string_view rebuildMessage);
// REINDEX of the current area under the progress box, when it has an
// open index.
void ReindexUnderScale(std::string_view message);

// The purchase side open for a scope: OpenPurchaseFiles at the start,
// ClosePurchaseFiles at the end, however the scope ends, and the caller's
// work area current again.
class PurchaseFiles {
 public:
  PurchaseFiles();
  ~PurchaseFiles();
  PurchaseFiles(const PurchaseFiles&) = delete;
  PurchaseFiles& operator=(const PurchaseFiles&) = delete;

 private:
  void closeQuietly() noexcept;
  // Restores the caller's area after the files are closed (members end
  // after the destructor's body).
  AreaScope callerArea_{CurrentArea()};
};

// The current table has no visible record (after a walk to its top).
bool TableEmpty();

}  // namespace vx::purchases
