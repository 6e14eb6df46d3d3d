// The main screen's memo editing (Edit-Srch M and H) on the scripted
// console: the memo is edited in the editor, stored in VENDALUX.DBT and
// the record written; an independent dBase reader (python3-dbfread)
// reads it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>

#include "customer/app.h"
#include "customer/app_state.h"
#include "customer/customer_table.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"
#include "tests/support/dbfread.h"
#include "tests/support/fatal.h"
#include "tests/support/scratch_dir.h"

namespace vx::customer {
namespace {

namespace fs = std::filesystem;

using vxtest::HaveDbfread;
using vxtest::Python;
using vxtest::RunCommand;

// Drives the whole program from a queue of steps. RunVendalux runs on the scripted console, and
// when it waits with no typed keys left, the idle handler takes the next steps: a check leaves the
// key count at zero, so the loop goes straight on, while a keys step ends it and lets the program
// read. A check therefore sees the screen after the program has used up the keys queued before it.
class CustomerMemo : public ::testing::Test {
 protected:
  void SetUp() override {
    con_ = &UseScriptedConsole();
    con_->onIdle = [this] {
      while (!steps_.empty() && con_->keysLeft() == 0) {
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
      }
    };
    SetFatalHandler(vxtest::ThrowFatal);
    // Main() outlives a single test, so it is put back to its initial state before each one.
    Main() = MainState{};
  }
  void TearDown() override {
    SetIndexHooks(nullptr);
    CloseDatabases();
  }
  // Queues the script without typing it; the copy is captured because the step runs later, inside
  // RunVendalux.
  void keys(std::string script) {
    steps_.push_back([this, script] { con_->type(script); });
  }
  void check(std::function<void()> look) { steps_.push_back(std::move(look)); }
  std::string at(int col, int r, int len) const { return TheConsole().text(col, r, len); }

  // Stores one customer in a new table. The memo is written first, while the table is open,
  // because the record holds the reference that WriteMemoText returns.
  void makeCustomer(const std::string& name, const std::string& memo) {
    CreateDbf("VENDALUX.DBF", CustomerFieldSpecs());
    Record rec;
    Select(1);
    USE("VENDALUX", rec);
    ClearRecord();
    rec.setText("CUSTOMER", name);
    rec.setMemo("MEMO", WriteMemoText(memo));
    Append();
    CloseDatabases();
  }

  ScriptedBackend* con_ = nullptr;
  std::deque<std::function<void()>> steps_;
  vxtest::ScratchDir scratch_{"vx-custmemo"};
};

TEST_F(CustomerMemo, IsEditedInBothWindowsAndStoredWithTheRecord) {
  makeCustomer("ACME", "old note\r\n");
  check([&] { EXPECT_EQ(at(46, 15, 10), "old note  ") << "the memo shows on the main screen"; });
  keys("EM");
  check([&] {
    EXPECT_EQ(at(55, 13, 16), "Ctrl-End to SAVE");
    // During the edit the heading takes row 15, so the text that stood there on the main screen
    // moves down to row 16.
    EXPECT_EQ(at(46, 15, 12), " >> MEMO << ");
    EXPECT_EQ(at(46, 16, 8), "old note");
  });
  keys("new <Ctrl-End>");
  check([&] { EXPECT_EQ(at(46, 15, 14), "new old note  ") << "the next pass shows the stored memo"; });
  keys("EH");
  check([&] {
    EXPECT_EQ(at(45, 4, 1), "\xDA") << "the tall window";
    EXPECT_EQ(at(46, 5, 12), " >> MEMO << ");
  });
  keys("<Down>second line<Ctrl-End>");
  check([&] {
    EXPECT_EQ(at(46, 15, 12), "new old note");
    EXPECT_EQ(at(46, 16, 11), "second line") << "after H the lower window shows the memo again";
  });
  keys("EM<Shift-F10>y<Ctrl-End>");  // emptied: the record keeps no memo
  check([&] { EXPECT_EQ(at(46, 15, 12), std::string(12, ' ')); });
  keys("EMlast<Ctrl-End>");
  keys("Q");
  EXPECT_EQ(RunVendalux(), 0);
  // A check that was never reached cannot fail, so an empty queue is what proves that all of them
  // ran.
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps were not reached";

  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  std::string out = RunCommand(Python() + R"( -c '
import dbfread
for r in dbfread.DBF("VENDALUX.DBF", char_decode_errors="strict"):
    print(repr(r["CUSTOMER"]), repr(r["MEMO"]))
')");
  EXPECT_EQ(out, "'ACME' 'last'\n");
}

TEST_F(CustomerMemo, AChangedMemoIsReadBackByDbfread) {
  // Starts from an empty memo; Enter is stored as CR LF, and the last line gets no line end of its
  // own.
  makeCustomer("ACME", "");
  keys("EMfirst line<Enter>second line<Ctrl-End>");
  keys("Q");
  EXPECT_EQ(RunVendalux(), 0);
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  std::string out = RunCommand(Python() + R"( -c '
import dbfread
for r in dbfread.DBF("VENDALUX.DBF", char_decode_errors="strict"):
    print(repr(r["MEMO"]))
')");
  EXPECT_EQ(out, "'first line\\r\\nsecond line'\n");
}

}  // namespace
}  // namespace vx::customer
