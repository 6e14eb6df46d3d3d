// Printing through CUPS: with VENDALUX_LPT1 unset, LPT1 goes to `lp`. A
// private cupsd (its own configuration, a port on 127.0.0.1, a queue
// whose backend is a small script that appends each job to a file) takes
// a report and an editor document, and with VENDALUX_PRINT_CHARSET=cp437
// the file must hold exactly the bytes that a file printer gets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "editor/commands.h"
#include "files_fixture.h"
#include "platform/printer/printer.h"
#include "platform/table/table.h"
#include "schema/customer_fields.h"
#include "tests/support/dbfread.h"
#include "tests/support/readiness.h"

namespace vx::editortest {
namespace {

using editor::PrintDocument;

constexpr const char* Cupsd = "/usr/sbin/cupsd";
constexpr auto PollEvery = std::chrono::milliseconds(50);
constexpr int JobPolls = 600;    // 30 s for a job to reach its file
// Another process may take the free port before cupsd binds it: cupsd
// then ends, and the next try has another port.
constexpr int StartTries = 3;

int Shell(const std::string& command) {
  int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class CupsPrintTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    if (access(Cupsd, X_OK) != 0 || Shell("command -v lp >/dev/null && command -v lpadmin >/dev/null") != 0)
      GTEST_SKIP() << "cups-daemon and cups-client are not installed";
    startCupsd();
    unsetenv("VENDALUX_LPT1");
    setenv("VENDALUX_PRINT_CHARSET", "cp437", 1);
    SetPrinterDevice(0, nullptr);
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int st;
      waitpid(pid_, &st, 0);
    }
    unsetenv("CUPS_SERVER");
    unsetenv("VENDALUX_LPT1");
    unsetenv("VENDALUX_PRINT_CHARSET");
    SetPrinterDevice(0, nullptr);
    FilesTest::TearDown();
  }

  void startCupsd() {
    namespace fs = std::filesystem;
    std::string c = path("cups");
    for (const char* d : {"", "/serverbin/backend", "/spool", "/cache", "/state", "/tmp", "/log"})
      fs::create_directories(c + d);
    // cupsd refuses backend directories others can write to.
    for (const char* d : {"", "/serverbin", "/serverbin/backend"}) chmod((c + d).c_str(), 0755);
    // cupsd starts every backend through its helper cups-exec.
    fs::create_directory_symlink("/usr/lib/cups/daemon", c + "/serverbin/daemon");
    std::string backend = c + "/serverbin/backend/vxfile";
    WriteFile(backend,
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct vxfile \"Unknown\" \"VENDALUX test file\"'; exit 0; }\n"
              "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi >> '" + path("printed.out") + "'\n");
    chmod(backend.c_str(), 0700);  // run as the server's own user
    WriteFile(c + "/cups-files.conf", "ServerRoot " + c + "\nServerBin " + c + "/serverbin\nRequestRoot " + c +
                                          "/spool\nCacheDir " + c + "/cache\nStateDir " + c + "/state\nTempDir " + c +
                                          "/tmp\nErrorLog " + c + "/log/error_log\nAccessLog " + c +
                                          "/log/access_log\nPageLog " + c + "/log/page_log\nFileDevice Yes\n");
    std::string failure;
    for (int attempt = 1; attempt <= StartTries; ++attempt) {
      bool ended = false;
      failure = tryCupsd(c, &ended);
      if (failure.empty() || !ended) break;
    }
    ASSERT_EQ(failure, "");
    ASSERT_EQ(Shell("lpadmin -p vxq -v vxfile:/ -E >/dev/null 2>&1 && lpadmin -d vxq"), 0)
        << ReadFile(c + "/log/error_log");
  }

  // Starts cupsd on a free port and waits until it answers: its port
  // takes connections and `lpstat -r` says "scheduler is running" (lpstat
  // exits 0 also when no scheduler answers). "" when it is ready, else
  // why not with the server's log; *ended when cupsd ended by itself.
  std::string tryCupsd(const std::string& c, bool* ended) {
    int port = vxtest::FreeLocalPort();
    if (port == 0) return "no free port on 127.0.0.1";
    WriteFile(c + "/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port) +
                                     "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    pid_ = fork();
    if (pid_ == 0) {
      std::string conf = c + "/cupsd.conf", files = c + "/cups-files.conf";
      execl(Cupsd, Cupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return "cannot start cupsd";
    const std::string server = "127.0.0.1:" + std::to_string(port);
    setenv("CUPS_SERVER", server.c_str(), 1);
    std::string failure = vxtest::WaitUntilReady(
        "cupsd on " + server, pid_, c + "/log/error_log",
        [&] {
          return vxtest::PortAnswers(port) &&
                 vxtest::RunCommand("lpstat -h " + server + " -r 2>&1").find("is running") != std::string::npos;
        },
        vxtest::ServerStartTimeout, ended);
    if (*ended) pid_ = -1;
    return failure;
  }

  // The printed file once it holds `size` bytes (or what it holds after
  // the wait).
  std::string printedOnce(size_t size) {
    std::string got;
    for (int i = 0; i < JobPolls; ++i) {
      got = ReadFile(path("printed.out"));
      if (got.size() >= size) break;
      std::this_thread::sleep_for(PollEvery);
    }
    return got;
  }

  pid_t pid_ = -1;
};

TEST_F(CupsPrintTest, AReportAndAnEditorDocumentReachTheQueueByteForByte) {
  // The phone book without its page-number and time lines, so that two
  // runs print the same bytes; first to a file printer for those bytes.
  const std::string report = std::string(VX_BINARY_DIR) + "/tools/report/vendalux-report";
  ASSERT_EQ(Shell("sed 's/^NoPageNumber .*/NoPageNumber yes/' " + std::string(VX_SOURCE_DIR) +
                  "/forms/REPORT2.form >PHONES.form && " + VX_BINARY_DIR + "/tools/form/vendalux-form compile " +
                  "PHONES.form PHONES.rpt"),
            0);
  {
    std::vector<FieldSpec> fields;
    for (const auto& f : customer::CustomerFieldDefs)
      fields.push_back({std::string(f.name).substr(0, MaxFieldNameLen), f.type, f.length, 0});
    CreateDbf(path("VENDALUX"), fields);
    Record rec;
    USE(path("VENDALUX"), rec);
    rec.setText("CUSTOMER", "ACME WIDGETS");
    rec.setText("MAINPHONE", "(617) 555-1212");
    Append();
    CloseDatabases();
  }
  const std::string run = report + " VENDALUX 'PHONES TO PRINT' 2>report.err";
  ASSERT_EQ(Shell("VENDALUX_LPT1='" + path("reference.out") + "' " + run), 0) << ReadFile(path("report.err"));
  std::string expected = ReadFile(path("reference.out"));
  ASSERT_NE(expected.find("ACME WIDGETS"), std::string::npos) << expected << ReadFile(path("report.err"));
  ASSERT_EQ(Shell(run), 0) << ReadFile(path("report.err"));
  EXPECT_EQ(printedOnce(expected.size()), expected) << "the report through lp and cupsd\n"
                                                    << ReadFile(path("cups/log/error_log"));

  // The editor's document, the same way.
  directEditor({"Dear customer,", "", "  thank you \x82t\x82 -- with PC letters."});
  setenv("VENDALUX_LPT1", path("reference2.out").c_str(), 1);
  SetPrinterDevice(0, nullptr);
  script({"y"});
  PrintDocument();
  std::string document = ReadFile(path("reference2.out"));
  ASSERT_NE(document.find("thank you"), std::string::npos);
  unsetenv("VENDALUX_LPT1");
  SetPrinterDevice(0, nullptr);
  script({"y"});
  PrintDocument();
  EXPECT_EQ(printedOnce(expected.size() + document.size()), expected + document) << "the document after the report";
}

}  // namespace
}  // namespace vx::editortest
