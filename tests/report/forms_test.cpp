// The six shipped forms over small fixture tables made with the table
// layer, as the application runs them; and vendalux-report over the same
// tables.
#include <sys/wait.h>

#include <cstdio>

#include "index/index.h"
#include "platform/core/files.h"
#include "platform/table/table.h"
#include "support.h"

namespace vx::test {
namespace {

// Builds small customer, purchase and item tables, runs the shipped forms over them and compares
// the text line by line. The first tests call the report code in this process, where it reads the
// selected table in its current order and filter. The later ones start vendalux-report through a
// shell and check its exit status, standard output, stderr.txt and the files it leaves. The
// fixture's tables share one record buffer, and each tool test closes its tables before the tool
// opens them.
const std::vector<FieldSpec> CustomerFields = {
    {"CUSTOMER", 'C', 20},   {"STREET", 'C', 20},     {"CITY", 'C', 20},       {"STATE", 'C', 2},
    {"ZIP", 'C', 10},        {"MAINPHONE", 'C', 14},  {"SECPHONE", 'C', 14},   {"CONTACT1", 'C', 20},
    {"CONT1PHONE", 'C', 14}, {"CONTACT2", 'C', 20},   {"CONT2PHONE", 'C', 14}, {"CREDITTERM", 'C', 8},
    {"CUSTNUMBER", 'C', 15}, {"CUSTTYPE", 'C', 20},   {"FIRSTCDATE", 'D', 8},  {"LASTCDATE", 'D', 8},
    {"MEMO", 'M', 10},       {"SALESPOTEN", 'C', 10}, {"FREQ", 'C', 10},       {"NEXTCONTAC", 'D', 8},
    {"NEXTCONTTI", 'C', 10}, {"LASTSALE", 'D', 8},    {"EXTRA2", 'C', 20},     {"LASTSALESL", 'D', 8},
    {"SALESPERSO", 'C', 20}};

// The widths add up to 185, which with the deletion flag makes a record of 186 bytes. A 9,2 number
// has room for 123456.50 but for no larger whole part. QUANTITY takes six digits, one more than
// the Purchase form's column shows.
const std::vector<FieldSpec> PurchaseFields = {
    {"CUSTOMER", 'C', 20},    {"PARTNUMB", 'C', 20},  {"ITEM", 'C', 30},     {"QUANTITY", 'N', 6},
    {"AMOUNT", 'N', 9, 2},    {"SALEDATE", 'D', 8},   {"COMMENTS", 'C', 20}, {"BILLINGD", 'D', 8},
    {"PAYMENTD", 'D', 8},     {"ITEMPRIC", 'N', 9, 2}, {"INVOICE", 'C', 20},  {"TAXAMOUNT", 'N', 9, 2},
    {"OTHERAMT", 'N', 9, 2},  {"TOTAMOUNT", 'N', 9, 2}};

// The widths add up to 95, so a record takes 96 bytes with its deletion flag.
const std::vector<FieldSpec> ItemFields = {{"PARTNUMB", 'C', 20}, {"ITEM", 'C', 30}, {"PRICE", 'N', 9, 2},
                                           {"STOCK", 'N', 8},     {"LASTLOOK", 'C', 10}, {"ITEMCODE", 'C', 10},
                                           {"REORDER", 'N', 8}};

// The lists fill this by position, so the order of the members must match theirs. Dates are month
// first, and "  /  /  " stands for a blank one. The pointers own nothing; the tests use string
// literals.
struct Customer {
  const char *name, *street, *city, *state, *zip, *phone, *phone2, *contact1, *cphone1, *contact2,
      *cphone2, *first, *next, *time, *rep;
};

// The amount is given, not worked out from quantity and price: 200000 at 0.62 would be 124000, but
// the list says 123456.5. The total is left out because purchases() adds it up.
struct Purchase {
  const char *customer, *part, *item;
  int quantity;
  double amount, price, tax;
  const char *date, *invoice;
};

// Holds the compiled forms and one open table for a test. Each test fills a single table and then
// runs reports over it, in this process or through the tool.
class ShippedForms : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // The forms are the compiled .rpt files of the build directory, so a test fails on a wrong
    // compile as well as on a wrong report.
    for (const char* f : {"REPORT1", "REPORT2", "REPORT3", "Item", "Purchase", "Invoice"})
      writeFile(std::string(f) + ".rpt", readFile(std::string(VX_BINARY_DIR) + "/forms/" + f + ".rpt"));
  }
  void TearDown() override {
    // The open table was given rec_ by USE, so it is closed while rec_ still exists and before the
    // base class cleans up.
    CloseDatabases();
    ReportTest::TearDown();
  }

  // Creates the table in area 1 and appends one record for each list entry. Fields the list does
  // not carry, such as CREDITTERM and MEMO, stay as clear() leaves them.
  void customers(const std::vector<Customer>& list) {
    CreateDbf("VENDALUX", CustomerFields);
    Select(1);
    USE("VENDALUX", rec_);
    for (const Customer& c : list) {
      rec_.clear();
      rec_.setText("CUSTOMER", c.name);
      rec_.setText("STREET", c.street);
      rec_.setText("CITY", c.city);
      rec_.setText("STATE", c.state);
      rec_.setText("ZIP", c.zip);
      rec_.setText("MAINPHONE", c.phone);
      rec_.setText("SECPHONE", c.phone2);
      rec_.setText("CONTACT1", c.contact1);
      rec_.setText("CONT1PHONE", c.cphone1);
      rec_.setText("CONTACT2", c.contact2);
      rec_.setText("CONT2PHONE", c.cphone2);
      rec_.setDate("FIRSTCDATE", c.first);
      rec_.setDate("NEXTCONTAC", c.next);
      rec_.setText("NEXTCONTTI", c.time);
      rec_.setText("SALESPERSO", c.rep);
      Append();
    }
    // The appends leave the table at its end; the reports are to start from the first record.
    GoTop();
  }

  // Works like customers(), but in area 2 and with the purchase fields.
  void purchases(const std::vector<Purchase>& list) {
    CreateDbf("PURCH", PurchaseFields);
    Select(2);
    USE("PURCH", rec_);
    for (const Purchase& p : list) {
      rec_.clear();
      rec_.setText("CUSTOMER", p.customer);
      rec_.setText("PARTNUMB", p.part);
      rec_.setText("ITEM", p.item);
      rec_.setInteger("QUANTITY", p.quantity);
      rec_.setNumber("AMOUNT", p.amount);
      rec_.setDate("SALEDATE", p.date);
      rec_.setNumber("ITEMPRIC", p.price);
      rec_.setText("INVOICE", p.invoice);
      rec_.setNumber("TAXAMOUNT", p.tax);
      rec_.setNumber("OTHERAMT", 0);
      // OTHERAMT is zero, so amount and tax make the whole total: 1250 + 62.5 = 1312.5.
      rec_.setNumber("TOTAMOUNT", p.amount + p.tax);
      Append();
    }
    GoTop();
  }

  // The source is whatever table is selected at the time of the call, with its order and filter,
  // so a test sets those up first.
  std::string run(const std::string& command) { return screen(command, CurrentTableSource()); }

  // USE ties the open table to this buffer: moving to a record fills it, Append writes it out. The
  // index key and filter functions below read the current record from here.
  Record rec_;
};

// The next-contact dates run backwards, 01/15/92, 12/30/91 and blank, so a report in date order
// must show the records in reverse. One customer has no first-contact date and one no street,
// which tests blank columns.
const std::vector<Customer> ThreeCustomers = {
    {"ACME WIDGETS", "12 MAIN STREET", "BOSTON", "MA", "02101", "(617) 555-1212", "(617) 555-1313",
     "JOHN SMITH", "(617) 555-1414", "MARY JONES", "(617) 555-1515", "03/04/91", "01/15/92", "10:30:00",
     "PAT"},
    {"BOLT & NUT SUPPLY CO", "1 HARBOR RD", "SAN FRANCISCO", "CA", "94105", "(415) 555-0100", "", "AL",
     "", "", "", "  /  /  ", "12/30/91", "", "LEE"},
    {"ZEPHYR", "", "AUSTIN", "TX", "73301", "(512) 555-0199", "", "", "", "", "", "11/11/90", "  /  /  ",
     "", "PAT"},
};

TEST_F(ShippedForms, Report1IsTheAddressBook) {
  customers(ThreeCustomers);
  // The fixture supplies the fixed date and time. Data lines lose their trailing blanks, so BOLT's
  // line ends at the zip code where its date is blank, while the heading lines keep their padding.
  EXPECT_EQ(run("REPORT1  TO SCREEN MESSAGE=\"ADDRESS REPORT NOW PRINTING\""),
            "Page No. 1\n"
            "12/25/91 10:30:00\n"
            "\n"
            "                             CUSTOMER ADDRESS BOOK\n"
            "\n"
            "  Customer             Street             City           St Zip        First   \n"
            "                                                                       contact \n"
            "  -------------------- ------------------ -------------- -- ---------- --------\n"
            "\n"
            "  ACME WIDGETS         12 MAIN STREET     BOSTON         MA 02101      03/04/91\n"
            "  BOLT & NUT SUPPLY CO 1 HARBOR RD        SAN FRANCISCO  CA 94105\n"
            "  ZEPHYR                                  AUSTIN         TX 73301      11/11/90\n");
}

TEST_F(ShippedForms, Report2IsThePhoneBook) {
  customers(ThreeCustomers);
  // The contact columns are 8 wide, so "JOHN SMITH" breaks at the blank into two lines. The group
  // line shows the customer at its full 20 characters, blanks included.
  EXPECT_EQ(run("REPORT2  TO SCREEN MESSAGE=\"PHONE  REPORT NOW PRINTING\""),
            "Page No. 1\n"
            "12/25/91 10:30:00\n"
            "\n"
            "                              CUSTOMER PHONE BOOK\n"
            "\n"
            "  Main           Second         1st      Contact        2nd      Contact       \n"
            "  phone          phone          contact  phone          contact  phone         \n"
            "  -------------- -------------- -------- -------------- -------- --------------\n"
            "\n"
            "\n"
            "** Customer: ACME WIDGETS        \n"
            "  (617) 555-1212 (617) 555-1313 JOHN     (617) 555-1414 MARY     (617) 555-1515\n"
            "                                SMITH                   JONES\n"
            "\n"
            "** Customer: BOLT & NUT SUPPLY CO\n"
            "  (415) 555-0100                AL\n"
            "\n"
            "** Customer: ZEPHYR              \n"
            "  (512) 555-0199\n");
}

TEST_F(ShippedForms, Report3ListsNextContactsInDateOrder) {
  customers(ThreeCustomers);
  // The index engine has to be ready before Index_On is called.
  InitIndexEngine();
  // DATE.IND of the application: the next-contact date year first.
  Index_On("DATE.IND", [this] {
    // The date arrives as month/day/year, so 01/15/92 becomes 92.01.15 and plain text order is
    // date order. A blank date leaves blanks between the dots, and these sort before digits, which
    // puts ZEPHYR first.
    std::string d = rec_.date("NEXTCONTAC");
    std::string key = d.substr(6, 2) + "." + d.substr(0, 2) + "." + d.substr(3, 2);
    key.resize(13, ' ');
    std::string n = std::to_string(RecNo());
    // The record number, right-aligned in six places, makes each key 13 + 6 = 19 characters and
    // keeps equal dates in record order.
    return key + std::string(6 - n.size(), ' ') + n;
  });
  // With the index in force this goes to the lowest key, which is record 3, not record 1.
  GoTop();
  EXPECT_EQ(run("REPORT3  TO SCREEN MESSAGE=\"NEXT CONTACT REPORT NOW PRINTING\""),
            "Page No. 1\n"
            "12/25/91 10:30:00\n"
            "\n"
            "                                 NEXT CONTACTS\n"
            "\n"
            "  Next       Time     Customer             Main phone     Sales rep           \n"
            "  contact                                                                     \n"
            "  ---------- -------- -------------------- -------------- --------------------\n"
            "\n"
            "                      ZEPHYR               (512) 555-0199 PAT\n"
            "  12/30/91            BOLT & NUT SUPPLY CO (415) 555-0100 LEE\n"
            "  01/15/92   10:30:00 ACME WIDGETS         (617) 555-1212 PAT\n");
}

// With four-digit years REPORT3's date column shows them whole; REPORT1's
// has no room on the page and shows the date with a two-digit year: in
// every national order a true date, never the first 8 characters.
TEST_F(ShippedForms, DateColumnsShowTrueDatesWithFourDigitYears) {
  // Filled before the country changes, since the dates in the list are written month first.
  customers(ThreeCustomers);
  // Cutting the four-digit form to 8 characters would give 03/04/19 for country 1 and 1991/03/ for
  // country 81. The expected 03/04/91 and 91/03/04 tell a reformatted date from a cut one.
  struct Case {
    int country;
    const char *first, *next;
  } cases[] = {{1, "03/04/91", "01/15/1992"}, {49, "04.03.91", "15.01.1992"}, {81, "91/03/04", "1992/01/15"}};
  for (const Case& c : cases) {
    SetCountry(c.country);
    SetCentury(true);
    GoTop();
    const std::string book = run("REPORT1  TO SCREEN MESSAGE=\"ADDRESS REPORT NOW PRINTING\"");
    // The first report has moved through the table, so the second needs it back at the top.
    GoTop();
    const std::string next = run("REPORT3  TO SCREEN MESSAGE=\"NEXT CONTACT REPORT NOW PRINTING\"");
    // Century and country are global; they are restored before the checks and before the next case
    // sets its own.
    SetCentury(false);
    SetCountry(1);
    // The newline right after the date shows that nothing of a longer year spills past the column.
    EXPECT_NE(book.find("MA 02101      " + std::string(c.first) + "\n"), std::string::npos) << book;
    EXPECT_NE(next.find("  " + std::string(c.next) + " 10:30:00 ACME WIDGETS"), std::string::npos) << next;
  }
}

// Records of one customer stand together, as the grouping needs. The lines bring an item text too
// long for its column, a quantity of six digits, a tax of 0 and an empty invoice number.
const std::vector<Purchase> FourLines = {
    {"ACME WIDGETS", "W-100", "WIDGET, LARGE BLUE MODEL", 10, 1250, 125, 62.5, "12/01/91", "INV #000001"},
    {"ACME WIDGETS", "B-7", "BOLT", 100, 25, 0.25, 1.25, "12/01/91", "INV #000001"},
    {"BOLT & NUT SUPPLY CO", "N-1", "NUT", 200000, 123456.5, 0.62, 0, "12/02/91", "INV #     2"},
    {"BOLT & NUT SUPPLY CO", "N-2", "NUT, SMALL", 1, 0.5, 0.5, 0.03, "12/03/91", ""},
};

TEST_F(ShippedForms, PurchaseGroupsByCustomerWithTotals) {
  purchases(FourLines);
  // 200000 does not fit the 5-wide quantity column and shows as stars, while 123,456.50 just fills
  // its 10. The totals add across groups: 1,275.00 + 123,457.00 = 124,732.00, and 63.75 + 0.03 =
  // 63.78. Quantities are not totalled.
  EXPECT_EQ(run("Purchase TO SCREEN HEADING=\"PURCHASES\""),
            "Page No. 1\n"
            "12/25/91 10:30:00\n"
            "\n"
            "                                   PURCHASES\n"
            "                             PURCHASES BY CUSTOMER\n"
            "\n"
            "  Sale     Part         Item              Qty   Amount     Tax       Total     \n"
            "  date     number                                                              \n"
            "  -------- ------------ ----------------- ----- ---------- --------- ----------\n"
            "\n"
            "\n"
            "** Customer ACME WIDGETS        \n"
            "  12/01/91 W-100        WIDGET, LARGE        10   1,250.00     62.50   1,312.50\n"
            "                        BLUE MODEL\n"
            "  12/01/91 B-7          BOLT                100      25.00      1.25      26.25\n"
            "** Subtotal **\n"
            "                                                  1,275.00     63.75   1,338.75\n"
            "\n"
            "** Customer BOLT & NUT SUPPLY CO\n"
            "  12/02/91 N-1          NUT               ***** 123,456.50      0.00 123,456.50\n"
            "  12/03/91 N-2          NUT, SMALL            1       0.50      0.03       0.53\n"
            "** Subtotal **\n"
            "                                                123,457.00      0.03 123,457.03\n"
            "\n"
            "*** Total ***\n"
            "                                                124,732.00     63.78 124,795.78\n");
}

TEST_F(ShippedForms, InvoiceListsItsLinesWithATotal) {
  purchases(FourLines);
  // The field is padded to 20 characters, so the name is cut to its 12 before the comparison. The
  // filter is set before GoTop so that the report starts on a record that passes.
  Set_Filter_To([this] { return rec_.text("CUSTOMER").substr(0, 12) == "ACME WIDGETS"; });
  GoTop();
  // This form prints no page number, date or title. With a single invoice passing the filter, the
  // total equals the subtotal.
  EXPECT_EQ(run("Invoice TO SCREEN"),
            "  Qty   Part         Description       Price     Amount     Tax      Total     \n"
            "        number                         each                                    \n"
            "  ----- ------------ ----------------- --------- ---------- -------- ----------\n"
            "\n"
            "\n"
            "** Invoice: INV #000001         \n"
            "     10 W-100        WIDGET, LARGE        125.00   1,250.00    62.50   1,312.50\n"
            "                     BLUE MODEL\n"
            "    100 B-7          BOLT                   0.25      25.00     1.25      26.25\n"
            "** Subtotal **\n"
            "                                                   1,275.00    63.75   1,338.75\n"
            "\n"
            "*** Total ***\n"
            "                                                   1,275.00    63.75   1,338.75\n");
}

// Creates and fills the item table in area 3. The caller's record is tied to the open table, so it
// must outlive it.
void TwoItems(Record& rec) {
  CreateDbf("ITEM", ItemFields);
  Select(3);
  USE("ITEM", rec);
  // The first element fixes the tuple type with a double price; the second is converted to it, so
  // 1125 becomes 1125.0.
  for (auto [part, item, price] : {std::tuple{"B-7", "BOLT", 0.25}, {"W-100", "WIDGET, LARGE BLUE MODEL", 1125}}) {
    rec.clear();
    rec.setText("PARTNUMB", part);
    rec.setText("ITEM", item);
    rec.setNumber("PRICE", price);
    Append();
  }
  GoTop();
}

TEST_F(ShippedForms, ItemIsTheItemList) {
  TwoItems(rec_);
  // The angle brackets in the heading come out as typed, although ConvertCodes reads the same
  // notation as a character code.
  EXPECT_EQ(run("Item TO SCREEN HEADING=\"ITEMS <PRODUCTS> IN DATABASE\""),
            "Page No. 1\n"
            "12/25/91 10:30:00\n"
            "\n"
            "                          ITEMS <PRODUCTS> IN DATABASE\n"
            "                     PART NUMBERS, DESCRIPTIONS AND PRICES\n"
            "\n"
            "  Part number          Description                    Price     \n"
            "                                                      each      \n"
            "  -------------------- ------------------------------ ----------\n"
            "\n"
            "  B-7                  BOLT                                 0.25\n"
            "  W-100                WIDGET, LARGE BLUE MODEL         1,125.00\n");
}

TEST_F(ShippedForms, ReportFormUsesTheNumberSeparatorsOfTheTableLayer) {
  TwoItems(rec_);
  // Decimal mark first, then thousands: 1125 prints as 1.125,00. ReportForm takes these from the
  // global setting, which is put back before the check so that a failure cannot carry it into
  // later tests.
  SetNumberSeparators(',', '.');
  ReportForm("Item TO FILE OUT");
  SetNumberSeparators('.', ',');
  std::string out = readFile("OUT.TXT");
  EXPECT_NE(out.find("  W-100                WIDGET, LARGE BLUE MODEL         1.125,00\r\n"),
            std::string::npos)
      << out;
}

// --- vendalux-report ---------------------------------------------------------

struct ToolRun {
  // The tool's exit status, or -1 if it did not exit normally.
  int status;
  std::string out;
};

// Both strings go through the shell: env becomes assignments for this one command, and args needs
// its own quotes around a report command. Error output goes to stderr.txt, which the next run
// overwrites, so read it in between.
ToolRun RunTool(const std::string& args, const std::string& env = "") {
  std::string cmd = env + " " + std::string(VX_BINARY_DIR) + "/tools/report/vendalux-report " + args +
                    " 2>stderr.txt";
  ToolRun r{0, {}};
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // The pipe has been read to its end by now, so the tool is not cut off while writing; pclose
  // waits for it and returns its wait status.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST_F(ShippedForms, ToolRunsAReportInTheOrderOfAnIndex) {
  customers(ThreeCustomers);
  CloseDatabases();
  // NEXT.IND does not exist yet, so this run has to build it from NEXTCONTAC before it can report
  // in that order.
  ToolRun r = RunTool("VENDALUX --order NEXT.IND NEXTCONTAC 'REPORT3 TO SCREEN'");
  EXPECT_EQ(r.status, 0) << readFile("stderr.txt");
  // The tool reads the real clock: skip the page-number and date lines.
  std::string body = Lf(r.out).substr(Lf(r.out).find("NEXT CONTACTS"));
  EXPECT_NE(body.find("                      ZEPHYR               (512) 555-0199 PAT\n"
                      "  12/30/91            BOLT & NUT SUPPLY CO (415) 555-0100 LEE\n"
                      "  01/15/92   10:30:00 ACME WIDGETS         (617) 555-1212 PAT\n"),
            std::string::npos)
      << body;
  EXPECT_TRUE(FileExists("NEXT.IND")) << "the index is built when it cannot be opened";

  // Now the index is there and is opened instead. The command is in lower case and still finds the
  // form and writes OUT.TXT.
  ToolRun again = RunTool("VENDALUX --order NEXT.IND NEXTCONTAC 'report3 to file out'");
  EXPECT_EQ(again.status, 0) << readFile("stderr.txt");
  EXPECT_EQ(again.out, "") << "TO FILE alone writes nothing to standard output";
  EXPECT_NE(readFile("OUT.TXT").find("ZEPHYR"), std::string::npos);
}

TEST_F(ShippedForms, ToolKeysAsVendaluxIndexDoesInEveryDateFormat) {
  customers(ThreeCustomers);
  CloseDatabases();
  // Both tools get the same settings, day-first dates with four-digit years, so that a difference
  // in keys cannot come from the environment.
  const std::string env = "COUNTRY=49 VENDALUX_CENTURY=ON";
  const std::string indexTool = env + " " + std::string(VX_BINARY_DIR) + "/tools/index/vendalux-index ";
  ASSERT_EQ(std::system((indexTool + "build VENDALUX NEXTCONTAC N49.IND >/dev/null").c_str()), 0);
  ToolRun r = RunTool("VENDALUX --order N49.IND NEXTCONTAC 'REPORT3 TO SCREEN'", env);
  EXPECT_EQ(r.status, 0) << readFile("stderr.txt");
  std::string body = Lf(r.out);
  // This must be an assertion: if the text were missing, find would return npos, the largest
  // value, and the comparison below would pass for nothing.
  ASSERT_NE(body.find("15.01.1992 "), std::string::npos) << body;
  // Keys made from the text as shown would put 15.01.1992 before 30.12.1991; the right order
  // proves that they go by year first.
  EXPECT_LT(body.find("30.12.1991 "), body.find("15.01.1992 ")) << body;
  EXPECT_EQ(std::system((indexTool + "check N49.IND VENDALUX NEXTCONTAC >/dev/null").c_str()), 0)
      << "the report's key maker left the index as the index tool keys it";
}

TEST_F(ShippedForms, ToolPrintsToThePrinterOfTheEnvironment) {
  customers(ThreeCustomers);
  CloseDatabases();
  // The double quotes let the shell put in the current directory, so the printer is a plain file
  // in the test's directory.
  ToolRun r = RunTool("VENDALUX 'REPORT1 TO PRINT'", "VENDALUX_LPT1=\"$PWD/lpt1.out\"");
  EXPECT_EQ(r.status, 0) << readFile("stderr.txt");
  EXPECT_EQ(r.out, "");
  std::string printed = readFile("lpt1.out");
  EXPECT_EQ(printed.substr(0, 4), "\r\n\r\n") << "a printed page keeps its top lines";
  EXPECT_NE(printed.find("  ZEPHYR "), std::string::npos);
  // The form feed at the end pushes out the last page.
  EXPECT_EQ(printed.back(), '\f');

  // The directory does not exist, so the printer cannot be opened and the tool must fail with just
  // this one message.
  ToolRun off = RunTool("VENDALUX 'REPORT1 TO PRINT'", "VENDALUX_LPT1=/nonexistent/lpt1");
  EXPECT_EQ(off.status, 1);
  EXPECT_EQ(readFile("stderr.txt"), "vendalux-report: Printer NOT Selected\n");

  // A value starting with a bar names a command that receives the print job. Here cat takes the
  // whole job first, so the failure comes from the exit status 1 alone and not from a broken pipe.
  ToolRun refused = RunTool("VENDALUX 'REPORT1 TO PRINT'",
                            "VENDALUX_LPT1='|cat >/dev/null; echo \"lp: The printer or class does not exist.\" >&2; exit 1'");
  EXPECT_EQ(refused.status, 1) << "a job lp refused is no printed report";
  EXPECT_EQ(readFile("stderr.txt"),
            "vendalux-report: The printer did not take the whole print job: lp: The printer or class does not "
            "exist.\n")
      << "with what the print command said";
}

TEST_F(ShippedForms, ToolNamesAMissingFieldAndWritesUtf8ForAUtf8Locale) {
  CreateDbf("PEOPLE", {{"NAME", 'C', 10, 0}});
  USE("PEOPLE", rec_);
  rec_.clear();
  // Code page 437 bytes: two letters, a blank and three box-drawing characters, 6 in all in a
  // field of 10.
  rec_.setText("NAME", "\x80\x81 \xC9\xCD\xBB");  // Çü ╔═╗
  Append();
  CloseDatabases();
  // The field names of forms match in any case; NOPE and REGION are not
  // in the table.
  rpt::FormDefinition d = PlainForm();
  // A group field the table lacks costs the report its groups, but it still runs and exits with 0.
  d.GroupField = "REGION";
  writeForm("T.rpt", d, {Column("name", "", 10), Column("NOPE", "", 2)});
  const std::string missing =
      "vendalux-report: T.rpt: column 2 shows the field \"NOPE\", which PEOPLE.DBF does not have\n"
      "vendalux-report: T.rpt: the group field \"REGION\" is not in PEOPLE.DBF, so the report has no groups\n";

  ToolRun utf8 = RunTool("PEOPLE 'T TO SCREEN'", "LC_ALL=C.UTF-8");
  EXPECT_EQ(utf8.status, 0);
  // The name is padded by characters, not bytes: 4 blanks fill the column to 10 and one separates
  // it from the next. The missing field fills its 2-wide column with question marks.
  EXPECT_EQ(Lf(utf8.out), "  \xC3\x87\xC3\xBC \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97     ??\n");
  EXPECT_EQ(readFile("stderr.txt"), missing);

  struct {
    const char* args;
    const char* env;
  } cp437[] = {{"--raw PEOPLE 'T TO SCREEN'", "LC_ALL=C.UTF-8"}, {"PEOPLE 'T TO SCREEN'", "LC_ALL=C"}};
  // Two ways to the unconverted bytes: --raw under a UTF-8 locale, or a locale that is not UTF-8.
  for (const auto& c : cp437) {
    ToolRun r = RunTool(c.args, c.env);
    EXPECT_EQ(Lf(r.out), "  \x80\x81 \xC9\xCD\xBB     ??\n") << c.args << " " << c.env;
  }
  ToolRun file = RunTool("PEOPLE 'T TO FILE OUT'", "LC_ALL=C.UTF-8");
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(readFile("OUT.TXT"), "  \x80\x81 \xC9\xCD\xBB     ??\r\n") << "a file keeps the table's bytes";
}

// A customer name holding a terminal's escape sequences (set the title,
// clear the screen) shows them as the PC's glyphs and never runs them;
// --raw writes the table's bytes as asked.
TEST_F(ShippedForms, ToolToScreenShowsControlBytesAsTheirGlyphs) {
  std::vector<Customer> list = ThreeCustomers;
  // Escape, bell and shift-out bytes among printable ones, 15 characters in all, so the 20-wide
  // customer column shows the name whole.
  list[0].name = "\x1b]0;OWNED\x07\x1b[2J\x0e";
  customers(list);
  CloseDatabases();
  struct {
    const char* args;
    const char* env;
    std::string shown;  // the name as written
  } cases[] = {
      {"VENDALUX 'REPORT1 TO SCREEN'", "LC_ALL=C.UTF-8", "\u2190]0;OWNED\u2022\u2190[2J\u266b"},
      {"VENDALUX 'REPORT1 TO SCREEN'", "LC_ALL=C", "?]0;OWNED??[2J?"},
      {"--raw VENDALUX 'REPORT1 TO SCREEN'", "LC_ALL=C.UTF-8", "\x1b]0;OWNED\x07\x1b[2J\x0e"},
  };
  for (const auto& c : cases) {
    ToolRun r = RunTool(c.args, c.env);
    EXPECT_EQ(r.status, 0) << readFile("stderr.txt");
    // In the C locale each of the four control bytes becomes one question mark, so the column
    // keeps its width.
    EXPECT_NE(r.out.find("  " + c.shown + " "), std::string::npos) << c.args << " " << c.env << "\n" << r.out;
    EXPECT_NE(r.out.find("BOLT & NUT SUPPLY CO"), std::string::npos);
    // Raw output is meant to hold the control bytes, so the check below does not apply to it.
    if (std::string(c.args).rfind("--raw", 0) == 0) continue;
    // The cast matters where char is signed: the bytes of UTF-8 glyphs would be negative and fail
    // the test against 32.
    for (char ch : r.out)
      EXPECT_TRUE(uint8_t(ch) >= 32 || ch == '\r' || ch == '\n') << c.env << ": control byte " << int(ch);
  }
}

TEST_F(ShippedForms, ToolOrdersByEveryDigitOfAWideNumber) {
  CreateDbf("NUMS", {{"BIG", 'N', 19, 0}});
  USE("NUMS", rec_);
  for (const char* n : {"36007000300", "36007000100", "9007199254740993", "36007000200"}) {
    rec_.clear();
    // Written as right-aligned text because a double cannot hold 9007199254740993; it would become
    // ...992.
    rec_.setRaw("BIG", std::string(19 - std::string(n).size(), ' ') + n);
    Append();
  }
  CloseDatabases();
  writeForm("T.rpt", PlainForm(), {Column("BIG", "", 19)});
  ToolRun r = RunTool("NUMS --order BIG.IND BIG 'T TO SCREEN'");
  EXPECT_EQ(r.status, 0) << readFile("stderr.txt");
  // The first three numbers differ only from the ninth digit on, so a key with fewer digits would
  // leave them in the order they were appended: 300, 100, 200.
  EXPECT_EQ(Lf(r.out),
            "          36007000100\n"
            "          36007000200\n"
            "          36007000300\n"
            "     9007199254740993\n");
  const std::string indexTool = std::string(VX_BINARY_DIR) + "/tools/index/vendalux-index ";
  EXPECT_EQ(std::system((indexTool + "check BIG.IND NUMS BIG >/dev/null").c_str()), 0)
      << "the index tool keys the field as the report did";
}

TEST_F(ShippedForms, ToolReportsErrorsWithTheirCode) {
  customers(ThreeCustomers);
  CloseDatabases();
  // The exit status is the error's own code: 2 for a missing form or table, 220 for a faulty
  // command or field. A blank command still counts as an argument and reaches the parser, while
  // leaving it out brings the usage text.
  struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"VENDALUX 'NOPE TO SCREEN'", 2, "Report form not found (NOPE.rpt)."},
      {"VENDALUX ' '", 220, "RPT file not specified. (ReportForm)"},
      {"MISSING 'REPORT1'", 2, "MISSING.DBF"},
      {"VENDALUX --order X.IND NOFIELD 'REPORT1'", 220, "Field NOFIELD not in table"},
      {"VENDALUX", 2, "usage: vendalux-report [--raw] TABLE"},
  };
  for (const auto& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    // Only a part of the message is compared, and it is read here before the next case overwrites
    // stderr.txt.
    EXPECT_NE(readFile("stderr.txt").find(c.message), std::string::npos) << c.args << ": " << readFile("stderr.txt");
  }
}

}  // namespace
}  // namespace vx::test
