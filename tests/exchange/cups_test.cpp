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
#include "private_cupsd.h"

namespace vx::editortest {
namespace {

using editor::PrintDocument;

constexpr auto PollEvery = std::chrono::milliseconds(50);
constexpr int JobPolls = 600;    // 30 s for a job to reach its file

int Shell(const std::string& command) {
  int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class CupsPrintTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    if (!vxtest::PrivateCupsd::Installed()) GTEST_SKIP() << "cups-daemon and cups-client are not installed";
    ASSERT_EQ(cupsd_.start(path("cups")), "");
    ASSERT_EQ(cupsd_.addQueue("vxq", path("printed.out"), "&& lpadmin -d vxq"), "");
    unsetenv("VENDALUX_LPT1");
    setenv("VENDALUX_PRINT_CHARSET", "cp437", 1);
    SetPrinterDevice(0, nullptr);
  }

  void TearDown() override {
    cupsd_.stop();
    unsetenv("VENDALUX_LPT1");
    unsetenv("VENDALUX_PRINT_CHARSET");
    SetPrinterDevice(0, nullptr);
    FilesTest::TearDown();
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

  vxtest::PrivateCupsd cupsd_;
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
                                                    << cupsd_.log();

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
