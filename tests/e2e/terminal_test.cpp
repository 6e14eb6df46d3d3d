/*
 * Runs the terminal probe in a tmux pane and checks the terminal back end both ways: what it
 * draws, read back from the pane, and what it makes of the keys tmux sends. The probe counts the
 * keys it reads and prints each one's fields on row 10, so a test sends one key and then waits for
 * the next number there. Each test waits for PROBE READY before it sends anything.
 */
#include <gtest/gtest.h>

#include "tests/e2e/tmux_session.h"

namespace vx::e2e {
namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would go on.
#define SKIP_WITHOUT_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

std::string probe() { return VX_TERMINAL_PROBE; }

// The glyph rows the probe draws: codes 0-255, 64 to a row, from row 3.
std::string glyphRow(int r) {
  std::string s;
  // Code 0 shows as a blank, so a space is expected for it. The 64 glyphs and 16 blanks make up
  // the full 80 columns that row() returns.
  for (int i = r * 64; i < r * 64 + 64; ++i) s += i == 0 ? ' ' : char(i);
  return s + std::string(16, ' ');
}

class Probe {
 public:
  explicit Probe(TmuxOptions opt = {}) : s(probe(), std::move(opt)) {}
  // Sends a key and waits for the probe to show it as key number n.
  bool shows(const std::string& want) {
    // Counts even when the wait fails, so call this exactly once for each key the probe reads, or
    // all later numbers are off.
    ++n;
    // The blank at the end closes the last number: "shift=1 " does not match a line with shift=10.
    // The probe pads its line with blanks, so one is there to match.
    return s.waitForAt(1, 10, "#" + std::to_string(n) + " " + want + " ");
  }
  TmuxSession s;
  int n = 0;
};

TEST(TerminalConsole, ShowsEveryCp437Glyph) {
  SKIP_WITHOUT_TMUX();
  TmuxSession s(probe());
  ASSERT_TRUE(s.waitFor("PROBE READY")) << s.screenText();
  for (int r = 0; r < 4; ++r) EXPECT_EQ(s.row(3 + r), glyphRow(r)) << "glyph row " << r << "\n" << s.screenText();
}

TEST(TerminalConsole, KeysTypedInTmuxArriveAsPcKeys) {
  SKIP_WITHOUT_TMUX();
  Probe p;
  ASSERT_TRUE(p.s.waitFor("PROBE READY")) << p.s.screenText();
  struct Case {
    std::vector<std::string> tmuxKeys;
    const char* want;
  };
  // Keys without a character give ch=0 and a scan code. In shift, 1 is Shift, 4 Ctrl and 8 Alt.
  // C-s, C-q, C-z and C-c arrive as characters only while the terminal's flow control and signal
  // keys are off.
  const Case cases[] = {
      {{"a"}, "ch=97 scan=0 shift=0"},
      {{"F1"}, "ch=0 scan=59 shift=0"},
      {{"S-F2"}, "ch=0 scan=85 shift=1"},
      {{"C-Left"}, "ch=0 scan=115 shift=4"},
      {{"C-End"}, "ch=0 scan=117 shift=4"},
      {{"NPage"}, "ch=0 scan=81 shift=0"},
      {{"BTab"}, "ch=0 scan=15 shift=0"},
      {{"M-x"}, "ch=0 scan=45 shift=8"},
      {{"Escape"}, "ch=27 scan=0 shift=0"},  // alone: decided by the Esc delay
      {{"C-s"}, "ch=19 scan=0 shift=4"},
      {{"C-q"}, "ch=17 scan=0 shift=4"},
      {{"C-z"}, "ch=26 scan=0 shift=4"},
      {{"C-c"}, "ch=3 scan=0 shift=4"},
      {{"BSpace"}, "ch=8 scan=0 shift=0"},
      {{"Enter"}, "ch=13 scan=0 shift=0"},
  };
  for (const Case& c : cases) {
    p.s.sendKeys(c.tmuxKeys);
    EXPECT_TRUE(p.shows(c.want)) << c.tmuxKeys[0] << "\n" << p.s.screenText();
  }
  p.s.sendText("\xc3\xa9");  // é is 130 on the PC
  EXPECT_TRUE(p.shows("ch=130 scan=0 shift=0")) << p.s.screenText();
  p.s.sendText("\xe2\x82\xac" "b");  // the euro sign has no code: only a beep, then b
  EXPECT_TRUE(p.shows("ch=98 scan=0 shift=0")) << p.s.screenText();
  // The same Ctrl-Left as C-Left in the table, but given as raw bytes.
  p.s.sendBytes("\x1b[1;5D");
  EXPECT_TRUE(p.shows("ch=0 scan=115 shift=4")) << p.s.screenText();
  p.s.sendKeys({"q"});
  int status = -1;
  ASSERT_TRUE(p.s.waitForExit(&status));
  EXPECT_EQ(status, 0);
}

TEST(TerminalConsole, CursorGoesWhereTheProgramPutsItOrHides) {
  SKIP_WITHOUT_TMUX();
  Probe p;
  ASSERT_TRUE(p.s.waitFor("PROBE READY")) << p.s.screenText();
  // tmux counts cells from 0, so the probe's (5,20) reads as 4,19; the flag before it is 1 while
  // the cursor shows. tmux() keeps the newline at the end of the output.
  auto cursor = [&] { return p.s.tmux({"display-message", "-p", "-t", "vx", "#{cursor_flag} #{cursor_x},#{cursor_y}"}); };
  EXPECT_EQ(cursor().substr(0, 1), "0");
  p.s.sendKeys({"i"});
  ASSERT_TRUE(p.shows("ch=105 scan=0 shift=0"));
  EXPECT_EQ(cursor(), "1 4,19\n");
  p.s.sendKeys({"h"});
  ASSERT_TRUE(p.shows("ch=104 scan=0 shift=0"));
  EXPECT_EQ(cursor().substr(0, 1), "0");
  p.s.sendKeys({"o"});
  ASSERT_TRUE(p.shows("ch=111 scan=0 shift=0"));
  EXPECT_EQ(cursor(), "1 4,19\n");
}

TEST(TerminalConsole, TermChoosesHowShiftedFunctionKeysAreRead) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    const char* term;
    const char* want;
  };
  // The same bytes must give scan 84 or 86 depending on TERM alone. TERM is fixed when a session
  // starts, so each case needs its own probe.
  for (const Case& c : {Case{"linux", "ch=0 scan=84 shift=1"}, Case{"rxvt-unicode", "ch=0 scan=86 shift=1"}}) {
    TmuxOptions opt;
    opt.term = c.term;
    Probe p(opt);
    ASSERT_TRUE(p.s.waitFor("PROBE READY")) << c.term << "\n" << p.s.screenText();
    p.s.sendBytes("\x1b[25~");  // Shift-F1 on the Linux console, Shift-F3 on rxvt
    EXPECT_TRUE(p.shows(c.want)) << c.term << "\n" << p.s.screenText();
  }
}

TEST(TerminalConsole, LeavingFullScreenGivesTheShellModesAndComingBackRestoresTheScreen) {
  SKIP_WITHOUT_TMUX();
  Probe p;
  ASSERT_TRUE(p.s.waitFor("PROBE READY")) << p.s.screenText();
  p.s.sendKeys({"x"});
  ASSERT_TRUE(p.shows("ch=120 scan=0 shift=0"));
  std::vector<std::string> before = p.s.screen();

  p.s.sendKeys({"F10"});
  ASSERT_TRUE(p.s.waitFor("outside: type a line")) << p.s.screenText();
  // A timeout of 0 looks at the screen just once: the probe's drawing must already be gone when
  // the shell text shows.
  EXPECT_FALSE(p.s.waitFor("PROBE READY", 0));
  p.s.sendText("hello");
  ASSERT_TRUE(p.s.waitFor("hello")) << p.s.screenText();  // echoed: the shell's modes are back
  p.s.sendKeys({"Enter"});
  ASSERT_TRUE(p.s.waitForAt(1, 12, "line: hello")) << p.s.screenText();

  std::vector<std::string> after = p.s.screen();
  after[9] = before[9];  // the key line shows F10 now
  // Row 12 now holds the typed line. With rows 10 and 12 taken from the old screen, the comparison
  // covers the other 23.
  after[11] = before[11];
  EXPECT_EQ(after, before) << p.s.screenText();
  p.s.sendKeys({"q"});
  int status = -1;
  ASSERT_TRUE(p.s.waitForExit(&status));
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vx::e2e
