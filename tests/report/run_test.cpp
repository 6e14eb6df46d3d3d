// A run as the user sees it: loading the form and its errors, the
// channel's deliveries to screen, printer and file, the prompts and
// abandoning.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/console.h"
#include "platform/core/memory.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/toolkit.h"
#include "report/command.h"
#include "support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_printer.h"

namespace vx::test {
namespace {

using vxtest::LogPrinter;
using vxtest::PrinterLog;

using rpt::FormColumn;
using rpt::FormDefinition;

// --- loading the form --------------------------------------------------

struct LoadCase {
  const char* name;
  // Runs just before the report and sets up the fault, by writing a damaged file or by limiting
  // memory; empty where the command itself is the fault.
  std::function<void()> prepare;
  const char* command;
  int code;
  const char* message;
};

// The parameter is an index into LoadCases().
class LoadErrors : public ReportTest, public ::testing::WithParamInterface<size_t> {};

// Returns the bytes of a valid form without writing them, so a case can damage one place and leave
// the rest intact.
std::string OneColumnForm() { return rpt::EncodeForm(PlainForm(), {Column("NAME", "", 4)}); }

std::vector<LoadCase> LoadCases() {
  return {
      {"missing form", [] {}, "NOPE", 2, "Report form not found (NOPE.rpt)."},
      {"empty form name", [] {}, " TO SCREEN", 2, "Report form not found (.rpt)."},
      {"signature in other case",
       [] {
         std::string f = OneColumnForm();
         // Byte 0 holds the text's length, and the 15 characters follow from byte 1. Only the
         // letter case changes here, which shows that the comparison is exact.
         f.replace(1, 15, "dbkit rpt v2.80");
         std::ofstream("BAD.rpt", std::ios::binary) << f;
       },
       "BAD", 220, "BAD.rpt not a DBKIT report file."},
      {"signature of other length",
       [] {
         std::string f = OneColumnForm();
         // The text stays correct and its length byte says 14 instead of 15; that alone makes the
         // file a foreign one.
         f[0] = 14;
         std::ofstream("BAD.rpt", std::ios::binary) << f;
       },
       "BAD", 220, "BAD.rpt not a DBKIT report file."},
      {"file shorter than the signature block",
       [] { std::ofstream("BAD.rpt", std::ios::binary) << "\x0f" "DBKIT RPT V2.80"; },
       "BAD", 100, "Error reading report format file BAD.rpt. [ReportForm]"},
      {"truncated inside a column record",
       [] {
         std::string f = OneColumnForm();
         // The definition is complete and the last column record lacks 10 bytes. This counts as a
         // read error, code 100, not as damage, code 218.
         std::ofstream("BAD.rpt", std::ios::binary) << f.substr(0, f.size() - 10);
       },
       "BAD", 100, "Error reading report format file BAD.rpt. [ReportForm]"},
      {"a length byte beyond its field",
       [] {
         std::string f = OneColumnForm();
         // The stored length is one the name field cannot hold. It has to be refused before the
         // text is taken, or the reader would run into the bytes behind the field.
         f[rpt::FirstColumnOffset + rpt::Col::FieldName.offset] = 11;
         std::ofstream("BAD.rpt", std::ios::binary) << f;
       },
       "BAD", 218,
       "BAD.rpt is a damaged report file (a text of a column record is longer than its field). "
       "[ReportForm]"},
      {"more than 128 columns",
       [] {
         std::string f = OneColumnForm();
         // One more than the limit. The file still has a single column record, yet the error is
         // 218 and not the read error 100, so the count is checked before the records are read.
         f[rpt::DefinitionOffset + rpt::Def::ColumnCount] = char(129);
         std::ofstream("BAD.rpt", std::ios::binary) << f;
       },
       "BAD", 218, "BAD.rpt is a damaged report file (more than 128 columns). [ReportForm]"},
      {"no memory for a column",
       [] {
         std::ofstream("T.rpt", std::ios::binary) << OneColumnForm();
         // The budget is set relative to what is already taken, so earlier allocations do not
         // shift the point of failure. 393 more bytes are too few for the column; the next case
         // allows 394 + 100 and gets past it.
         SetMemoryBudget(MemTaken() + 393);
       },
       "T", 217, "Insufficient Memory for Report Form (T.rpt)."},
      {"no memory for the memo line buffer",
       [] {
         std::ofstream("T.rpt", std::ios::binary) << rpt::EncodeForm(PlainForm(), {Column("MEMO", "", 4)});
         // The column fits and about 100 bytes remain, too few for the line buffer that a memo
         // column needs. The column must name the memo field, or no such buffer is asked for.
         SetMemoryBudget(MemTaken() + 394 + 100);
       },
       "T", 217, "Cannot print memos FAKE.DBT [ReportForm]"},
      {"output file name refused", [] {}, "T TO FILE A/B", 220, "A/B.TXT not a valid DOS filename (ReportForm)"},
  };
}

TEST_P(LoadErrors, ReportsCodeAndMessageAndPrintsNothing) {
  LoadCase c = LoadCases()[GetParam()];
  c.prepare();
  // Both fields exist in each case, so no failure can come from the table.
  FakeRows rows({{"NAME", 'C', 4}, {"MEMO", 'M', 10}}, {{{"AB", "x"}}});
  std::string out = screen(c.command, rows, ReportOutcome::Failed);
  // Lifts the limit before the checks, which build strings and messages, and before later tests;
  // it would not end by itself.
  ResetMemoryBudget();
  EXPECT_EQ(ErrorCode(), c.code) << c.name;
  EXPECT_EQ(ErrorMessage(), c.message) << c.name;
  EXPECT_EQ(out, "");
  // The table has not been moved: each of these errors is found before the first row.
  EXPECT_EQ(rows.current(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadErrors, ::testing::Range<size_t>(0, LoadCases().size()));

// A name without an extension finds its file even when the extension is in capitals; a name with
// its own extension is used as it stands.
TEST_F(ReportTest, FormNamesFindTheirFiles) {
  writeFile("report1.RPT", OneColumnForm());
  writeFile("SALES.LST", rpt::EncodeForm(PlainForm("SALES"), {}));
  std::string junk = OneColumnForm();
  // Nineteen characters replace nineteen, bytes 16 to 34, so the offsets of all that follows stay
  // valid.
  junk.replace(16, 19, "anything after it..");  // rest of the signature block is not read
  writeFile("JUNK.rpt", junk);
  FakeRows a({{"NAME", 'C', 4}}, {{{"AB"}}});
  EXPECT_EQ(screen("report1", a), "  AB\n");
  FakeRows b({{"NAME", 'C', 4}}, {{{"AB"}}});
  EXPECT_EQ(screen("SALES.LST", b), "                 SALES\n\n\n") << "one empty detail line";
  FakeRows c({{"NAME", 'C', 4}}, {{{"AB"}}});
  EXPECT_EQ(screen("JUNK", c), "  AB\n");
}

// --- the channel --------------------------------------------------------

class ChannelTest : public ReportTest {
 protected:
  // Printer 0 becomes a device that records into printer_, so a test can read what was printed
  // after the run has ended.
  void SetUp() override {
    ReportTest::SetUp();
    InitToolkit();
    SetPrinterDevice(0, std::make_unique<LogPrinter>(printer_));
  }
  void TearDown() override {
    // The device writes into a member of this fixture and must be gone before the fixture is.
    SetPrinterDevice(0, nullptr);
    ReportTest::TearDown();
  }
  // Passes an empty environment, so screen output goes to the console, where the tests read it by
  // row, and prompts wait for scripted keys.
  ReportOutcome run(const std::string& command, ReportSource& rows) {
    QuietErrors quiet;
    return RunReport(command, rows, {});
  }
  // Row i holds the text of its number in a character field, so it prints left-aligned: row 7 is "
  // 7" and row 12 is "  12".
  static FakeRows numbered(int n) {
    std::vector<FakeRow> r;
    for (int i = 1; i <= n; ++i) r.push_back({{std::to_string(i)}});
    return FakeRows({{"N", 'C', 4}}, r);
  }
  PrinterLog printer_;
};

TEST_F(ChannelTest, ScreenReportEndsWithPromptAndNeverShowsMessage) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  // Leftover text on row 10, below the two report lines; it shows later that the screen was
  // cleared.
  TheConsole().write(1, 10, "old screen", 7);
  TheConsole().gotoXY(30, 5);
  FakeRows rows = numbered(2);
  std::string bottom;
  // Called when the run waits for a key and none is queued. The prompt is gone after the run, so
  // it is read here, and a key must be typed or the wait would not end.
  keys_->onIdle = [&] {
    bottom = TheConsole().rowText(25);
    keys_->type("x");
  };
  EXPECT_EQ(run("T TO SCREEN MESSAGE=\"NOW PRINTING\"", rows), ReportOutcome::Finished);
  EXPECT_EQ(TheConsole().rowText(1).substr(0, 4), "  1 ");
  EXPECT_EQ(TheConsole().rowText(2).substr(0, 4), "  2 ");
  EXPECT_EQ(TheConsole().rowText(10), std::string(80, ' '));
  EXPECT_EQ(std::string(TrimRight(bottom)), "End of Report. Press any key to continue...");
  EXPECT_EQ(TheConsole().rowText(5).find("NOW PRINTING"), std::string::npos);
}

TEST_F(ChannelTest, PrintShowsMessageWhereTheCursorWasAndErasesIt) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  TheConsole().gotoXY(30, 5);
  FakeRows rows = numbered(1);
  SetPrinterDevice(0, std::make_unique<LogPrinter>(printer_));
  // The message is erased before the run returns, so the screen has to be looked at while printing
  // goes on: from inside the device, at the first byte.
  struct Spy : LogPrinter {
    using LogPrinter::LogPrinter;
    bool write(uint8_t b) override {
      if (seen.empty()) seen = TheConsole().text(30, 5, 12);
      if (attr == 0) attr = TheConsole().cell(30, 5).attr;
      return LogPrinter::write(b);
    }
    std::string seen;
    uint8_t attr = 0;
  };
  auto spy = std::make_unique<Spy>(printer_);
  // The device table takes ownership; the plain pointer stays usable for the checks because the
  // spy remains installed until TearDown.
  Spy* s = spy.get();
  SetPrinterDevice(0, std::move(spy));
  EXPECT_EQ(run("T TO PRINT MESSAGE=\"NOW PRINTING\"", rows), ReportOutcome::Finished);
  EXPECT_EQ(s->seen, "NOW PRINTING");
  EXPECT_EQ(s->attr, Attr(11, 1));
  EXPECT_EQ(TheConsole().text(30, 5, 12), std::string(12, ' '));
  EXPECT_EQ(printer_.bytes, "  1\r\n");
  EXPECT_EQ(printer_.jobs, 1) << "the job is handed over at the end";
}

TEST_F(ChannelTest, ScreenAndPrinterCountEachLineOnce) {
  // 30 lines on pages of 10 printed lines; the screen fills after 23 rows
  // and asks for more without starting a page of its own.
  FormDefinition d = PlainForm();
  d.PageLength = 10;
  writeForm("T.rpt", d, {Column("N", "", 4)});
  FakeRows rows = numbered(30);
  std::vector<std::string> prompts;
  keys_->onIdle = [&] {
    prompts.push_back(std::string(TrimRight(TheConsole().rowText(25))));
    keys_->type(" ");
  };
  EXPECT_EQ(run("T TO PRINT TO SCREEN", rows), ReportOutcome::Finished);
  std::string expected;
  for (int i = 1; i <= 30; ++i) {
    expected += "  " + std::to_string(i) + "\r\n";
    // Row 30 fills the third page, so a form feed follows it too, although no row comes after.
    if (i % 10 == 0) expected += "\f";
  }
  EXPECT_EQ(printer_.bytes, expected);
  // 30 lines need one stop when the first screen is full and one at the end. Counting the
  // printer's pages as well would give more prompts.
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], "Press any key for more or ESC to Quit...");
  EXPECT_EQ(prompts[1], "End of Report. Press any key to continue...");
}

TEST_F(ChannelTest, EscAtTheMorePromptAbandons) {
  FormDefinition d = PlainForm();
  // 40 rows do not fit on one screen, so the prompt comes before the end even without a page
  // length.
  d.PageLength = 0;
  FormColumn c = Column("N", "", 4);
  writeForm("T.rpt", d, {c});
  FakeRows rows = numbered(40);
  keys_->onIdle = [&] { keys_->type("<Esc>"); };
  EXPECT_EQ(run("T", rows), ReportOutcome::Abandoned);
  EXPECT_EQ(rows.current(), 21u) << "the record being printed when the user quit";
}

TEST_F(ChannelTest, ScreenOnlyPagesStartWithAPageHeading) {
  FormDefinition d = PlainForm();
  d.NoPageNumber = false;
  // The page length is far above the 30 rows, yet the second screen starts with page 2: with no
  // printer or file, a full screen ends the page.
  d.PageLength = 60;
  writeForm("T.rpt", d, {Column("N", "", 4)});
  FakeRows rows = numbered(30);
  std::string secondScreenTop;
  int waits = 0;
  keys_->onIdle = [&] {
    // The first wait is the prompt for more; at the second, the end prompt, row 1 holds the top of
    // the second screen.
    if (++waits == 2) secondScreenTop = TheConsole().rowText(1);
    keys_->type(" ");
  };
  EXPECT_EQ(run("T", rows), ReportOutcome::Finished);
  EXPECT_EQ(std::string(TrimRight(secondScreenTop)), "Page No. 2");
}

TEST_F(ChannelTest, KeyDuringPrintingPausesAndEscStopsWithoutTotals) {
  FormColumn c = Column("N", "", 4);
  // The summed column, like POSTCODE in the command, would add output at a normal end; without
  // them the empty printer log would prove less.
  c.Total = true;
  FormDefinition d = PlainForm();
  writeForm("T.rpt", d, {c});
  FakeRows rows({{"N", 'N', 4}}, {{{"1"}}, {{"2"}}, {{"3"}}});
  // Queued before the run starts, so the pause comes before the first row reaches the printer.
  keys_->type("p");
  std::string prompt;
  keys_->onIdle = [&] {
    prompt = TheConsole().rowText(25);
    keys_->type("<Esc>");
  };
  EXPECT_EQ(run("T TO PRINT POSTCODE=\"<12>\"", rows), ReportOutcome::Abandoned);
  EXPECT_EQ(std::string(TrimRight(prompt)),
            " PAUSED: Press <Esc> to Cancel report, any other key to continue...");
  EXPECT_EQ(printer_.bytes, "") << "nothing more is printed: no totals, no post codes";
  EXPECT_EQ(TheConsole().rowText(25), std::string(80, ' ')) << "the prompt's window is closed";
}

TEST_F(ChannelTest, OtherKeyAtThePauseGoesOn) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  FakeRows rows = numbered(2);
  keys_->type("p");
  // The "p" only opens the pause and the next key closes it; both rows then print, none lost or
  // doubled.
  keys_->onIdle = [&] { keys_->type("x"); };
  EXPECT_EQ(run("T TO PRINT", rows), ReportOutcome::Finished);
  EXPECT_EQ(printer_.bytes, "  1\r\n  2\r\n");
}

TEST_F(ChannelTest, PrinterWaitShowsStateAndResumesWhenReady) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  FakeRows rows = numbered(2);
  // Not ready for three polls, then ready. No key is scripted, so the run has to leave the wait by
  // itself.
  printer_.notReadyPolls = 3;
  printer_.notReadyStatus = PrinterBit::IoError | PrinterBit::OutOfPaper;
  struct Watch : LogPrinter {
    using LogPrinter::LogPrinter;
    // Called for each query of the printer, which makes it the place to see the window while it is
    // open.
    uint8_t status() override {
      if (++polls == 2) state = TheConsole().rowText(12);  // inside the wait loop
      return LogPrinter::status();
    }
    std::string state;
    int polls = 0;
  };
  auto watch = std::make_unique<Watch>(printer_);
  Watch* w = watch.get();
  SetPrinterDevice(0, std::move(watch));
  EXPECT_EQ(run("T TO PRINT", rows), ReportOutcome::Finished);
  EXPECT_EQ(printer_.bytes, "  1\r\n  2\r\n");
  EXPECT_NE(w->state.find("No paper in printer"), std::string::npos) << w->state;
}

TEST_F(ChannelTest, PrinterWaitWindowTextsAndEscAbandons) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  FakeRows rows = numbered(2);
  // So many polls that the printer does not become ready within the test; Esc is the way out.
  printer_.notReadyPolls = 1000000;
  printer_.notReadyStatus = PrinterBit::IoError;
  std::string state, wait;
  // The poll loop waits between queries; the console clock runs on.
  struct EscLater : LogPrinter {
    EscLater(PrinterLog& l, ScriptedBackend& k, std::string& s, std::string& w)
        : LogPrinter(l), keys(k), state(s), wait(w) {}
    // By the third query the window is drawn. Its two lines are saved first, then Esc is queued
    // for the wait loop to find.
    uint8_t status() override {
      if (++polls == 3) {
        state = TheConsole().rowText(12);
        wait = TheConsole().rowText(13);
        keys.type("<Esc>");
      }
      return LogPrinter::status();
    }
    ScriptedBackend& keys;
    std::string& state;
    std::string& wait;
    int polls = 0;
  };
  SetPrinterDevice(0, std::make_unique<EscLater>(printer_, *keys_, state, wait));
  EXPECT_EQ(run("T TO PRINT", rows), ReportOutcome::Abandoned);
  EXPECT_NE(state.find("Printer NOT Selected"), std::string::npos) << state;
  // The text has 20 characters and is centred in 80 columns: it starts at column 30, which is
  // index 29 in a string counted from 0.
  EXPECT_EQ(state.find("Printer NOT Selected"), size_t((80 - 20) / 2 - 1));
  EXPECT_NE(wait.find("Wait for printer-ready or press <Esc> to cancel report"), std::string::npos);
  EXPECT_EQ(printer_.bytes, "");
  EXPECT_EQ(TheConsole().rowText(12), std::string(80, ' ')) << "the window is closed";
}

TEST_F(ChannelTest, PrinterStateTexts) {
  EXPECT_EQ(PrinterStateText(int(StateOfStatus(PrinterBit::IoError))), "Printer NOT Selected");
  EXPECT_EQ(PrinterStateText(int(StateOfStatus(PrinterBit::IoError | PrinterBit::OutOfPaper))),
            "No paper in printer");
  // Without the error bit the cause is not clear, so the text names both. A status of 0 gives the
  // same text: no error bit is set, but that does not make the printer ready.
  EXPECT_EQ(PrinterStateText(int(StateOfStatus(PrinterBit::OutOfPaper))),
            "Printer not selected or out of paper");
  EXPECT_EQ(PrinterStateText(int(StateOfStatus(0))), "Printer not selected or out of paper");
  EXPECT_EQ(StateOfStatus(PrinterReadyStatus), PrinterState::Ready);
}

TEST_F(ChannelTest, FileAppendAndRecreate) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  // Each run needs its own table, since a finished report leaves the table at its end.
  FakeRows a = numbered(1), b = numbered(2), c = numbered(1);
  // Written in lower case, the name still creates OUT.LST, as the next read shows.
  ASSERT_EQ(run("t to file out.lst", a), ReportOutcome::Finished);
  keys_->onIdle = [&] { keys_->type(" "); };
  ASSERT_EQ(run("T TO FILE OUT.LST APPEND", b), ReportOutcome::Finished);
  EXPECT_EQ(readFile("OUT.LST"), "  1\r\n  1\r\n  2\r\n");
  ::chmod("OUT.LST", 0600);  // a private report stays private when written again
  ASSERT_EQ(run("T TO FILE OUT.LST", c), ReportOutcome::Finished);
  EXPECT_EQ(readFile("OUT.LST"), "  1\r\n");
  struct stat st {};
  ASSERT_EQ(::stat("OUT.LST", &st), 0);
  // The mask removes the file type from st_mode and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A full disk: the box says so, the report is abandoned, and the old
// output file stays as it was, byte for byte, with no work file beside it.
TEST_F(ChannelTest, WriteErrorShowsTheBoxWithItsReasonAndKeepsTheOldFile) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  writeFile("OUT.TXT", "the old report\r\n");
  FakeRows rows = numbered(3);
  std::string line12, line13;
  keys_->onIdle = [&] {
    line12 = TheConsole().rowText(12);
    line13 = TheConsole().rowText(13);
    keys_->type("x");
  };
  {
    // Three rows of 5 bytes make 15, so a limit of 8 is passed within the second row. The block
    // lifts the limit before the checks that follow.
    vxtest::FileSizeLimit full(8);
    EXPECT_EQ(run("T TO FILE OUT", rows), ReportOutcome::Abandoned);
  }
  EXPECT_NE(line12.find("Error Writing Report to File. Press any key to cancel report."), std::string::npos);
  // "Disk is full" has 12 characters, so centred it starts at index 40 - 6 - 1 = 33.
  EXPECT_EQ(line13.find("Disk is full"), size_t((80 - 12) / 2 - 1)) << line13;
  EXPECT_EQ(TheConsole().rowText(12), std::string(80, ' ')) << "the box is closed";
  EXPECT_EQ(readFile("OUT.TXT"), "the old report\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2)
      << "T.rpt and OUT.TXT only";
}

// Output to a file is buffered (64 KiB); a write that failed when the
// buffer filled is found at the next page break, so a long report stops
// there instead of running on to the end.
TEST_F(ChannelTest, WriteErrorStopsAPagedReportAtThePageBreak) {
  rpt::FormDefinition paged = PlainForm();
  paged.PageLength = 10;
  writeForm("T.rpt", paged, {Column("N", "", 4)});
  FakeRows rows = numbered(50000);
  keys_->onIdle = [&] { keys_->type("x"); };
  // Far below the 64 KiB buffer, so the first flush fails, but nothing fails before it.
  vxtest::FileSizeLimit full(4096);
  EXPECT_EQ(run("T TO FILE OUT", rows), ReportOutcome::Abandoned);
  // Rows take 5 to 8 bytes up to row 9999, plus a form feed for every ten, so the buffer fills
  // near row 8200. The run must stop at a page break soon after, not at row 50000.
  EXPECT_LT(rows.current(), 10000u);
  EXPECT_FALSE(std::filesystem::exists("OUT.TXT"));
}

// APPEND onto a file that cannot grow: cut back to its old length, byte for
// byte. A report abandoned by the user leaves the old file too.
TEST_F(ChannelTest, AReportThatDoesNotEndLeavesTheFileAsItWas) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  std::string old(100, 'o');
  writeFile("OUT.LST", old);
  keys_->onIdle = [&] { keys_->type("x"); };
  {
    FakeRows rows = numbered(300);
    // Room for two more rows of 5 bytes: some new bytes can reach the file before the failure, and
    // they have to be taken away again.
    vxtest::FileSizeLimit full(old.size() + 10);
    EXPECT_EQ(run("T TO FILE OUT.LST APPEND", rows), ReportOutcome::Abandoned);
  }
  EXPECT_EQ(readFile("OUT.LST"), old);

  keys_->onIdle = [&] { keys_->type("<Esc>"); };  // at the first "more" prompt
  // Replacing and appending must both leave the old bytes when the user quits; 300 rows are enough
  // to reach the first prompt.
  for (const char* command : {"T TO SCREEN TO FILE OUT.LST", "T TO SCREEN TO FILE OUT.LST APPEND"}) {
    FakeRows rows = numbered(300);
    EXPECT_EQ(run(command, rows), ReportOutcome::Abandoned) << command;
    EXPECT_EQ(readFile("OUT.LST"), old) << command;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
}

TEST_F(ReportTest, BatchModeTellsWhyItStopped) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 4)});
  FakeRows rows({{"N", 'C', 4}}, {{{"1"}}});
  // Index 3 is LPT4, as indexes start at 0. With neither a device nor the environment variable
  // set, the run has no printer to open.
  SetPrinterDevice(3, nullptr);
  unsetenv("VENDALUX_LPT4");
  screen("T TO PRINT PRINTER=LPT4", rows, ReportOutcome::Abandoned);
  EXPECT_EQ(notices_, "Printer NOT Selected\n");

  // A print command that ends with a failure (lp without a printer).
  notices_.clear();
  // The leading bar makes the value a command that receives the job. cat reads all of it first, so
  // the failure comes from the exit status and not from a broken pipe.
  setenv("VENDALUX_LPT4", "|cat >/dev/null; exit 1", 1);
  FakeRows again({{"N", 'C', 4}}, {{{"1"}}});
  screen("T TO PRINT PRINTER=LPT4", again, ReportOutcome::Abandoned);
  unsetenv("VENDALUX_LPT4");
  EXPECT_EQ(notices_, "The printer did not take the whole print job: The print command ended with status 1\n")
      << "a command that says nothing: how it ended";
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

// Damaged forms either load or fail with a message; none crashes, reads
// past its bytes or loops (the run is under ASan in the sanitizer build).
TEST_F(ReportTest, DamagedFormsNeverCrash) {
  // Group, total, memo and several heading lines are all in use, so changed bytes can reach many
  // parts of the loader and the layout.
  FormDefinition d = PlainForm("HEAD");
  d.GroupField = "NAME";
  FormColumn memo = Column("MEMO", "M", 6);
  FormColumn name = Column("NAME", "N;A;M", 4);
  name.Total = true;
  std::string good = rpt::EncodeForm(d, {name, memo, Column("N", "", 3)});
  // A fixed seed gives the same damage on each run, so the round number in a failure is enough to
  // repeat it. The unsigned arithmetic wraps at 32 bits, which the generator relies on.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    std::string f = good;
    for (int flips = 0; flips < 6; ++flips) {
      // Leaves the signature block alone; otherwise most rounds would end at the signature check
      // and test nothing behind it.
      size_t at = rpt::SignatureSize + next() % (f.size() - rpt::SignatureSize);
      // Drops the lowest 8 bits, which repeat in short cycles in a generator of this kind.
      f[at] = char(next() >> 8);
    }
    // Every seventh round, from round 0, also cuts the file at a random length, which may fall
    // inside the signature or be 0.
    if (round % 7 == 0) f.resize(next() % f.size());
    writeFile("T.rpt", f);
    FakeRows rows({{"NAME", 'C', 4}, {"MEMO", 'M', 10}, {"N", 'N', 5}},
                  {{{"AB", "one\r\ntwo", "12"}}, {{"AB", "", "-3"}, true}});
    std::string out;
    ReportEnvironment env;
    env.screenOut = [&](std::string_view s) { out += s; };
    QuietErrors quiet;
    // Clears the code of an earlier round, so that a failure without a code of its own is noticed.
    ClearError();
    ReportOutcome o = RunReport("T TO SCREEN", rows, env);
    // A damaged form may load and print odd text, which is accepted. A failure must carry an error
    // code, and Abandoned is wrong here because nobody quits.
    if (o == ReportOutcome::Failed) EXPECT_NE(ErrorCode(), 0) << "round " << round;
    else EXPECT_EQ(o, ReportOutcome::Finished) << "round " << round;
  }
}

}  // namespace
}  // namespace vx::test
