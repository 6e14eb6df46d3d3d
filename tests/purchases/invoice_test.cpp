// Invoice numbers (LASTINV.DAT, the number step) and printed invoices.
#include "fixture.h"
#include "tests/support/file_size_limit.h"
#include "purchases/invoice.h"
#include "purchases/menu.h"

namespace vx::purchases::test {
namespace {

// Each row pairs the content of LASTINV.DAT with the kind and number ParseLastInvoice must make of
// its first line. Blanks around the digits are allowed, blanks between them are not.
TEST(LastInvoice, TheFirstLineIsAWholeNumberOrSaysWhyNot) {
  using Kind = LastInvoice::Kind;
  // The limit is on the value, 15 digits, not on the length: 0000999999999999999 has 19 characters
  // and passes, while 1000000000000000 is one too many. 9223372036854775807 still fits int64_t and
  // is refused all the same, and twenty nines, which do not fit, must come out as TooLarge and not
  // as a wrapped number.
  const std::tuple<std::string, Kind, int64_t> cases[] = {
      {"000001\r\n", Kind::Number, 1},
      {"     2\r\n", Kind::Number, 2},
      {"  41  \n", Kind::Number, 41},
      {"12\r\n99\r\n", Kind::Number, 12},
      {"0\r\n", Kind::Number, 0},
      {"999999999999999\r\n", Kind::Number, 999999999999999},
      {"0000999999999999999\r\n", Kind::Number, 999999999999999},
      {"INV7\r\n", Kind::NoNumber, 0},
      {"12abc\r\n", Kind::NoNumber, 0},
      {"", Kind::NoNumber, 0},
      {"   \r\n", Kind::NoNumber, 0},
      {std::string(6, '\0'), Kind::NoNumber, 0},
      {"1 2\r\n", Kind::NoNumber, 0},
      {std::string(20, ' ') + "5", Kind::NoNumber, 0},  // only 20 characters of the line are read
      {"-3\r\n", Kind::Negative, 0},
      {"-5\r\n", Kind::Negative, 0},
      {"1000000000000000\r\n", Kind::TooLarge, 0},
      {std::string(20, '9'), Kind::TooLarge, 0},
      {"9223372036854775807\r\n", Kind::TooLarge, 0},
  };
  for (const auto& [content, kind, n] : cases) {
    const LastInvoice got = ParseLastInvoice(content);
    EXPECT_EQ(got.kind, kind) << '"' << content << '"';
    // The number counts only for Kind::Number; the 0 in the other rows is a filler and is not
    // compared.
    if (kind == Kind::Number) {
      EXPECT_EQ(got.number, n) << '"' << content << '"';
    }
  }
}

class Invoices : public PurchasesTest {};

TEST_F(Invoices, NumbersFromNothingAreWrittenBeforeTheyAreHandedOut) {
  // Without a file the first number is 000001, filled with zeros; the next is read back from the
  // file and comes right-aligned in six places, filled with blanks.
  EXPECT_EQ(TakeInvoiceNumber(), "000001");
  EXPECT_EQ(vxtest::ReadFile("LASTINV.DAT"), "000001\r\n");
  EXPECT_EQ(TakeInvoiceNumber(), "     2");
  EXPECT_EQ(vxtest::ReadFile("LASTINV.DAT"), "     2\r\n");
  // The two entries are VENDALUX.DBF from SetUp and LASTINV.DAT; a leftover work file would make
  // three.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2) << "no work file is left";
}

// A number is never handed out twice: a LASTINV.DAT the numbering cannot
// go on from gives none, says why, and keeps its bytes.
TEST_F(Invoices, ALastInvoiceFileWithoutANextNumberIsToldAndKept) {
  // The last row parses as a good number, but its successor would need 16 digits, so it has to be
  // refused when the next number is taken.
  const std::pair<std::string, const char*> cases[] = {
      {"none yet\r\n", "holds no invoice number"},
      {"", "holds no invoice number"},
      {std::string(4, '\0'), "holds no invoice number"},
      {"-5\r\n", "holds a negative invoice number"},
      {std::string(20, '9') + "\r\n", "holds a number too large for an invoice"},
      {"9223372036854775807\r\n", "holds a number too large for an invoice"},
      {"999999999999999\r\n", "holds the highest invoice number"},
  };
  for (const auto& [content, why] : cases) {
    SCOPED_TRACE(why);
    vxtest::WriteFile("LASTINV.DAT", content);
    // The look is queued before the blank that closes the box, so it sees the box still open. The
    // init capture is there because a lambda cannot portably capture a structured binding by name.
    check([&, why = why] {
      EXPECT_TRUE(screenHas(std::string("LASTINV.DAT ") + why)) << row(11) << row(12);
      EXPECT_TRUE(screenHas("No invoice number was assigned."));
    });
    keys(" ");
    EXPECT_EQ(TakeInvoiceNumber(), "");
    expectAllStepsRun();
    EXPECT_EQ(vxtest::ReadFile("LASTINV.DAT"), content);
  }
  // The last number that fits: "INV #" and 15 digits fill INVOICE whole.
  vxtest::WriteFile("LASTINV.DAT", "999999999999998\r\n");
  const std::string last = TakeInvoiceNumber();
  EXPECT_EQ(last, "999999999999999");
  EXPECT_EQ(InvoiceText(last), "INV #999999999999999");
}

// Refused, the number step stores the line without a number, as after a
// write failure: the continue question follows.
TEST_F(Invoices, ARefusedNumberLeavesTheLineWithoutOne) {
  vxtest::WriteFile("LASTINV.DAT", "-5\r\n");
  InvoiceChoice got;
  {
    PurchaseFiles files;
    // "y" asks for a number and 0 for the automatic one; -5 in the file refuses it, and the blank
    // of the next step closes the box.
    keys("y0<Enter>");
    keys(" ");
    got = AssignInvoiceNumber();
  }
  expectAllStepsRun();
  EXPECT_FALSE(got.confirmed);
  EXPECT_EQ(vxtest::ReadFile("LASTINV.DAT"), "-5\r\n");
}

// A LASTINV.DAT that cannot be written (a full disk, a directory in its
// place): the reason is shown, no number is handed out, the file keeps its
// bytes and the number step ends as if none was asked for.
TEST_F(Invoices, ALastInvoiceFileThatCannotBeWrittenIsToldAndKeptAsItWas) {
  // Both rows must fail on the write and not on reading the old number: the first file holds a
  // good 7, and the second is a directory under the file's name.
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"full disk", [] { vxtest::WriteFile("LASTINV.DAT", "     7\r\n"); }, "File too large"},
      {"directory", [] { fs::create_directory("LASTINV.DAT"); }, "LASTINV.DAT could not be written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("LASTINV.DAT");
    c.make();
    // A directory has no bytes to compare, so it is not read; further down, the is_directory test
    // comes first for the same reason.
    std::string before = fs::is_directory("LASTINV.DAT") ? "" : vxtest::ReadFile("LASTINV.DAT");
    // The table is written before the size limit starts, since a limit of 3 bytes would stop this
    // write too.
    purchases({{"ZULU TRADING", "P1", 1, "INV #     7"}});
    InvoiceChoice got;
    {
      PurchaseFiles files;
      keys("y0<Enter>");
      check([&] {
        EXPECT_TRUE(screenHas("Sorry. LASTINV.DAT could not be written.")) << row(12);
        EXPECT_TRUE(screenHas(c.reason));
      });
      keys(" ");
      // Three bytes are fewer than the eight of "     8\r\n", so the new number cannot be written
      // whole. Declared after files, the limit is also lifted before the tables close.
      vxtest::FileSizeLimit full(3);
      got = AssignInvoiceNumber();
    }
    expectAllStepsRun();
    EXPECT_FALSE(got.confirmed);
    EXPECT_TRUE(fs::is_directory("LASTINV.DAT") || vxtest::ReadFile("LASTINV.DAT") == before);
    // A work file is known by the '~' in its name.
    for (const auto& entry : fs::directory_iterator("."))
      EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << "a work file is left";
  }
}

// One run of the number step: the keys typed and what must come back. The text is compared to the
// last blank, and confirmed is apart from it, because a declined number still leaves its text.
struct NumberCase {
  const char* name;
  std::string keys;
  std::string text;
  bool confirmed;
  std::string lastInv;  // LASTINV.DAT afterwards ("" when absent)
};

TEST_F(Invoices, TheNumberStepTypedAutomaticPickedOrDeclined) {
  purchases({{"ZULU TRADING", "P1", 1, "INV #     7"}, {"ACME CORP", "P2", 2, "SPECIAL 12"}});
  // Typed and picked texts come back filled to the 20 characters of INVOICE, an automatic one as
  // it is, "INV #000001" with 11. A number taken and then declined stays used: LASTINV.DAT keeps
  // 000001.
  const NumberCase cases[] = {
      {"typed", "y57<Enter>y", padded("INV #57", 20), true, ""},
      {"automatic", "y0<Enter>y", "INV #000001", true, "000001\r\n"},
      {"declined after the number was taken", "y0<Enter>n", "INV #000001", false, "000001\r\n"},
      {"not asked for", "n", "", false, ""},
      // Purchase.ind order: ACME CORP's line comes first.
      {"picked from the list", "y00<Enter><Down><Enter>y", padded("INV #     7", 20), true, ""},
      {"picked, kept as it is", "y00<Enter><Enter>y", padded("SPECIAL 12", 20), true, ""},
      // The field is asked again holding "00"; Ctrl-Y clears it.
      {"list left with Esc, then typed", "y00<Enter><Esc><Ctrl-Y>8<Enter>y", padded("INV #8", 20), true, ""},
      {"Esc in the number field takes no number", "y0<Esc>y", padded("INV #0", 20), true, ""},
      {"Esc keeps what was typed", "y57<Esc>y", padded("INV #57", 20), true, ""},
      {"a blank number is no number", "y<Enter>", "", false, ""},
      {"nor after Esc", "y<Esc>", "", false, ""},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the file, so the automatic ones get 000001 whatever ran before.
    fs::remove("LASTINV.DAT");
    InvoiceChoice got;
    {
      PurchaseFiles files;
      keys(c.keys);
      got = AssignInvoiceNumber();
    }
    expectAllStepsRun();
    // A step leaves the queue as soon as its keys are typed, so keys that nobody read show up only
    // here.
    EXPECT_EQ(con_->keysLeft(), 0u);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.confirmed, c.confirmed);
    EXPECT_EQ(vxtest::ReadFile("LASTINV.DAT"), c.lastInv);
  }
}

TEST_F(Invoices, AfterEscTheBoxShowsWhatWasTyped) {
  PurchaseFiles files;
  // <Right> passes over one blank column, so 12 and 34 end up as "12 34".
  keys("y12<Right>34<Esc>");
  check([&] {
    EXPECT_EQ(at(22, 8, 13), "Inv Num is : ");
    EXPECT_EQ(at(35, 8, 6), "12 34 ");
  });
  keys("y");
  InvoiceChoice got = AssignInvoiceNumber();
  expectAllStepsRun();
  EXPECT_EQ(got.text, padded("INV #12 34", 20));
  EXPECT_FALSE(fs::exists("LASTINV.DAT"));
}

TEST_F(Invoices, DoubleZeroWithNoLinesSaysSoAndAsksAgain) {
  PurchaseFiles files;
  keys("y00<Enter>");
  // The field comes back still holding "00", so it is cleared before the 5 is typed.
  keys("<Ctrl-Y>5<Enter>");
  check([&] {
    EXPECT_EQ(at(22, 8, 13), "Inv Num is : ");
    EXPECT_EQ(at(35, 8, 3), "5  ");
  });
  keys("y");
  InvoiceChoice got = AssignInvoiceNumber();
  expectAllStepsRun();
  EXPECT_EQ(got.text, padded("INV #5", 20));
  EXPECT_TRUE(got.confirmed);
  EXPECT_GE(con_->nowMs(), 1500u) << "the message shows for 1.5 seconds";
}

TEST_F(Invoices, TheHeadingHasSixLinesAtTheFieldWidths) {
  // The name stands between 29 stars on each side, 78 characters with its 20. The third line is a
  // single blank, not empty, and one blank parts the padded city from the state.
  EXPECT_EQ(InvoiceHeading(padded("ACME CORP", 20), padded("1 MAIN ST", 20), padded("DENVER", 20), "CO"),
            "************************** I N V O I C E   F O R ***************************\r\n" +
                std::string(29, '*') + "ACME CORP           " + std::string(29, '*') + "\r\n" +
                " \r\n"
                "ACME CORP           \r\n"
                "1 MAIN ST           \r\n"
                "DENVER               CO\r\n");
}

class PrintingInvoices : public PurchasesTest {
 protected:
  void SetUp() override {
    PurchasesTest::SetUp();
    copyForm("Invoice");
    // The customer's two lines stand around another customer's, and the second has no invoice
    // text, so choosing by customer and choosing by invoice give different results.
    purchases({{"ACME CORP", "A-1", 10, "INV #     1"},
               {"ZULU TRADING", "Z-9", 99, "INV #     9"},
               {"ACME CORP", "B-2", 20, ""}});
  }
  void printInvoice() {
    PurchaseFiles files;
    PrintInvoice(padded("ACME CORP", 20), padded("1 MAIN ST", 20), padded("DENVER", 20), "CO");
  }
  // Built by the function that PrintInvoice's output is checked against, so these tests cover
  // where the heading stands; its layout is checked by the test above.
  const std::string heading_ =
      InvoiceHeading(padded("ACME CORP", 20), padded("1 MAIN ST", 20), padded("DENVER", 20), "CO");
};

TEST_F(PrintingInvoices, AllOfTheCustomersLinesPrintAfterTheHeadingAsOneJob) {
  keys("<Enter>");
  printInvoice();
  expectAllStepsRun();
  expectCustomerUnmoved();
  EXPECT_EQ(printer_.jobs, 1);
  // ASSERT and not EXPECT: with fewer bytes than the heading, the substr below would throw.
  ASSERT_EQ(printer_.bytes.substr(0, heading_.size()), heading_);
  const std::string report = printer_.bytes.substr(heading_.size());
  EXPECT_NE(report.find("A-1"), std::string::npos) << report;
  EXPECT_NE(report.find("B-2"), std::string::npos) << "a line without an invoice text is printed too";
  EXPECT_EQ(report.find("Z-9"), std::string::npos) << "another customer's line";
}

TEST_F(PrintingInvoices, AnInvoiceOfAnotherCustomerPrintsNothing) {
  keys("<Down><Enter>");  // Only specific invoice number
  keys("<Down><Down><Enter>");  // ZULU TRADING's line, last in Purchase.ind order
  check([&] { EXPECT_TRUE(screenHas("No records to print. Press a key.")); });
  keys("x");
  printInvoice();
  expectAllStepsRun();
  // Not even the heading may go out, so the lines have to be looked for before the job starts.
  EXPECT_EQ(printer_.bytes, "");
  EXPECT_EQ(printer_.jobs, 0);
}

TEST_F(PrintingInvoices, OneInvoiceOfTheCustomerPrintsOnlyItsLines) {
  keys("<Down><Enter>");
  keys("<Enter>");  // ACME CORP's first line, INV #     1
  printInvoice();
  expectAllStepsRun();
  // The min keeps substr from throwing when too little was printed; the missing A-1 then fails the
  // test instead.
  const std::string report = printer_.bytes.substr(std::min(heading_.size(), printer_.bytes.size()));
  EXPECT_NE(report.find("A-1"), std::string::npos) << report;
  EXPECT_EQ(report.find("B-2"), std::string::npos) << report;
}

TEST_F(PrintingInvoices, APrinterThatIsNotReadyPrintsNothingAndSaysNothing) {
  printer_.ready = false;
  keys("<Enter>");
  printInvoice();
  expectAllStepsRun();
  EXPECT_EQ(con_->keysLeft(), 0u);
  EXPECT_EQ(printer_.bytes, "");
}

TEST_F(PrintingInvoices, WithoutTheFormOnlyTheHeadingIsPrintedAndTheFormIsToldMissing) {
  fs::remove("Invoice.rpt");
  keys("<Enter>");
  check([&] { EXPECT_TRUE(screenHas("Report form not found (INVOICE.rpt).")) << row(12); });
  keys(" ");
  printInvoice();
  EXPECT_EQ(printer_.bytes, heading_);
  EXPECT_EQ(printer_.jobs, 1);
}

// lp refusing the invoice's job (heading and report in one) is told
// once, by the invoice that hands the job over, with what lp said.
TEST_F(PrintingInvoices, AJobLpRefusesIsToldOnceWithWhatLpSaid) {
  // The command reads the whole job before it fails, so the refusal comes from its exit status and
  // its message, not from a broken pipe.
  setenv("VENDALUX_LPT1", "|cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1", 1);
  // The log printer is taken away so that the job goes to the command set above.
  SetPrinterDevice(0, nullptr);
  int told = 0;
  keys("<Enter>");
  check([&] { told += screenHas("lp: The printer or class does not exist."); });
  keys(" ");
  // This step is meant to stay in the queue: it would run only if something waited for a key after
  // the box, and would then count a second telling.
  check([&] { told += screenHas("lp: The printer or class does not exist."); });  // a second box
  printInvoice();
  unsetenv("VENDALUX_LPT1");
  EXPECT_EQ(told, 1);
  EXPECT_EQ(steps_.size(), 1u) << "nothing more waited for a key after the box";
  // The step left over refers to the local told, so it must not outlive the test.
  steps_.clear();
}

}  // namespace
}  // namespace vx::purchases::test
