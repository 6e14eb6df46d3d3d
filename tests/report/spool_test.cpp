// Printing on a spooler: a job piped to a command (lp) is UTF-8 text
// without printer codes or control bytes; a file or device printer keeps
// the PC's bytes; VENDALUX_PRINT_CHARSET chooses either way. A job the
// print command refuses (or a file printer on a full disk) is lost, and
// its reason is told once.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/core/text.h"
#include "platform/printer/printer.h"
#include "platform/toolkit/toolkit.h"
#include "support.h"

namespace vx::test {
namespace {

// Checks printing from the bottom up: first the conversion of bytes to spool text and the wording
// of the failure box as plain functions, then jobs sent through a real shell command or file, and
// finally whole reports. The job tests set VENDALUX_LPT1 before the job begins, write between
// BeginPrintJob and EndPrintJobChecked, then read job.out or take the failure reason. Port,
// environment and pending reason are shared by the whole process, so the fixture resets the
// settings around each test and the order of calls within a test matters.
TEST(SpoolText, IsUtf8OfTheGlyphsWithOnlyLineEndsAndFormFeeds) {
  struct {
    const char* name;
    // A std::string rather than a char pointer, so that the NUL case can carry its length: a, NUL,
    // b, backspace, c, DEL are 6 bytes. Literals are split after a \x escape where the next letter
    // would be read as another hex digit.
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"accents", "CAF\x90 M\x9aLLER, \xa5" "AND\xa3 SE\xa5OR", "CAFÉ MÜLLER, ÑANDú SEÑOR"},
      {"box drawing and shades", "\xc9\xcd\xbb\xba\xb0\xb1\xb2\xdb", "╔═╗║░▒▓█"},
      {"line ends and form feeds stay", "a\r\nb\fc", "a\r\nb\fc"},
      {"escape sequences lose their ESC and BEL", "\x1b]0;T\x07\x1b[2J", "]0;T[2J"},
      {"one-byte print codes of a document", "\x02" "bold\x02 \x13u\x13", "bold u"},
      {"NUL, backspace and DEL", std::string("a\0b\x08" "c\x7f", 6), "abc"},
      {"a tab goes to the next multiple of 8", "ab\tc\r\n\tx", "ab      c\r\n        x"},
      {"a glyph is one column for tabs", "\x82\tx", "é       x"},
      {"the last byte is a non-breaking blank", "\xff", "\u00a0"},
  };
  // Tabs count glyphs, not UTF-8 bytes: after "ab" a tab gives 6 blanks, and after é, two bytes
  // but one column, it gives 7. A line end sets the column back to 0, so the next tab gives 8.
  for (const auto& c : cases) EXPECT_EQ(SpoolTextOf(c.cp437), c.utf8) << c.name;

  SpoolText codes;
  std::string out;
  for (char b : std::string("\x1b@\f\r\n")) codes.add(uint8_t(b), PrintByte::Code, out);
  EXPECT_EQ(out, "") << "every byte of a printer-code string is left out, feeds and line ends too";
}

TEST(PrinterFailureMessage, WrapsTheReasonInTheBoxAndKeepsItsLinesApart) {
  const std::string longLine =
      "lp: Error - the scheduler at printhost.example.com port 631 did not answer; try again later";
  // The first line breaks after "did" at 63 columns, as " not" would make it 67. Since ';'
  // separates lines in the box text, the one in "answer; try" has to become a comma.
  EXPECT_EQ(PrinterFailureMessage(longLine + "\nsecond"),
            "The printer did not take the print job:;"
            "lp: Error - the scheduler at printhost.example.com port 631 did;"
            "not answer, try again later;second;;Press any key...")
      << "cut at a blank within 66 columns; a ';' of the reason is no line break";
  std::string many;
  for (int i = 1; i <= 9; ++i) many += "line " + std::to_string(i) + "\n";
  std::string shown = PrinterFailureMessage(many);
  EXPECT_NE(shown.find(";line 6;"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("line 7"), std::string::npos) << "at most six lines of it";
}

// Variable names count the ports from 1 and the printer calls from 0, so VENDALUX_LPT1 sets port
// 0.
class SpoolTest : public ReportTest {
 protected:
  // The base installs the scripted console before the toolkit starts.
  void SetUp() override {
    ReportTest::SetUp();
    InitToolkit();
    unsetenv("VENDALUX_PRINT_CHARSET");
    for (int p = 0; p < PrinterPorts; ++p) SetPrinterDevice(p, nullptr);
  }
  void TearDown() override {
    for (int p = 1; p <= PrinterPorts; ++p) unsetenv(("VENDALUX_LPT" + std::to_string(p)).c_str());
    unsetenv("VENDALUX_PRINT_CHARSET");
    for (int p = 0; p < PrinterPorts; ++p) SetPrinterDevice(p, nullptr);
    ReportTest::TearDown();
  }
  // A job of text and code bytes on LPT1, as VENDALUX_LPT1 names it;
  // whether it got through.
  static bool printJob(std::string_view text, std::string_view codes) {
    BeginPrintJob(0);
    // If the codes are refused, the text is not tried.
    bool sent = PrinterWrite(0, codes, PrintByte::Code) && PrinterWrite(0, text);
    // The end comes first in the condition: with the operands swapped, a failed write would skip
    // it and leave the job open.
    return EndPrintJobChecked(0) && sent;
  }
  std::string piped() const { return "|cat >> '" + dir_ + "/job.out'"; }
};

TEST_F(SpoolTest, PipesGetUtf8FilesThePcBytesAndTheSettingChoosesEither) {
  // The ESC within the text tells the two forms apart as well: PC bytes keep it, while UTF-8 drops
  // it along with the whole code string.
  const std::string text = "CAF\x90\x1b\r\n\xcd\f", codes = "\x1b@";
  struct {
    const char* charset;  // nullptr: unset
    bool pipe;
    std::string expected;
  } cases[] = {
      {nullptr, true, "CAFÉ\r\n═\f"},
      {nullptr, false, codes + text},
      {"cp437", true, codes + text},
      {"UTF-8", false, "CAFÉ\r\n═\f"},
      {"utf8", true, "CAFÉ\r\n═\f"},
      {"latin1", false, codes + text},  // not a choice: the printer's own
  };
  for (const auto& c : cases) {
    std::string label = std::string(c.charset ? c.charset : "(unset)") + (c.pipe ? " pipe" : " file");
    if (c.charset) setenv("VENDALUX_PRINT_CHARSET", c.charset, 1);
    else unsetenv("VENDALUX_PRINT_CHARSET");
    // The piped command appends, so what an earlier case left would show up in this one.
    std::remove((dir_ + "/job.out").c_str());
    setenv("VENDALUX_LPT1", c.pipe ? piped().c_str() : (dir_ + "/job.out").c_str(), 1);
    EXPECT_TRUE(printJob(text, codes)) << label;
    // Reading at once relies on the end of the job having waited for the command to finish.
    EXPECT_EQ(readFile(dir_ + "/job.out"), c.expected) << label;
  }
}

TEST_F(SpoolTest, ALostJobKeepsWhatTheCommandOrTheSystemSaidForOneCaller) {
  struct {
    // Commands that start with cat drain the pipe first, so they refuse the job by their exit
    // status and not by a broken pipe.
    std::string printer;
    std::string reason;
  } cases[] = {
      {"|cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1",
       "lp: The printer or class does not exist."},
      {"|cat >/dev/null; printf 'lp: Error -\\tscheduler \\033[1mnot\\033[0m\\n  responding\\n' >&2; exit 1",
       "lp: Error - scheduler [1mnot[0m\nresponding"},  // tabs, escapes and blank margins go
      {"|cat >/dev/null; echo 'lp: caf\xc3\xa9 ferm\xc3\xa9' >&2; exit 1", "lp: caf\x82 ferm\x82"},  // UTF-8 to CP437
      {"|cat >/dev/null; exit 3", "The print command ended with status 3"},
      {"|kill -9 $$", "The print command was ended by signal 9"},
      {"/dev/full", "/dev/full: No space left on device"},
  };
  for (const auto& c : cases) {
    setenv("VENDALUX_LPT1", c.printer.c_str(), 1);
    EXPECT_FALSE(printJob("a short job\r\n", "")) << c.printer;
    EXPECT_EQ(TakePrinterFailure(0), c.reason) << c.printer;
    EXPECT_EQ(TakePrinterFailure(0), "") << "told once";
  }
  // A good job after the failures must succeed and leave no reason behind.
  setenv("VENDALUX_LPT1", piped().c_str(), 1);
  EXPECT_TRUE(printJob("through\r\n", ""));
  EXPECT_EQ(TakePrinterFailure(0), "");
}

TEST_F(SpoolTest, ACommandGoneInTheMiddleLosesTheJobAtOnce) {
  // The command exits without reading its input.
  setenv("VENDALUX_LPT1", "|echo 'lp: no default destination' >&2; exit 1", 1);
  BeginPrintJob(0);
  uint8_t status = PrinterReadyStatus;
  // More than the pipe holds, so that a write meets the closed pipe.
  for (int i = 0; i < (1 << 20) && StateOfStatus(status) == PrinterState::Ready; ++i) status = PrinterSend(0, 'x');
  EXPECT_TRUE(PrintJobFailed(0));
  EXPECT_FALSE(PrinterReady(0)) << "nothing more of a lost job is sent";
  // Taken before the job is ended; ending it later must not bring the reason back, as the last
  // check shows.
  EXPECT_EQ(TakePrinterFailure(0), "lp: no default destination") << "known as soon as the job is lost";
  EXPECT_FALSE(EndPrintJobChecked(0));
  EXPECT_FALSE(PrintJobFailed(0));
  EXPECT_EQ(TakePrinterFailure(0), "");
}

TEST_F(SpoolTest, AReportOnASpoolerKeepsItsFeedsAndLosesItsCodes) {
  rpt::FormDefinition d = PlainForm("NAMES");
  d.EjectBefore = true;
  d.EjectAfter = true;
  d.PageTopCodes = "<27>@";
  rpt::FormColumn name = Column("NAME", "Name", 12);
  name.CodesBefore = "<27>E";
  name.CodesAfter = "<27>F";
  writeForm("T.rpt", d, {name});
  setenv("VENDALUX_LPT1", piped().c_str(), 1);
  // These control bytes are field data, not printer codes, so only ESC and BEL go and "]0;X" still
  // prints before BOB.
  FakeRows rows({{"NAME", 'C', 12}}, {{{"CAF\x90 M\x9aLLER"}}, {{"\x1b]0;X\x07" "BOB"}}});
  screen("T TO PRINT PRECODE=\"<18>\" POSTCODE=\"<27>@\"", rows);
  std::string job = readFile(dir_ + "/job.out");
  EXPECT_EQ(job.substr(0, 1), "\f") << "the eject before the report";
  EXPECT_EQ(job.back(), '\f') << "the eject after it";
  EXPECT_NE(job.find("CAFÉ MÜLLER"), std::string::npos) << job;
  EXPECT_NE(job.find("]0;XBOB"), std::string::npos) << job;
  // The cast matters where char is signed: the first byte of É, 0xC3, would be -61 and fail the
  // test for 32 or more.
  for (char c : job)
    EXPECT_TRUE(uint8_t(c) >= 32 || c == '\r' || c == '\n' || c == '\f') << "control byte " << int(c) << " in " << job;
  // Only '@' can be looked for, because the E and F of the column codes also occur in the heading
  // and the names.
  EXPECT_EQ(job.find('@'), std::string::npos) << "no byte of a code string";
}

// The program's report: the box with what lp said, then back.
TEST_F(SpoolTest, ARefusedReportIsToldInABoxOnceAndTheScreenComesBack) {
  writeForm("T.rpt", PlainForm(), {Column("N", "", 6)});
  std::vector<FakeRow> many;
  // Enough rows that the report is still writing when the command has gone; the other case uses
  // just the first 3.
  for (int i = 0; i < 20000; ++i) many.push_back({{std::to_string(i)}});
  struct {
    const char* name;
    const char* printer;
    size_t rows;
  } cases[] = {
      {"refused at the end", "|cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1", 3},
      {"gone in the middle", "|echo 'lp: The printer or class does not exist.' >&2; exit 1", many.size()},
  };
  for (const auto& c : cases) {
    setenv("VENDALUX_LPT1", c.printer, 1);
    TheConsole().clear();
    TheConsole().write(1, 12, "the menu under the report", 7);
    std::vector<std::string> boxes;
    // Each call records the screen and then types a blank to answer "Press any key...", so the
    // number of pictures is the number of times the program waited.
    keys_->onIdle = [&] {
      std::string shown;
      for (int r = 1; r <= ScreenRows; ++r) shown += std::string(TrimRight(TheConsole().rowText(r))) + "\n";
      boxes.push_back(shown);
      keys_->type(" ");
    };
    FakeRows rows({{"N", 'C', 6}}, std::vector<FakeRow>(many.begin(), many.begin() + long(c.rows)));
    QuietErrors quiet;
    EXPECT_EQ(RunReport("T TO PRINT", rows, {}), ReportOutcome::Abandoned) << c.name;
    // An ASSERT, since the checks below read boxes[0].
    ASSERT_EQ(boxes.size(), 1u) << c.name << ": told once";
    EXPECT_NE(boxes[0].find("The printer did not take the print job:"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("lp: The printer or class does not exist."), std::string::npos) << boxes[0];
    EXPECT_EQ(TheConsole().text(1, 12, 25), "the menu under the report") << c.name << ": the screen as it was";
    // The callback refers to boxes, which ends with this pass of the loop.
    keys_->onIdle = nullptr;
  }
}

}  // namespace
}  // namespace vx::test
