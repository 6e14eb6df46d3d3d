/*
 * Checks what raising an error does when it ends the program and when it returns to the caller.
 * With the display on, RaiseError exits, so those cases run as death tests that match the exit
 * status and the text on standard error. With QuietErrors or a fatal handler in place the call
 * returns, and the code and message are read back. This state is shared by the whole process, so
 * the fixture resets it before each test.
 */
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "platform/core/scripted.h"

namespace vx {
namespace {

// Marks on standard error the moment the reporter leaves full-screen
// mode, so a test sees that it happens before the report.
class MarkingBackend : public ScriptedBackend {
 public:
  void leaveFullScreen() override { std::fputs("[full screen left]\n", stderr); }
};

// Called inside the death test statement, so only the child process gets this console.
void UseMarkingConsole() { SetConsole(std::make_unique<Console>(std::make_unique<MarkingBackend>())); }

class ErrorReporter : public ::testing::Test {
 protected:
  void SetUp() override {
    // In this style the child starts the test program anew and runs the test up to the
    // EXPECT_EXIT, so SetUp prepares the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetErrorDisplay(true);
    SetFatalHandler(nullptr);
    ClearError();
  }
};

// The child leaves full-screen mode, writes the report to standard error
// and ends with the code as its exit status.
TEST_F(ErrorReporter, DisplayOnHaltsWithTheCodeAndTheReport) {
  // Codes 0 and 300 end with 255: 0 would pass for success, and an exit status keeps only 8 bits,
  // which would turn 300 into 44. The report is a regular expression, anchored at the start in the
  // first row to pin the mark before the report.
  struct Case {
    int code;
    const char* message;
    int status;
    const char* report;
  } cases[] = {
      {217, "Insufficient memory to open index: PHONE.IND",
       217, "^\\[full screen left\\]\nProgram halted\\.\nError # 217 Insufficient memory\nInsufficient memory to open index: PHONE\\.IND\n$"},
      {222, "Index file corrupted. [Set_Index_To]",
       222, "Error # 222 Corrupted index file\nIndex file corrupted\\. \\[Set_Index_To\\]\n$"},
      {2, "Unable to open index: X.IND", 2, "Error # 2 File not found\n"},
      {77, "no text for this code", 77, "Error # 77\nno text for this code\n$"},
      {0, "a failure without a code", 255, "Error # 0\n"},
      {300, "beyond an exit status", 255, "Error # 300\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          UseMarkingConsole();
          RaiseError(c.code, c.message);
          std::exit(99);  // not reached
        },
        ::testing::ExitedWithCode(c.status), c.report)
        << c.code;
  }
}

// A table closed by the exit handlers may fail too: the program still
// ends once, with the first report and its code.
TEST_F(ErrorReporter, FailureWhileHaltingEndsWithTheFirstCode) {
  // The handler runs during the exit that the second RaiseError starts, so its own RaiseError
  // comes while the program is already ending. The closing $ in the pattern rules out a second
  // report.
  EXPECT_EXIT(
      {
        std::atexit([] { RaiseError(101, "Error writing VENDALUX.DBF [USE]"); });
        RaiseError(222, "Index file corrupted.");
      },
      ::testing::ExitedWithCode(222), "^Program halted\\.\nError # 222 Corrupted index file\nIndex file corrupted\\.\n$");
}

TEST_F(ErrorReporter, MessageIsCutTo255Characters) {
  // The newline before the 255 letters in the pattern makes the length exact; without it a longer
  // line would match too.
  std::string longMessage(300, 'm');
  EXPECT_EXIT(RaiseError(220, longMessage + "TAIL"), ::testing::ExitedWithCode(220),
              "\n" + std::string(255, 'm') + "\n$");
  // From here to the end of the test RaiseError returns, so the stored message can be measured in
  // this process: it is cut like the printed one.
  QuietErrors quiet;
  RaiseError(220, longMessage);
  EXPECT_EQ(ErrorMessage().size(), MaxErrorMessage);
}

TEST_F(ErrorReporter, DisplayOffKeepsTheCodeForTheCaller) {
  {
    // The inner braces end this object's life before the display is checked below.
    QuietErrors quiet;
    RaiseError(221, "No open indexes with VENDALUX [REINDEX]");
    EXPECT_EQ(ErrorCode(), 221);
    EXPECT_EQ(ErrorMessage(), "No open indexes with VENDALUX [REINDEX]");
  }
  EXPECT_TRUE(ErrorDisplay()) << "QuietErrors puts the display back";
  ClearError();
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(ErrorMessage(), "");
}

TEST_F(ErrorReporter, RecordErrorNeverHaltsAndAFatalHandlerReplacesTheExit) {
  RecordError(217, "Insufficient Memory [PushWindow]");
  EXPECT_EQ(ErrorCode(), 217);
  // Static, so that the lambda can set it without a capture.
  static int handled = 0;
  SetFatalHandler([](int code, const std::string&) { handled = code; });
  RaiseError(214, "X.IND  [MakeIndex/INDEX_ON]");
  EXPECT_EQ(handled, 214);
  EXPECT_EQ(ErrorCode(), 214);
  SetFatalHandler(nullptr);
}

// These texts also follow the number in the report of a halt, as in "Error # 217 Insufficient
// memory", so a change of wording shows in both tests.
TEST_F(ErrorReporter, EveryEngineCodeHasItsText) {
  for (auto [code, text] : std::initializer_list<std::pair<int, const char*>>{
           {212, "Request beyond range"}, {213, "End of file found unexpectedly"}, {214, "File already in use"},
           {215, "No database in use"}, {216, "Invalid size"}, {217, "Insufficient memory"},
           {219, "Cannot duplicate file handle"}, {220, "Invalid parameter"}, {221, "Index file not open"},
           {222, "Corrupted index file"}, {223, "Index version mismatch"}, {254, "Toolkit internal error"}})
    EXPECT_EQ(ErrorText(code), text) << code;
}

}  // namespace
}  // namespace vx
