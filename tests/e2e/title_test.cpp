/*
 * Runs the title probe in tmux and checks the title screen's layout under several terminal types,
 * its colours, how it takes a window that is too small, and what signals do to it. The probe shows
 * the title, waits for one key, shows the farewell and ends, so each test first waits for the
 * banner and only then sends a key, a signal or a new size. The signal test puts a shell around
 * the probe to see the terminal's modes after it has ended.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/tmux_session.h"

namespace vx::e2e {
namespace {

const std::string Shade(80, '\xB0');
std::string titleProbe() { return VX_TITLE_PROBE; }
const char* const Banner = "VENDALUX 1.0  Sales Contacts";
const char* const Farewell = "Thank you for using VENDALUX 1.0";

#define SKIP_WITHOUT_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

// The parameter is the TERM value the probe runs under; the expected screen is the same for each.
class TitleScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(TitleScreen, ShowsTheBoxedBannerAndQuitsWithZeroOnAKey) {
  SKIP_WITHOUT_TMUX();
  TmuxOptions opt;
  opt.term = GetParam();
  TmuxSession s(titleProbe(), opt);
  ASSERT_TRUE(s.waitForAt(25, 10, Banner)) << s.screenText();
  std::vector<std::string> rows = s.screen();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], Shade);
  EXPECT_EQ(rows[24], Shade);
  // 14 shades, a corner, 49 line characters, a corner and 15 shades make 80, so the box spans
  // columns 15 to 65. The indexes 14 and 64 below are those two columns counted from 0, while
  // text() and waitForAt() count from 1.
  EXPECT_EQ(rows[6], std::string(14, '\xB0') + '\xDA' + std::string(49, '\xC4') + '\xBF' + std::string(15, '\xB0'));
  EXPECT_EQ(rows[10].substr(13, 3), "\xB0\xB3 ");
  EXPECT_EQ(rows[15].substr(14, 1), "\xC0");
  EXPECT_EQ(rows[15].substr(64, 1), "\xD9");
  EXPECT_EQ(s.text(29, 12, 23), "Customers and Prospects");
  EXPECT_EQ(s.text(32, 14, 22), "for the Linux terminal");

  s.sendKeys({"C-c"});  // raw mode: Ctrl-C is a key like any other
  ASSERT_TRUE(s.waitForAt(25, 12, Farewell)) << s.screenText();
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TitleScreen, ::testing::Values("tmux-256color", "screen", "xterm-256color"));

TEST(TitleColours, BlueShadeOnColourAndPlainOnMonochrome) {
  SKIP_WITHOUT_TMUX();
  TmuxSession colour(titleProbe());
  TmuxOptions monoOpt;
  monoOpt.env = {"VENDALUX_MONO=1"};
  TmuxSession mono(titleProbe(), monoOpt);
  ASSERT_TRUE(colour.waitFor(Banner)) << colour.screenText();
  ASSERT_TRUE(mono.waitFor(Banner)) << mono.screenText();
  // The top left cell is shaded, so its colour sequence has to come within the first bytes of the
  // capture.
  std::string firstColour = colour.screenWithAttributes().substr(0, 40);
  EXPECT_NE(firstColour.find("\x1b[34m"), std::string::npos) << firstColour;  // blue in ANSI numbering
  std::string monoScreen = mono.screenWithAttributes();
  // Foreground colours 30 to 37 start with these bytes, so none may occur anywhere on the screen.
  // The shade pattern itself stays, as the row check shows.
  EXPECT_EQ(monoScreen.find("\x1b[3"), std::string::npos) << monoScreen.substr(0, 40);
  EXPECT_EQ(mono.row(1), Shade);
}

TEST(SmallWindow, AsksToEnlargeAndResumes) {
  SKIP_WITHOUT_TMUX();
  TmuxSession s(titleProbe());
  ASSERT_TRUE(s.waitFor(Banner)) << s.screenText();
  s.resize(60, 20);
  ASSERT_TRUE(s.waitFor("Please enlarge the window to 80 x 25")) << s.screenText();
  s.resize(80, 25);
  // Waits for the exact place, not just the text, so the title must be back where it was before
  // the window shrank.
  ASSERT_TRUE(s.waitForAt(25, 10, Banner)) << s.screenText();
  EXPECT_EQ(s.row(25), Shade);
  s.sendKeys({"Enter"});
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);
}

// The pid of the only child of process parent.
int childOf(int parent) {
  // The kernel lists the children of the parent's main thread here. The result stays 0 while there
  // is none or the file cannot be read, and the caller polls until it is positive.
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  int child = 0;
  in >> child;
  return child;
}

bool hasWord(const std::string& screen, const std::string& word) {
  // stty prints a mode that is off with a minus, so "-icanon" must not count as "icanon", nor
  // "echoe" as "echo". The word goes into the pattern as it is and must hold no regex characters.
  return std::regex_search(screen, std::regex("(^|\\s)" + word + "(\\s|$)"));
}

TEST(Signals, InterruptsAreIgnoredAndTerminationRestoresTheTerminal) {
  SKIP_WITHOUT_TMUX();
  // A shell runs the program and then shows the terminal's modes.
  TmuxSession s({"/bin/sh", "-c", "\"$0\"; echo \"exit $?\"; stty -a; sleep 60", titleProbe()});
  ASSERT_TRUE(s.waitFor(Banner)) << s.screenText();
  int program = 0;
  // The pane's own process is the shell, so the probe is its child. Asking for more than 0
  // matters: kill with pid 0 would signal the test's own process group.
  ASSERT_TRUE(s.waitUntil([&](const auto&) { return (program = childOf(s.pid())) > 0; }));
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) ASSERT_EQ(kill(program, sig), 0);
  ASSERT_EQ(kill(program, SIGTERM), 0);
  // The shell reports 128 + 15 = 143; an end by SIGINT would show as 130 and by SIGQUIT as 131.
  ASSERT_TRUE(s.waitFor("exit 143")) << s.screenText();  // ended by SIGTERM, not by the others
  // Only waits for stty's output to arrive, since "-icanon" would match as well; hasWord() decides
  // below whether the mode is on.
  ASSERT_TRUE(s.waitFor("icanon")) << s.screenText();
  std::string text = s.screenText();
  for (const char* mode : {"icanon", "isig", "echo", "icrnl", "ixon", "iexten"})
    EXPECT_TRUE(hasWord(text, mode)) << mode << " not restored:\n" << text;
}

}  // namespace
}  // namespace vx::e2e
