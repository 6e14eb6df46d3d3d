// vendalux-edit in a real terminal: the window from VENDALUX_EDIT_WINDOW,
// typing, word wrap, Ctrl-End saving, the exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace vx::e2e {
namespace {

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(EditTool, EditsAFileInItsWindowAndExitsWithTheResult) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxOptions options;
  options.env = {"VENDALUX_EDIT_WINDOW=10,5,60,20"};
  TmuxSession s(std::vector<std::string>{VX_EDIT_PROGRAM, "note wrap=20"}, options);
  ASSERT_TRUE(s.waitForAt(11, 6, "NOTE.TXT     Line 1     Col 1")) << s.screenText();
  EXPECT_EQ(s.text(10, 5, 1), "\xDA");
  EXPECT_EQ(s.text(60, 20, 1), "\xD9");
  s.sendText("the quick brown fox jumps");
  ASSERT_TRUE(s.waitForAt(11, 8, "fox jumps")) << "word wrap moved the last word on\n" << s.screenText();
  s.sendKeys({"C-End"});
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(s.workDir() + "/note.TXT"), "the quick brown\r\nfox jumps\r\n");

  TmuxOptions sameDirectory;
  sameDirectory.workDir = s.workDir();
  TmuxSession again(std::vector<std::string>{VX_EDIT_PROGRAM, "note"}, sameDirectory);
  ASSERT_TRUE(again.waitForAt(2, 3, "the quick brown")) << again.screenText();
  again.sendKeys({"Escape"});
  ASSERT_TRUE(again.waitForExit(&status)) << again.screenText();
  EXPECT_EQ(status, 1) << "left unchanged";
}

}  // namespace
}  // namespace vx::e2e
