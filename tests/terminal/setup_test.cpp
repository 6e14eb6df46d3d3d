#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/console.h"
#include "platform/terminal/terminal.h"

namespace vx {
namespace {

// Whatever the test runs on, a TERM that cannot show a full screen (or
// none) is refused with a reason, and no console is set up.
TEST(TerminalSetup, RefusesWithoutAUsableTerminal) {
  const char* was = std::getenv("TERM");
  std::string saved = was ? was : "";
  for (const char* term : {"dumb", ""}) {
    if (*term) setenv("TERM", term, 1);
    else unsetenv("TERM");
    std::string why;
    EXPECT_FALSE(UseTerminalConsole(&why)) << term;
    EXPECT_NE(why.find("terminal"), std::string::npos) << why;
  }
  if (was) setenv("TERM", saved.c_str(), 1);
  EXPECT_FALSE(HaveConsole());
}

}  // namespace
}  // namespace vx
