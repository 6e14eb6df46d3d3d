#include "customer/reports.h"

#include "customer/app.h"
#include "customer/app_state.h"
#include "index/index.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"
#include "report/report.h"

namespace vx::customer {

namespace {

constexpr int ItemCol = 46, FirstItemRow = 7;
constexpr int BoxLeft = 45, BoxTop = 6, BoxRight = 68, BoxBottom = 13;
constexpr int MenuBarFg = 0, MenuBarBg = 15;
// Its absence switches the whole menu off, as the program always had it.
constexpr const char* ReportsPresentForm = "Report3.RPT";

// --- the order before a report ---------------------------------------------
// Until the customer index set is merged, the two orders the reports use
// are opened here the way every index switch of the program opens them.

constexpr size_t KeyTextWidth = 13, KeyNumberWidth = 6;

std::string reportKey(std::string text) {
  text.resize(KeyTextWidth, ' ');
  std::string number = std::to_string(RecNo());
  if (number.size() < KeyNumberWidth) number.insert(0, KeyNumberWidth - number.size(), ' ');
  text += number;
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

std::string keyCustomer() { return reportKey(CurrentRecord()->text("CUSTOMER")); }

std::string keyNextContact() {
  const std::string stored = CurrentRecord()->dateStored("NEXTCONTAC");
  if (stored.find_first_not_of(' ') == std::string::npos) return reportKey("  .  .  ");
  return reportKey(stored.substr(2, 2) + "." + stored.substr(4, 2) + "." + stored.substr(6, 2));
}

void openReportOrder(const CustomerReport& r) {
  const KeyMaker keys = r.order == ReportOrder::Customer ? KeyMaker(keyCustomer) : KeyMaker(keyNextContact);
  Main().indexLabel = r.label;
  CloseIndexes();
  {
    QuietErrors quiet;
    ClearError();
    Set_Index_To(r.indexFile, keys, 1);
  }
  if (ErrorCode() != 0) {
    Index_On(std::string(r.indexFile) + " NOCACHE", keys);
    Set_Index_To(r.indexFile, keys, 1);
  }
}

}  // namespace

std::string ReportCommand(const CustomerReport& r) {
  return std::string(r.form) + "  " + (r.toPrint ? "TO PRINT  " : "TO SCREEN ") + "MESSAGE=\"" + r.message + "\"";
}

void CustomerReports() {
  DrawOptionsMenu();
  for (size_t i = 0; i < CustomerReportItems.size(); ++i)
    SayAt(ItemCol, FirstItemRow + int(i), CustomerReportItems[i].item);
  DrawBox(BoxLeft, BoxTop, BoxRight, BoxBottom, Frame::Single, "", false);
  const MenuResult choice = BarMenu(ItemCol, FirstItemRow, BoxRight - 1, BoxBottom - 1, MenuBarFg, MenuBarBg, 1);
  if (choice.item < 1 || choice.item > int(CustomerReportItems.size()) || !FileExists(ReportsPresentForm)) return;
  const CustomerReport& report = CustomerReportItems[size_t(choice.item - 1)];
  openReportOrder(report);
  ReportForm(ReportCommand(report));
}

}  // namespace vx::customer
