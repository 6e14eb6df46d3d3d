// The reports menu of Options (View/print reports): the address book,
// the phone book and the next contacts, each printed or listed on the
// screen from the report forms REPORT1, REPORT2 and REPORT3 of the
// working directory.
#pragma once

#include <array>
#include <string>

namespace vx::customer {

enum class ReportOrder { Customer, NextContact };

struct CustomerReport {
  const char* item;   // the menu item, written at column 46 of its row
  const char* indexFile;
  ReportOrder order;
  const char* label;  // the index label while the order is open
  char code;          // the index code of the operation
  const char* form;
  bool toPrint;       // else TO SCREEN
  const char* message;
};

inline constexpr std::array<CustomerReport, 6> CustomerReportItems{{
    {" 1 Print address book ", "VENDALUX.IND", ReportOrder::Customer, "CUSTOMER            ", 'E', "REPORT1",
     true, "ADDRESS REPORT NOW PRINTING"},
    {" 2 Print phone book   ", "VENDALUX.IND", ReportOrder::Customer, "CUSTOMER            ", 'E', "REPORT2",
     true, "PHONE  REPORT NOW PRINTING"},
    {" 3 Print next contacts", "DATE.IND", ReportOrder::NextContact, "NEXT CONTACT DATE", 'F', "REPORT3", true,
     "NEXT CONTACT REPORT NOW PRINTING"},
    {" 4 List address book  ", "VENDALUX.IND", ReportOrder::Customer, "CUSTOMER            ", 'E', "REPORT1",
     false, "ADDRESS REPORT NOW PRINTING"},
    {" 5 List phone book    ", "VENDALUX.IND", ReportOrder::Customer, "CUSTOMER            ", 'E', "REPORT2",
     false, "PHONE  REPORT NOW PRINTING"},
    {" 6 List next contacts ", "DATE.IND", ReportOrder::NextContact, "NEXT CONTACT DATE", 'F', "REPORT3", false,
     "NEXT CONTACT REPORT NOW PRINTING"},
}};

// The report command of a menu item: the form, two blanks, the
// destination, then MESSAGE= and the message in double quotes
// ("REPORT1  TO PRINT  MESSAGE=\"ADDRESS REPORT NOW PRINTING\"").
std::string ReportCommand(const CustomerReport& report);

// The menu: called from the Options loop with the menu state saved.
// Without Report3.RPT in the working directory no item runs anything.
// A chosen report opens its order first (the index stays open, with its
// label and code, after the report) and runs from the first record.
void CustomerReports();

}  // namespace vx::customer
