// Printing the document and the block to a file printer: margins, page
// breaks by document line number, Esc, the not-ready and retry questions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/commands.h"
#include "files_fixture.h"
#include "platform/printer/printer.h"

namespace vx::editortest {
namespace {

using namespace editor;

// Sends the first printer port to a file in the test's directory. Environment variables and
// printer devices belong to the whole process, so both are reset around each test.
class PrintTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    setenv("VENDALUX_LPT1", path("lpt1.out").c_str(), 1);
    // The second port is left without a target, which PrinterNotReady relies on.
    unsetenv("VENDALUX_LPT2");
    SetPrinterDevice(0, nullptr);
    SetPrinterDevice(1, nullptr);
  }
  void TearDown() override {
    SetPrinterDevice(0, nullptr);
    unsetenv("VENDALUX_LPT1");
    FilesTest::TearDown();
  }
  std::string printed() { return ReadFile(path("lpt1.out")); }
};

Lines Numbered(int n) {
  Lines lines;
  for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

std::string Blank(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\r\n";
  return s;
}

// Builds the expected output for lines from to to, both included, each behind the left margin. The
// default of 10 serves the tests that leave the margin setting alone.
std::string Printed(int from, int to, int left = 10) {
  std::string s;
  for (int i = from; i <= to; ++i) s += std::string(size_t(left), ' ') + "line " + std::to_string(i) + "\r\n";
  return s;
}

TEST_F(PrintTest, BlockFromLine30BreaksThePageAfterLine54) {
  directEditor(Numbered(100));
  Block& b = Ed().block;
  b.startLine = 30, b.startCol = 1, b.endLine = 60, b.endCol = BlockToLineEnd;
  // The bounds were set by hand, so the block's texts have to be worked out again before printing.
  RecomputeBlock();
  // The answer is queued first, because the print call asks its question before it returns.
  script({"y"});
  PrintBlockOrDocument();
  EXPECT_EQ(printed(), Blank(6) + Printed(30, 54) + "\f" + Blank(6) + Printed(55, 60) + "\f" + Blank(6));
}

TEST_F(PrintTest, PartialBlockPrintsItsTextOnly) {
  directEditor({"abcdef", "ghijkl"});
  Ed().settings.topMargin = 0;
  Ed().settings.leftMargin = 1;
  Block& b = Ed().block;
  b.startLine = 1, b.startCol = 3, b.endLine = 2, b.endCol = 3;
  RecomputeBlock();
  script({"y"});
  PrintBlockOrDocument();
  EXPECT_EQ(printed(), " cdef\r\n gh\r\n\f");
}

TEST_F(PrintTest, DocumentWithSmallPages) {
  directEditor(Numbered(3));
  Ed().settings.topMargin = 1;
  Ed().settings.leftMargin = 0;
  Ed().settings.linesPerPage = 2;
  script({"y"});
  PrintDocument();
  EXPECT_EQ(printed(), Blank(1) + Printed(1, 2, 0) + "\f" + Blank(1) + Printed(3, 3, 0) + "\f" + Blank(1));
  // Zero lines per page: one page.
  std::filesystem::remove(path("lpt1.out"));
  Ed().settings.linesPerPage = 0;
  script({"y"});
  PrintDocument();
  EXPECT_EQ(printed(), Blank(1) + Printed(1, 3, 0) + "\f" + Blank(1));
}

TEST_F(PrintTest, AnswerNPrintsNothing) {
  directEditor(Numbered(3));
  script({"n"});
  PrintDocument();
  // The file must not even exist, so nothing may reach the printer before the question is
  // answered.
  EXPECT_FALSE(std::filesystem::exists(path("lpt1.out")));
}

TEST_F(PrintTest, EscStopsAfterTheCurrentLineWithAFormFeed) {
  directEditor(Numbered(10));
  Ed().settings.topMargin = 0;
  script({"y<Esc>"});
  PrintDocument();
  EXPECT_EQ(printed(), Printed(1, 1) + "\f");
}

TEST_F(PrintTest, PrinterNotReady) {
  directEditor(Numbered(3));
  Ed().settings.printerPort = "2";
  script({"y"});
  PrintDocument();
  EXPECT_TRUE(sawMessage("Printer not ready."));
}

// Refuses the bytes of chosen writes.
class FlakyPrinter : public PrinterDevice {
 public:
  explicit FlakyPrinter(std::string& out, int failAt) : out_(out), failAt_(failAt) {}
  uint8_t status() override { return PrinterReadyStatus; }
  bool open() override { return true; }
  // Calls are counted from 1 and a refused call counts too, so exactly one write fails and sending
  // the same byte again succeeds.
  bool write(uint8_t byte) override {
    if (++writes_ == failAt_) return false;
    out_.push_back(char(byte));
    return true;
  }
  void close() override {}

 private:
  // The string belongs to the test and is gone by the time TearDown drops the device, so close()
  // and destruction must leave it alone.
  std::string& out_;
  int failAt_;
  int writes_ = 0;
};

TEST_F(PrintTest, RetryPrintsTheLineAgainAndAbortEnds) {
  directEditor({"ab", "cd"});
  Ed().settings.topMargin = 0;
  Ed().settings.leftMargin = 0;
  std::string out;
  SetPrinterDevice(0, std::make_unique<FlakyPrinter>(out, 5));  // the "c" of line 2
  script({"y", "r"});
  PrintDocument();
  EXPECT_TRUE(sawMessage("Retry or Abort?"));
  EXPECT_EQ(out, "ab\r\ncd\r\n\f");

  // Refused in the middle of a line: the retry goes on from the refused
  // byte, so the part already printed does not print twice.
  out.clear();
  SetPrinterDevice(0, std::make_unique<FlakyPrinter>(out, 6));  // the "d" of line 2
  script({"y", "r"});
  PrintDocument();
  EXPECT_EQ(out, "ab\r\ncd\r\n\f");

  out.clear();
  SetPrinterDevice(0, std::make_unique<FlakyPrinter>(out, 5));
  // Abort ends the output where it stands, without the form feed that Esc still sends.
  script({"y", "a"});
  PrintDocument();
  EXPECT_EQ(out, "ab\r\n");
}

}  // namespace
}  // namespace vx::editortest

namespace vx::editortest {
namespace {

// A job the print command refuses (lp and a queue that does not exist)
// is told with what it said, once, and the editor goes on with its text;
// so is a file printer on a full disk.
TEST_F(PrintTest, ALostJobIsToldWithWhatLpOrTheSystemSaid) {
  struct {
    const char* printer;
    const char* said;
  } cases[] = {
      {"|cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1",
       "lp: The printer or class does not exist."},
      {"/dev/full", "/dev/full: No space left on device"},
  };
  for (const auto& c : cases) {
    directEditor(Numbered(3));
    setenv("VENDALUX_LPT1", c.printer, 1);
    SetPrinterDevice(0, nullptr);
    seen.clear();
    script({"y", " "});
    PrintDocument();
    int told = 0;
    for (const std::string& s : seen) told += s.find(c.said) != std::string::npos;
    EXPECT_EQ(told, 1) << c.printer;
    EXPECT_TRUE(sawMessage("The printer did not take the print job:")) << c.printer;
    EXPECT_FALSE(sawMessage("Retry or Abort?")) << "a lost job cannot be retried";
    EXPECT_EQ(LineCount(), 3);
    EXPECT_EQ(std::string(Store().text(2)), "line 2") << "the text as it was";
  }
}

}  // namespace
}  // namespace vx::editortest
