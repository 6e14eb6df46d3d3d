#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vx::e2e
