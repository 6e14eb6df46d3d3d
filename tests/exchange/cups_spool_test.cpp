// Printing on today's printers through a private CUPS server (its own
// configuration, a free port on 127.0.0.1, queues whose backend appends
// each job to the file its device URI names). A raw queue shows the job
// as lp handed it over: UTF-8 text with the accented names whole and no
// control bytes but line ends and form feeds. A queue with the Generic
// PDF Printer's PPD (cups-filters) turns it into a PDF, as an office
// printer's filter chain does. A job lp refuses is told with what lp said,
// by vendalux-report and by the program in a real terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "schema/customer_fields.h"
#include "editor/commands.h"
#include "files_fixture.h"
#include "platform/printer/printer.h"
#include "platform/table/table.h"
#include "platform/terminal/cp437.h"
#include "tests/e2e/tmux_session.h"
#include "private_cupsd.h"
#include "tests/support/readiness.h"

namespace vx::editortest {
namespace {

namespace fs = std::filesystem;
using editor::PrintDocument;

constexpr const char* PdfPrinterPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
constexpr const char* CupsFilters = vxtest::PrivateCupsd::Filters;
constexpr auto PollEvery = std::chrono::milliseconds(50);
constexpr auto JobWithin = std::chrono::seconds(60);  // the PDF filters take their time

const std::string Cafe = "CAF\x90 M\x9aLLER", Nandu = "\xa5" "AND\xa3 SE\xa5OR";  // CP437
const std::string CafeUtf8 = "CAFÉ MÜLLER", NanduUtf8 = "ÑANDú SEÑOR";

using vxtest::FreeLocalPort;

int Shell(const std::string& command) {
  int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Polls `done` until it holds or `within` has passed.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
  auto end = std::chrono::steady_clock::now() + within;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(PollEvery);
  }
  return true;
}

bool ValidUtf8(std::string_view s) {
  while (!s.empty()) {
    char32_t u;
    int n = DecodeUtf8(s, u);
    if (n <= 0) return false;
    s.remove_prefix(size_t(n));
  }
  return true;
}

// The bytes of a text job that are neither printable nor a line end or
// form feed.
std::string ControlBytesOf(const std::string& job) {
  std::string found;
  for (char c : job)
    if (uint8_t(c) < 32 && c != '\r' && c != '\n' && c != '\f') found += std::to_string(int(uint8_t(c))) + " ";
  return found;
}

class CupsSpoolTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    if (!vxtest::PrivateCupsd::Installed()) GTEST_SKIP() << "cups-daemon and cups-client are not installed";
    unsetenv("VENDALUX_LPT1");
    unsetenv("VENDALUX_PRINT_CHARSET");
    SetPrinterDevice(0, nullptr);
    ASSERT_EQ(cupsd_.start(path("cups")), "");
    server_ = cupsd_.server();
  }

  void TearDown() override {
    cupsd_.stop();
    unsetenv("VENDALUX_LPT1");
    SetPrinterDevice(0, nullptr);
    FilesTest::TearDown();
  }

  std::string serverLog() const { return cupsd_.log(); }

  // A queue whose jobs are appended to file `out` (lpadmin's other
  // options after it: a PPD, -d for the default).
  void addQueue(const std::string& name, const std::string& out, const std::string& more = "") {
    ASSERT_EQ(cupsd_.addQueue(name, out, more), "");
  }

  // The file once `done` holds for it (or what it holds after the wait).
  std::string job(const std::string& file, const std::function<bool(const std::string&)>& done) {
    std::string got;
    PollUntil(
        [&] {
          got = fs::exists(file) ? ReadFile(file) : "";
          return done(got);
        },
        JobWithin);
    return got;
  }
  // The file once the queue holds no job that is not completed.
  std::string jobsDone(const std::string& file, const std::string& queue) {
    return job(file, [&](const std::string& got) {
      return !got.empty() && vxtest::RunCommand("lpstat -o " + queue + " 2>&1").empty();
    });
  }

  // The customer table with the two accented names (and a third with the
  // escapes a terminal or a printer would act on), and the shipped forms.
  void accentedCustomers() {
    std::vector<FieldSpec> fields;
    for (const auto& f : customer::CustomerFieldDefs)
      fields.push_back({std::string(f.name).substr(0, MaxFieldNameLen), f.type, f.length, 0});
    CreateDbf(path("VENDALUX"), fields);
    Record rec;
    USE(path("VENDALUX"), rec);
    for (const std::string& name : {Cafe, Nandu, std::string("\x1b" "E\x1b[2JZED\x07")}) {
      ClearRecord();
      rec.setText("CUSTOMER", name);
      rec.setText("MAINPHONE", "(617) 555-1212");
      Append();
    }
    CloseDatabases();
    for (const char* form : {"REPORT1.rpt", "REPORT2.rpt", "REPORT3.rpt"})
      fs::copy_file(fs::path(VX_BINARY_DIR) / "forms" / form, path(form));
  }

  // vendalux-report over the table; its standard error in *err.
  int report(const std::string& command, const std::string& env = "", std::string* err = nullptr) {
    const std::string tool = std::string(VX_BINARY_DIR) + "/tools/report/vendalux-report";
    int rc = Shell(env + " LC_ALL=C.UTF-8 " + tool + " VENDALUX '" + command + "' 2>'" + path("report.err") + "'");
    if (err) *err = ReadFile(path("report.err"));
    return rc;
  }

  vxtest::PrivateCupsd cupsd_;
  std::string server_;
};

TEST_F(CupsSpoolTest, ARawQueueGetsUtf8TextWithoutControlBytes) {
  const std::string out = path("raw.out");
  addQueue("vxraw", out, "&& lpadmin -d vxraw");
  accentedCustomers();

  // The phone book with printer codes before it and a form feed after it.
  std::string err;
  ASSERT_EQ(report("REPORT2 TO PRINT PRECODE=\"<27>@<27>E\" POSTCODE=\"<27>F\"", "", &err), 0) << err;
  std::string printed = jobsDone(out, "vxraw");
  EXPECT_TRUE(ValidUtf8(printed)) << printed;
  EXPECT_NE(printed.find(CafeUtf8), std::string::npos) << printed << serverLog();
  EXPECT_NE(printed.find(NanduUtf8), std::string::npos) << printed;
  EXPECT_NE(printed.find("E[2JZED"), std::string::npos) << "the name's text without its ESC and BEL\n" << printed;
  EXPECT_EQ(ControlBytesOf(printed), "") << printed;
  EXPECT_NE(printed.find("\r\n"), std::string::npos);

  // The editor's F6: a document with a print code (Ctrl-P Ctrl-B, bold)
  // and PC letters.
  const size_t before = printed.size();
  directEditor({"Dear customer,", "  thank you \x02" "\x82t\x82\x02 -- \xc9\xcd\xbb"});
  SetPrinterDevice(0, nullptr);
  script({"y"});
  PrintDocument();
  EXPECT_FALSE(sawMessage("did not take")) << "the editor's job went through";
  printed = job(out, [&](const std::string& s) { return s.size() > before; });
  printed = jobsDone(out, "vxraw");
  const std::string document = printed.substr(std::min(before, printed.size()));
  EXPECT_NE(document.find("thank you été -- ╔═╗\r\n"), std::string::npos) << document;
  EXPECT_EQ(ControlBytesOf(document), "") << document;
  EXPECT_TRUE(ValidUtf8(document));
}

TEST_F(CupsSpoolTest, APdfPrinterQueueMakesAPdfOfTheReport) {
  if (access(PdfPrinterPpd, R_OK) != 0 || access((std::string(CupsFilters) + "/texttopdf").c_str(), X_OK) != 0)
    GTEST_SKIP() << "cups-filters is not installed";
  const std::string out = path("pdf.out");
  addQueue("vxpdf", out, std::string("-P ") + PdfPrinterPpd);
  accentedCustomers();
  std::string err;
  ASSERT_EQ(report("REPORT2 TO PRINT", "VENDALUX_LPT1='|lp -d vxpdf'", &err), 0) << err;
  // The PDF comes wrapped in the printer's job language (PJL).
  std::string printed = job(out, [](const std::string& s) {
    size_t pdf = s.find("%PDF-");
    return pdf != std::string::npos && s.find("%%EOF", pdf) != std::string::npos;
  });
  const size_t pdf = printed.find("%PDF-");
  ASSERT_NE(pdf, std::string::npos) << printed.substr(0, 400) << "\n" << serverLog();
  EXPECT_NE(printed.find("%%EOF", pdf), std::string::npos);
  EXPECT_NE(printed.find("/Type /Page", pdf), std::string::npos) << "a page at least";
  EXPECT_EQ(serverLog().find("Job stopped due to filter errors"), std::string::npos) << serverLog();
}

TEST_F(CupsSpoolTest, AJobLpRefusesIsToldWithWhatLpSaid) {
  const int closedPort = FreeLocalPort();
  struct {
    const char* name;
    std::string env;
    const char* said;
  } cases[] = {
      {"no such queue", "VENDALUX_LPT1='|lp -d nosuchqueue'", "The printer or class does not exist."},
      {"no default destination", "", "No default destination."},
      {"no server answering", "CUPS_SERVER=127.0.0.1:" + std::to_string(closedPort), "No default destination."},
  };
  ASSERT_EQ(Shell("lpstat -d 2>&1 | grep -q 'no system default'"), 0) << "the server starts without a default";
  accentedCustomers();
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(report("REPORT2 TO PRINT", c.env, &err), 1) << c.name;
    EXPECT_EQ(err.rfind("vendalux-report: The printer did not take the whole print job: lp: ", 0), 0u)
        << c.name << ": " << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.name << ": " << err;
  }
}

// The program in a real terminal: the reports menu prints the address
// book to a queue that does not exist; the box says what lp said, and a
// key brings the main screen back.
TEST_F(CupsSpoolTest, TheProgramShowsWhatLpSaidAndComesBack) {
  if (!e2e::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  accentedCustomers();
  e2e::TmuxOptions o;
  o.workDir = path("");
  o.env = {"CUPS_SERVER=" + server_, "VENDALUX_LPT1=|lp -d nosuchqueue"};
  e2e::TmuxSession s(e2e::TmuxSession::Program(), o);
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();
  s.sendText("O");
  ASSERT_TRUE(s.waitForAt(60, 3, " View/print reports ")) << s.screenText();
  s.sendText("V");
  ASSERT_TRUE(s.waitForAt(46, 7, " 1 Print address book ")) << s.screenText();
  s.sendText("1");
  ASSERT_TRUE(s.waitFor("The printer did not take the print job:")) << s.screenText();
  EXPECT_TRUE(s.waitFor("The printer or class does not exist.")) << s.screenText();
  s.sendText(" ");
  ASSERT_TRUE(s.waitUntil([](const std::vector<std::string>& rows) {
    for (const std::string& r : rows)
      if (r.find("did not take") != std::string::npos) return false;
    return true;
  })) << s.screenText();
  EXPECT_EQ(s.text(60, 3, 20), " View/print reports ") << "back in the Options menu";
  // Esc, and a wait until the menu is gone (a key sent within the Esc
  // delay would make an Alt key of it).
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitUntil([](const std::vector<std::string>& rows) {
    return rows[2].substr(59, 20) != " View/print reports ";
  })) << s.screenText();
  EXPECT_EQ(s.text(7, 12, 15), "INDEX: CUSTOMER");
  s.sendText("Q");
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vx::editortest
