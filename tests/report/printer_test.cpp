// The printers as VENDALUX_LPTn names them, and a report printed to a
// file printer next to the same report on the screen.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/printer/printer.h"
#include "support.h"

namespace vx::test {
namespace {

// Gives each test ports without a set device and removes the environment variables afterwards, so
// no printer setting leaks into the next test. Ports count from 0 but the variables from 1: port 1
// is VENDALUX_LPT2.
class PrinterTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    for (int p = 0; p < PrinterPorts; ++p) SetPrinterDevice(p, nullptr);
  }
  void TearDown() override {
    for (int p = 1; p <= PrinterPorts; ++p) unsetenv(("VENDALUX_LPT" + std::to_string(p)).c_str());
    ReportTest::TearDown();
  }
  // A failed ASSERT leaves only this helper, not the calling test, so the clean-up after a call
  // still runs.
  static void sendText(int port, std::string_view text) {
    for (char c : text) ASSERT_EQ(StateOfStatus(PrinterSend(port, uint8_t(c))), PrinterState::Ready);
  }
};

TEST_F(PrinterTest, FilePrinterGetsTheScreenBytesPlusCodesAndFormFeeds) {
  rpt::FormDefinition d = PlainForm("LIST");
  d.NoPageNumber = false;
  // Seven lines of page number, date, headings and blanks leave room for three names, so DI goes
  // to page 2. That makes two form feeds: one between the pages and one from EjectAfter.
  d.PageLength = 10;
  d.EjectAfter = true;
  d.PageTopCodes = "<27>@";
  writeForm("T.rpt", d, {Column("NAME", "Name", 6)});
  std::string path = dir_ + "/printer.out";
  setenv("VENDALUX_LPT2", path.c_str(), 1);
  std::vector<FakeRow> names = {{{"ANN"}}, {{"BOB"}}, {{"CY"}}, {{"DI"}}};
  // A finished report leaves its table at the end, so each of the two runs needs its own rows.
  FakeRows screenRows({{"NAME", 'C', 6}}, names), printRows({{"NAME", 'C', 6}}, names);
  // TO FILE keeps the screen's page geometry equal to the printer's.
  std::string shown = screen("T TO SCREEN TO FILE SCR", screenRows);
  screen("T TO PRINT PRINTER=LPT2 PRECODE=\"<18>\"", printRows);
  std::string printed = Lf(readFile(path));
  std::string withoutCodes;
  // Drops the bytes that only the printer gets. This works because none of them occurs in the
  // report's own text.
  for (char c : printed)
    if (c != '\x1b' && c != '@' && c != '\x12' && c != '\f') withoutCodes += c;
  EXPECT_EQ(withoutCodes, shown);
  EXPECT_EQ(printed.substr(0, 33), "\x12Page No. 1\n12/25/91 10:30:00\n\n\x1b@")
      << "PRECODE first, the page-top codes after the page-number lines";
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 2) << printed;
  EXPECT_NE(printed.find("  CY\n\fPage No. 2\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.back(), '\f') << "EjectAfter";
}

TEST_F(PrinterTest, FilePrinterAppends) {
  std::string path = dir_ + "/lpt.out";
  writeFile(path, "before|");
  setenv("VENDALUX_LPT1", path.c_str(), 1);
  EXPECT_TRUE(PrinterReady(0));
  sendText(0, "job one");
  EndPrintJob(0);
  EXPECT_EQ(readFile(path), "before|job one");
}

TEST_F(PrinterTest, PipedJobsAreHandedOverAtTheOutermostEnd) {
  std::string path = dir_ + "/piped.out";
  // The shell writes the end mark once cat has seen the end of its input, so a single mark after
  // both texts shows that one command received the whole job.
  std::string command = "|cat >> '" + path + "'; echo '<end>' >> '" + path + "'";
  setenv("VENDALUX_LPT3", command.c_str(), 1);
  BeginPrintJob(2);
  EXPECT_TRUE(PrinterWrite(2, "HEADING\r\n"));
  BeginPrintJob(2);  // the report inside the invoice's job
  sendText(2, "REPORT\r\n");
  EndPrintJob(2);
  EndPrintJob(2);
  EXPECT_EQ(readFile(path), "HEADING\r\nREPORT\r\n<end>\n");
}

TEST_F(PrinterTest, PrinterThatCannotBeReachedIsNotReady) {
  struct {
    int port;
    const char* value;  // nullptr: unset
  } cases[] = {
      {4, nullptr},                     // only LPT1 has a default
      {1, "/nonexistent/dir/printer"},  // a file that cannot be made
      {1, "|"},                         // a pipe without a command
      {1, "/tmp"},                      // a directory, writable or not
  };
  for (const auto& c : cases) {
    std::string name = "VENDALUX_LPT" + std::to_string(c.port + 1);
    if (c.value) setenv(name.c_str(), c.value, 1);
    else unsetenv(name.c_str());
    EXPECT_FALSE(PrinterReady(c.port)) << name << "=" << (c.value ? c.value : "(unset)");
    EXPECT_EQ(StateOfStatus(PrinterSend(c.port, 'x')), PrinterState::NotSelected);
    // Closes the failed job, so the next case on the same port starts afresh with its own value.
    EndPrintJob(c.port);
  }
  EXPECT_FALSE(PrinterReady(9)) << "there is no LPT10";
}

TEST_F(PrinterTest, UnsetLpt1NeedsLpOnThePath) {
  unsetenv("VENDALUX_LPT1");
  // Copied into a string because the setenv below may invalidate the pointer from getenv.
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", dir_.c_str(), 1);
  EXPECT_FALSE(PrinterReady(0));
  // The script calls cat by its full path, since PATH now holds nothing but the test directory.
  writeFile(dir_ + "/lp", "#!/bin/sh\n/bin/cat > \"" + dir_ + "/lp.out\"\n");
  chmod((dir_ + "/lp").c_str(), 0755);
  EXPECT_TRUE(PrinterReady(0));
  sendText(0, "to cups");
  EndPrintJob(0);
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(readFile(dir_ + "/lp.out"), "to cups");
}

TEST_F(PrinterTest, HandingOverTellsWhetherTheJobGotThrough) {
  std::string file = dir_ + "/lpt.out";
  struct {
    const char* value;
    bool through;
  } cases[] = {
      {"|cat >/dev/null", true},
      {"|cat >/dev/null; exit 1", false},  // as lp does without a printer
      {file.c_str(), true},
      {"/dev/full", false},                // the last bytes fail at the end
  };
  for (const auto& c : cases) {
    setenv("VENDALUX_LPT1", c.value, 1);
    BeginPrintJob(0);
    for (char ch : std::string("a short job\r\n")) PrinterSend(0, uint8_t(ch));
    EXPECT_EQ(EndPrintJobChecked(0), c.through) << c.value;
  }
  // LPT1 still points to /dev/full from the last case, so the outer end reports the loss while the
  // inner one succeeds.
  BeginPrintJob(0);
  BeginPrintJob(0);
  PrinterSend(0, 'x');
  EXPECT_TRUE(EndPrintJobChecked(0)) << "an inner bracket hands nothing over";
  EXPECT_FALSE(EndPrintJobChecked(0));
  EXPECT_TRUE(EndPrintJobChecked(0)) << "no job, nothing lost";
}

TEST_F(PrinterTest, CommandThatEndsEarlyFailsTheJobInsteadOfTheProgram) {
  setenv("VENDALUX_LPT1", "|exit 0", 1);
  uint8_t status = PrinterReadyStatus;
  // The first bytes may be accepted before the closed pipe is noticed, so the loop sends until the
  // status changes, with a limit to keep it finite. By default, writing to such a pipe would end
  // the process with SIGPIPE.
  for (int i = 0; i < 100000 && StateOfStatus(status) == PrinterState::Ready; ++i)
    status = PrinterSend(0, 'x');
  EXPECT_EQ(StateOfStatus(status), PrinterState::NotSelected);
  EXPECT_FALSE(PrinterReady(0)) << "the broken job stays not ready until it is handed over";
  EndPrintJob(0);
}

}  // namespace
}  // namespace vx::test
