#include "customer/reports.h"

#include "customer/app.h"
#include "customer/index_set.h"
#include "platform/core/files.h"
#include "platform/toolkit/toolkit.h"
#include "report/report.h"

namespace vx::customer {

namespace {

constexpr int ItemCol = 46, FirstItemRow = 7;
constexpr int BoxLeft = 45, BoxTop = 6, BoxRight = 68, BoxBottom = 13;
constexpr int MenuBarFg = 0, MenuBarBg = 15;
// Its absence switches the whole menu off, as the program always had it.
constexpr const char* ReportsPresentForm = "Report3.RPT";

void openReportOrder(const CustomerReport& r) {
  SetIndexLabel(r.label);
  OpenIndex(r.indexFile, r.order == ReportOrder::Customer ? KeyMaker(KeyCustomer) : KeyMaker(KeyNextContact),
            r.code);
}

}  // namespace

// Both destinations are padded to 10 characters. The message is put between double quotes as it
// is, so it must not contain one.
std::string ReportCommand(const CustomerReport& r) {
  return std::string(r.form) + "  " + (r.toPrint ? "TO PRINT  " : "TO SCREEN ") + "MESSAGE=\"" + r.message + "\"";
}

// A report whose form is missing or damaged is told by the report engine;
// the menu is offered again, on the same item.
void CustomerReports() {
  for (int preset = 1;;) {
    DrawOptionsMenu();
    for (size_t i = 0; i < CustomerReportItems.size(); ++i)
      SayAt(ItemCol, FirstItemRow + int(i), CustomerReportItems[i].item);
    DrawBox(BoxLeft, BoxTop, BoxRight, BoxBottom, Frame::Single, "", false);
    const MenuResult choice =
        BarMenu(ItemCol, FirstItemRow, BoxRight - 1, BoxBottom - 1, MenuBarFg, MenuBarBg, preset);
    if (choice.item < 1 || choice.item > int(CustomerReportItems.size()) || !FileExists(ReportsPresentForm)) return;
    const CustomerReport& report = CustomerReportItems[size_t(choice.item - 1)];
    openReportOrder(report);
    if (ReportForm(ReportCommand(report)) != ReportOutcome::Failed) return;
    preset = choice.item;
  }
}

}  // namespace vx::customer
