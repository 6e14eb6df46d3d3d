#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/e2e/tmux_session.h"

namespace vx::e2e {
namespace {

// The whole program in a terminal: from the title through loading to the
// main screen of a new, empty customer file, and out again through Quit.
TEST(Program, StartsOnTheMainScreenOfANewFileAndQuitsWithZero) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s(TmuxSession::Program());
  ASSERT_TRUE(s.waitFor("VENDALUX CUSTOMER DATA ENTRY")) << s.screenText();
  EXPECT_TRUE(std::filesystem::exists(s.workDir() + "/VENDALUX.DBF"));
  s.sendKeys({"Escape"});  // an empty file opens on the entry form
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();
  s.sendKeys({"q"});
  ASSERT_TRUE(s.waitFor("Thank you for using VENDALUX 1.0")) << s.screenText();
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);
}

// Without a terminal the program says so and ends with a failure code
// instead of drawing into a pipe.
TEST(Program, RefusesToRunWithoutATerminal) {
  std::string command = "'" + TmuxSession::Program() + "' </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(output.find("needs a terminal"), std::string::npos) << output;
}

}  // namespace
}  // namespace vx::e2e
