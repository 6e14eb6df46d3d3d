// vendalux-edit in a real terminal: the window from VENDALUX_EDIT_WINDOW,
// typing, word wrap, Ctrl-End saving, the exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/tmux_session.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::e2e {
namespace {

// Reads in binary so that the CR LF pairs the tests compare stay as written; a file that cannot be
// opened gives an empty string.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(EditTool, EditsAFileInItsWindowAndExitsWithTheResult) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxOptions options;
  options.env = {"VENDALUX_EDIT_WINDOW=10,5,60,20"};
  // The words up to "fox" take 19 columns, 20 with the blank after them, and typing on moves "fox"
  // down too: the lines become 15 and 9 characters long. The name gets the extension .TXT and
  // keeps its lower case on disk, while the status line shows it in capitals.
  TmuxSession s(std::vector<std::string>{VX_EDIT_PROGRAM, "note wrap=20"}, options);
  ASSERT_TRUE(s.waitForAt(11, 6, "NOTE.TXT     Line 1     Col 1")) << s.screenText();
  EXPECT_EQ(s.text(10, 5, 1), "\xDA");
  EXPECT_EQ(s.text(60, 20, 1), "\xD9");
  s.sendText("the quick brown fox jumps");
  ASSERT_TRUE(s.waitForAt(11, 8, "fox jumps")) << "word wrap moved the last word on\n" << s.screenText();
  s.sendKeys({"C-End"});
  // Starts at -1 so that a status that was not filled in cannot pass for the expected 0.
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(s.workDir() + "/note.TXT"), "the quick brown\r\nfox jumps\r\n");

  TmuxOptions sameDirectory;
  sameDirectory.workDir = s.workDir();
  // The second session runs in the first one's directory, so s must stay alive until it ends. No
  // window is set here, so the text begins at column 2, row 3, inside the border and under the
  // status line.
  TmuxSession again(std::vector<std::string>{VX_EDIT_PROGRAM, "note"}, sameDirectory);
  ASSERT_TRUE(again.waitForAt(2, 3, "the quick brown")) << again.screenText();
  again.sendKeys({"Escape"});
  ASSERT_TRUE(again.waitForExit(&status)) << again.screenText();
  EXPECT_EQ(status, 1) << "left unchanged";
}

// What the README tells of the exit status is what each key that ends
// the edit gives, with the file saved or left as it says.
TEST(EditTool, EachExitKeyGivesTheStatusTheReadmeNames) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string readme = vxtest::ReadProse(VX_SOURCE_DIR "/README.md");
  struct Case {
    std::vector<std::string> keys;
    int status;
    const char* file;  // afterwards
    const char* documented;
    const char* question = nullptr;  // answered Y once it shows
  } cases[] = {
      {{"M-x"}, 0, "x\r\n", "Alt-X, Ctrl-K D or Ctrl-W give 0 for an unchanged file"},
      {{"y", "M-x"}, 1, "yx\r\n", "and save a changed one with status 1"},
      {{"y", "C-End"}, 0, "yx\r\n", "Ctrl-End saves and gives 0"},
      {{"C-y", "C-End"}, 2, "x\r\n", "except that text emptied by deleting is not saved and gives 2"},
      {{"y", "Escape"}, 1, "x\r\n", "Esc, Alt-Q or Ctrl-K Q give 1", "Abandon changes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.documented);
    // The phrase must stand in the README word for word, so rewording either side means changing
    // both.
    EXPECT_NE(readme.find(c.documented), std::string::npos);
    vxtest::ScratchDir dir("vx-edit-exit", vxtest::ScratchDir::Enter::No);
    // Each case gets its own directory and the same one-line file, so what one case saves cannot
    // reach the next.
    vxtest::WriteFile(dir.path() / "NOTE.TXT", "x\r\n");
    TmuxOptions options;
    options.workDir = dir.str();
    TmuxSession s(std::vector<std::string>{VX_EDIT_PROGRAM, "note nobackup"}, options);
    // Keys are sent once the editor has drawn its status line, so that none arrives before it is
    // ready to read.
    ASSERT_TRUE(s.waitFor("NOTE.TXT")) << s.screenText();
    s.sendKeys(c.keys);
    if (c.question) {
      // The answer waits for the question to appear; sent earlier, the y could be taken as
      // something other than the reply.
      ASSERT_TRUE(s.waitFor(c.question)) << s.screenText();
      s.sendKeys({"y"});
    }
    int status = -1;
    ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(ReadFile(dir.str() + "/NOTE.TXT"), c.file);
  }
}

}  // namespace
}  // namespace vx::e2e
