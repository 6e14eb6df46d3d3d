// Golden outputs of the layout: rows, form and command with the expected
// screen text side by side.
#include "report/run.h"
#include "support.h"

namespace vx::test {
namespace {

using rpt::FormColumn;
using rpt::FormDefinition;

// One table entry: a fake table (fields and rows), a form to write to disk, and the text that a
// run with the command must print. A row's optional second value, true, marks it, and the mark
// comes out as "* " in the two positions before the first column.
struct Golden {
  const char* name;
  std::vector<FakeField> fields;
  std::vector<FakeRow> rows;
  FormDefinition def;
  std::vector<FormColumn> cols;
  const char* expected;
  // Stands last with a default, so a case may leave it out of its braces; the margin case alone
  // gives its own command.
  const char* command = "T TO SCREEN";
};

// Works on a copy passed by value. The lambdas given here must capture nothing, since they have to
// convert to a plain function pointer.
FormColumn With(FormColumn c, void (*adjust)(FormColumn&)) {
  adjust(c);
  return c;
}

// Both labels are set even when sub is empty; the subgroup label then never shows, because the
// field name decides whether a level exists.
FormDefinition Grouped(const char* group, const char* sub, bool summary = false) {
  FormDefinition d = PlainForm();
  d.GroupField = group;
  d.GroupLabel = "Customer";
  d.SubgroupField = sub;
  d.SubgroupLabel = "Invoice";
  d.SummaryOnly = summary;
  return d;
}

// Each entry is name, type, width and, for the number, decimals. Rows of the cases using it must
// give their values in this order.
const std::vector<FakeField> Purchases = {
    {"CUSTOMER", 'C', 6}, {"INVOICE", 'C', 4}, {"AMOUNT", 'N', 8, 2}};

// Builds the whole table anew on each call. The position of a case is its test parameter, so
// inserting a case renumbers those behind it.
std::vector<Golden> Cases() {
  return {
      {"heading, column headings, underline and a wrapped name",
       {{"CUSTOMER", 'C', 20}, {"CITY", 'C', 8}},
       {{{"SMITH & SONS INC", "BOSTON"}}, {{"ACME", "NYC"}, true}},
       [] {
         FormDefinition d = PlainForm("ADDRESS BOOK");
         // Gives one row of dashes per column width, 10 and 8, below the two heading lines that
         // the semicolon in "City;Name" makes. The heading's 12 characters have 14 blanks before
         // them, which centres them in 40.
         d.UnderlineChar = '-';
         return d;
       }(),
       {Column("CUSTOMER", "Customer", 10), Column("CITY", "City;Name", 8)},
       "              ADDRESS BOOK\n"
       "\n"
       "  Customer   City     \n"
       "             Name     \n"
       "  ---------- -------- \n"
       "\n"
       "  SMITH &    BOSTON\n"
       "  SONS INC\n"
       "* ACME       NYC\n"},
      {"a word longer than the column is cut at its width",
       {{"NAME", 'C', 13}},
       {{{"ABCDEFGHIJ KL"}}},
       PlainForm(),
       {Column("NAME", "", 4)},
       "  ABCD\n"
       "  EFGH\n"
       "  IJ\n"
       "  KL\n"},
      {"memo of three lines with an empty middle line, next to a short column",
       {{"NAME", 'C', 4}, {"NOTES", 'M', 10}},
       {{{"JO", "first\r\n\r\nthird"}}, {{"AL", ""}}},
       PlainForm(),
       {Column("NAME", "", 4), Column("NOTES", "", 8)},
       "  JO   first\n"
       "\n"
       "       third\n"
       "  AL\n"},
      {"BlankZero: empty date, false logical, zero and too-wide numbers blank",
       {{"D", 'D', 8}, {"L", 'L', 1}, {"N", 'N', 8}, {"M", 'N', 8, 2}},
       {{{"  /  /  ", "F", "0", "123456.5"}}, {{"12/25/91", "T", "7", "1.5"}}},
       PlainForm(),
       {With(Column("D", "", 8), [](FormColumn& c) { c.BlankZero = true; }),
        With(Column("L", "", 3), [](FormColumn& c) { c.BlankZero = true; }),
        With(Column("N", "", 4), [](FormColumn& c) { c.BlankZero = true; }),
        With(Column("M", "", 6), [](FormColumn& c) {
          c.BlankZero = true;
          // With two decimals 123456.5 needs 9 characters and the column has 6, so under BlankZero
          // it prints blank instead of asterisks. All four values of the first row are blank, and
          // trailing blanks are dropped, which leaves a bare line end.
          c.Decimals = 2;
        })},
       "\n"
       "  12/25/91  T     7   1.50\n"},
      {"four-digit years: the whole date in a wide column, a two-digit year in a narrow one",
       {{"D", 'D', 8}},
       {{{"12/31/1999"}}, {{"  /  /    "}}},
       PlainForm(),
       {Column("D", "", 8), Column("D", "", 10), With(Column("D", "", 8), [](FormColumn& c) { c.BlankZero = true; })},
       "  12/31/99 12/31/1999 12/31/99\n"
       "    /  /     /  /\n"},
      {"thousands: 1234567 fits width 9 and overflows width 8; logical centred in 5",
       {{"N", 'N', 10}, {"L", 'L', 1}, {"R", 'N', 10, 2}},
       {{{"1234567", "T", "-123456.789"}}, {{"-5", "F", "0"}}},
       PlainForm(),
       {With(Column("N", "", 9), [](FormColumn& c) { c.Thousands = true; }),
        With(Column("N", "", 8), [](FormColumn& c) { c.Thousands = true; }),
        Column("L", "", 5),
        With(Column("R", "", 12), [](FormColumn& c) {
          // -123456.789 is rounded to -123,456.79, 11 characters in a column of 12. In the two
          // columns before, 1,234,567 takes 9 characters: it fills width 9 and turns into 8
          // asterisks at width 8.
          c.Thousands = true;
          c.Decimals = 2;
        })},
       "  1,234,567 ********   T    -123,456.79\n"
       "         -5       -5   F           0.00\n"},
      {"a line cut at 255 characters loses the blanks before the cut too",
       {{"A", 'C', 3}, {"B", 'C', 3}},
       {{{"X", "Y"}}},
       PlainForm(),
       {Column("A", "", 252), Column("B", "", 3)},
       "  X\n"},
      {"missing field prints '?', a lower-case name binds, blank column",
       {{"CUSTOMER", 'C', 5}},
       {{{"ACME"}}},
       PlainForm(),
       {Column("customer", "", 4), Column("CUSTOMER ", "", 2), Column("", "", 2), Column("CUSTOMER", "", 5)},
       "  ACME ??    ACME\n"},
      {"group then subgroup changes with subtotals and the grand total",
       Purchases,
       {{{"ACME", "I1", "10"}}, {{"ACME", "I1", "5.5"}}, {{"ACME", "I2", "1"}}, {{"BOLT", "I3", "2"}}},
       Grouped("CUSTOMER", "INVOICE"),
       {Column("INVOICE", "", 4), With(Column("AMOUNT", "", 8), [](FormColumn& c) {
          // Sums run on three levels: invoice I1 gives 10 + 5.5 = 15.50, customer ACME 15.50 + 1 =
          // 16.50, and the report 16.50 + 2 = 18.50. When the customer changes, the invoice total
          // prints before the customer total.
          c.Total = true;
          c.Decimals = 2;
        })},
       "\n"
       "** Customer ACME  \n"
       "\n"
       "* Invoice I1  \n"
       "  I1      10.00\n"
       "  I1       5.50\n"
       "* Sub-subtotal *\n"
       "          15.50\n"
       "\n"
       "* Invoice I2  \n"
       "  I2       1.00\n"
       "* Sub-subtotal *\n"
       "           1.00\n"
       "** Subtotal **\n"
       "          16.50\n"
       "\n"
       "** Customer BOLT  \n"
       "\n"
       "* Invoice I3  \n"
       "  I3       2.00\n"
       "* Sub-subtotal *\n"
       "           2.00\n"
       "** Subtotal **\n"
       "           2.00\n"
       "\n"
       "*** Total ***\n"
       "          18.50\n"},
      {"an empty grouped table prints zero subtotals and a zero total",
       Purchases,
       {},
       Grouped("CUSTOMER", ""),
       {With(Column("AMOUNT", "Amount", 8), [](FormColumn& c) {
          // With no row there is no group value, so no "** Customer" line appears, yet both
          // closing totals still print.
          c.Total = true;
          c.Decimals = 2;
        })},
       "  Amount   \n"
       "\n"
       "** Subtotal **\n"
       "      0.00\n"
       "\n"
       "*** Total ***\n"
       "      0.00\n"},
      {"SummaryOnly prints headers and totals only, without double spacing",
       Purchases,
       {{{"ACME", "I1", "10"}}, {{"ACME", "I2", "5"}}},
       [] {
         // The two detail rows are not printed but still count: 10 + 5 = 15 in the subtotal and
         // the total.
         FormDefinition d = Grouped("CUSTOMER", "", true);
         d.DoubleSpace = true;
         return d;
       }(),
       {With(Column("AMOUNT", "", 8), [](FormColumn& c) { c.Total = true; })},
       "\n"
       "** Customer ACME  \n"
       "\n"
       "** Subtotal **\n"
       "        15\n"
       "\n"
       "*** Total ***\n"
       "        15\n"},
      {"margin, page number and date lines, HEADING= and heading lines centred",
       {{"NAME", 'C', 4}},
       {{{"AB"}}},
       [] {
         FormDefinition d = PlainForm("TITLE;;SUB");
         // The flag is negative: false switches the page number and date lines on. PAGE=5 in the
         // command sets the first number.
         d.NoPageNumber = false;
         d.MarginLeft = 2;
         // Headings are centred between the margins: 20 - 2 - 2 = 16 positions. TITLE gets the
         // left margin of 2 plus (16 - 5) / 2 = 5, so 7 blanks; the empty part between the
         // semicolons becomes 2 + 8 blanks.
         d.PageWidth = 20;
         d.MarginRight = 2;
         // Accounts for the empty line that comes before the page number.
         d.TopLines = 1;
         return d;
       }(),
       {Column("NAME", "", 4)},
       "\n"
       "  Page No. 5\n"
       "  12/25/91 10:30:00\n"
       "\n"
       "     ITEMS <X>\n"
       "       TITLE\n"
       "          \n"
       "        SUB\n"
       "\n"
       "    AB\n",
       "T TO SCREEN TO FILE X PAGE=5 HEADING=\"ITEMS <X>\""},
  };
}

// The parameter is an index and says little in a test's name, so the assertion prints the case's
// own name as well.
class LayoutGolden : public ReportTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LayoutGolden, PrintsExpectedText) {
  Golden g = Cases()[GetParam()];
  // The form goes through its file format and is loaded again by the run, so encoding and loading
  // are covered together with the layout.
  writeForm("T.rpt", g.def, g.cols);
  FakeRows rows(g.fields, g.rows);
  EXPECT_EQ(screen(g.command, rows), g.expected) << g.name;
  EXPECT_TRUE(rows.eof()) << "a finished report leaves the table at its end";
}

// The range excludes its end and takes its size from the table, so a new case runs without a
// change here.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutGolden, ::testing::Range<size_t>(0, Cases().size()));

// With four-digit years the first 8 characters of a date are no date:
// "12/31/19", "31.12.19", "1999/12/".
TEST(DateColumns, ShowTheWholeDateWhereItFitsElseTheDateWithATwoDigitYear) {
  // A text that fits the width is returned unchanged. Otherwise a four-digit year loses its first
  // two digits, and the result is not cut further: "2000/01/05" in width 5 gives the 8 characters
  // "00/01/05". Empty dates follow the same rule, by the place of their four-blank part.
  struct Case {
    const char* text;
    size_t width;
    const char* shown;
  } cases[] = {
      {"12/31/1999", 8, "12/31/99"},   {"31.12.1999", 8, "31.12.99"},   {"1999/12/31", 8, "99/12/31"},
      {"31/12/2001", 9, "31/12/01"},   {"12/31/1999", 10, "12/31/1999"}, {"1999/12/31", 12, "1999/12/31"},
      {"12/31/99", 8, "12/31/99"},     {"12/31/99", 6, "12/31/99"},     {"  /  /    ", 8, "  /  /  "},
      {"    /  /  ", 8, "  /  /  "},   {"  .  .    ", 10, "  .  .    "}, {"2000/01/05", 5, "00/01/05"},
  };
  for (const Case& c : cases) EXPECT_EQ(rpt::DateInColumn(c.text, c.width), c.shown) << c.text << " in " << c.width;
}

TEST_F(ReportTest, FormWithNoHeadingsStartsWithTheDetailLines) {
  writeForm("T.rpt", PlainForm(), {Column("NAME", "", 4)});
  FakeRows rows({{"NAME", 'C', 4}}, {{{"AB"}}, {{"CD"}}});
  // The command says "t" while the file is T.rpt: the form is found regardless of letter case.
  EXPECT_EQ(screen("t", rows), "  AB\n  CD\n");
}

TEST_F(ReportTest, ColumnCodesReachTheFileButNotTheScreen) {
  FormDefinition d = PlainForm("T");
  d.PageTopCodes = "<27>E";
  // The codes are sent just before the empty line that ends the heading. The blanks behind "<27>F"
  // do not reach the file.
  d.HeadingEndCodes = "<27>F  ";
  d.UnderlineChar = '-';
  FormColumn c = Column("NAME", "N", 4);
  // Column codes surround the column's text on each heading and detail line, but not on the
  // underline row.
  c.CodesBefore = "<27>-1";
  c.CodesAfter = "<27>-0";
  writeForm("T.rpt", d, {c});
  FakeRows rows({{"NAME", 'C', 4}}, {{{"AB"}}});
  std::string shown = screen("T TO SCREEN TO FILE OUT PRECODE=\"<15>\" POSTCODE=\"<18>\"", rows);
  // "AB" keeps its two padding blanks here, although other tests lose them at the line end: the
  // closing code stands behind the padding, so it is no longer trailing.
  EXPECT_EQ(shown,
            "                   T\n"
            "\n"
            "  N    \n"
            "       \n"
            "       \n"
            "  ---- \n"
            "\n"
            "  AB  \n");
  // Numbers in angle brackets are decimal: <15> is \x0f, <27> is \x1b and <18> is \x12. Some
  // literals are split because a hex escape takes in every hex digit that follows, and E and F are
  // hex digits.
  EXPECT_EQ(Lf(readFile("OUT.TXT")),
            "\x0f\x1b" "E"
            "                   T\n"
            "\x1b" "F"
            "\n"
            "  \x1b-1N    \x1b-0\n"
            "  \x1b-1     \x1b-0\n"
            "  \x1b-1     \x1b-0\n"
            "  ---- \n"
            "\n"
            "  \x1b-1AB  \x1b-0\n"
            "\x12");
}

TEST_F(ReportTest, PagesBreakWithFormFeedAndNewHeading) {
  FormDefinition d = PlainForm();
  d.NoPageNumber = false;
  // Of 7 lines the bottom margin takes 1 and the page heading 3, so 3 rows fit: A, B and C, then a
  // new page for D and E.
  d.PageLength = 7;
  d.BottomLines = 1;
  // Causes the last form feed, behind row E on a page that is not full.
  d.EjectAfter = true;
  writeForm("T.rpt", d, {Column("NAME", "", 4)});
  FakeRows rows({{"NAME", 'C', 4}}, {{{"A"}}, {{"B"}}, {{"C"}}, {{"D"}}, {{"E"}}});
  screen("T TO FILE OUT", rows);
  EXPECT_EQ(Lf(readFile("OUT.TXT")),
            "Page No. 1\n12/25/91 10:30:00\n\n  A\n  B\n  C\n"
            "\fPage No. 2\n12/25/91 10:30:00\n\n  D\n  E\n\f");
}

TEST_F(ReportTest, ShortPageDoesNotRecurseOnItsOwnHeading) {
  FormDefinition d = PlainForm("ONE;TWO;THREE");
  // The three heading lines alone exceed the page of 2, so a page is already full before its first
  // row.
  d.PageLength = 2;
  writeForm("T.rpt", d, {Column("NAME", "", 4)});
  FakeRows rows({{"NAME", 'C', 4}}, {{{"A"}}, {{"B"}}});
  std::string out = screen("T TO FILE OUT", rows);
  std::string file = readFile("OUT.TXT");
  EXPECT_NE(file.find("  A\r\n"), std::string::npos);
  EXPECT_NE(file.find("  B\r\n"), std::string::npos);
  // A bound rather than an exact count: what matters is that the breaks stay few and both rows are
  // printed.
  EXPECT_LT(std::count(file.begin(), file.end(), '\f'), 6);
}

TEST_F(ReportTest, V250FormHasNoUnderline) {
  FormDefinition d = PlainForm();
  d.UnderlineChar = '=';
  // The '=' is in the definition, but a form with this signature prints the heading, an empty line
  // and the rows without it.
  writeForm("T.rpt", d, {Column("NAME", "Name", 4)}, rpt::SignatureV250);
  FakeRows rows({{"NAME", 'C', 4}}, {{{"AB"}}});
  EXPECT_EQ(screen("T", rows), "  Name \n\n  AB\n");
}

TEST_F(ReportTest, ColumnCountZeroStillPrintsHeadingsAndGroups) {
  FormDefinition d = Grouped("CUSTOMER", "");
  d.Heading = "LIST";
  // Without columns each row still gives one detail line, an empty one, which is the last line
  // expected here. No column is summed, so no totals appear.
  writeForm("T.rpt", d, {});
  FakeRows rows(Purchases, {{{"ACME", "I1", "1"}}});
  EXPECT_EQ(screen("T", rows),
            "                  LIST\n"
            "\n"
            "\n"
            "** Customer ACME  \n"
            "\n");
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

TEST_F(ReportTest, EachGroupAfterTheFirstStartsOnANewPageWithDoubleSpacing) {
  rpt::FormDefinition d = PlainForm();
  d.GroupField = "CUSTOMER";
  // The blanks at the end of the label are dropped; one blank separates it from the group value.
  d.GroupLabel = "Customer  ";
  d.EjectPerGroup = true;
  d.DoubleSpace = true;
  // The first group takes only 7 lines, so the form feed before BOLT comes from the change of
  // group and not from a full page.
  d.PageLength = 20;
  writeForm("T.rpt", d, {Column("INVOICE", "", 4)});
  FakeRows rows({{"CUSTOMER", 'C', 6}, {"INVOICE", 'C', 4}},
                {{{"ACME", "I1"}}, {{"ACME", "I2"}}, {{"BOLT", "I3"}}});
  screen("T TO FILE OUT", rows);
  EXPECT_EQ(Lf(readFile("OUT.TXT")),
            "\n** Customer ACME  \n\n  I1\n\n  I2\n\n"
            "\f\n** Customer BOLT  \n\n  I3\n\n");
}

}  // namespace
}  // namespace vx::test
