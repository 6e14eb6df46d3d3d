// The harness itself: how it reads the end of a pane's program.
#include <gtest/gtest.h>

#include "tests/e2e/tmux_session.h"

namespace vx::e2e {
namespace {

// tmux says a pane is dead as soon as its terminal closes and fills in the
// status only once it has collected the child, so "1::" comes and goes
// between the two; read as an exit it used to give status 0 for a program
// that ended with 1.
TEST(TmuxHarness, APaneIsOverOnlyOnceTmuxHasItsStatus) {
  struct Case {
    const char* state;
    bool over;
    int status;
  };
  const Case cases[] = {
      {"0::", false, 0},       {"1::", false, 0},        {"", false, 0},          {"1:0:", true, 0},
      {"1:1:", true, 1},       {"1:220:", true, 220},    {"1::11", true, 139},    {"1::SEGV", true, 139},
      {"1::SIGTERM", true, 143}, {"1:0:0", true, 0},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(PaneExitFromState(c.state, &status), c.over) << '"' << c.state << '"';
    if (c.over) {
      EXPECT_EQ(status, c.status) << '"' << c.state << '"';
    }
  }
}

TEST(TmuxHarness, GivesTheExitStatusOfAProgramThatEndsAtOnce) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s(std::vector<std::string>{"sh", "-c", "exit 3"});
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status));
  EXPECT_EQ(status, 3);
}

}  // namespace
}  // namespace vx::e2e
