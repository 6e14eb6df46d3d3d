// The telephone in a real terminal: the program dials the current
// customer's main phone on a pseudo-terminal named as COM1, and the test
// reads the Hayes commands on the master side.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"

namespace vx::e2e {
namespace {

TEST(PhoneEndToEnd, DialsTheCurrentCustomerAndRecordsTheMemo) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  vxtest::PtyPair modem;
  TmuxOptions options;
  options.env = {"VENDALUX_COM1=" + modem.slaveName()};
  TmuxSession s(TmuxSession::Program(), options);

  ASSERT_TRUE(s.waitForAt(2, 24, "Record # :  1 of  0")) << s.screenText();
  s.sendText("acme corp");
  s.sendKeys({"Enter", "Enter"});
  s.sendText("denver");
  s.sendKeys({"Enter"});
  s.sendText("co80202");
  s.sendKeys({"Enter"});
  s.sendText("smith");
  s.sendKeys({"Enter"});
  s.sendText("3035550123");
  s.sendKeys({"C-End"});
  ASSERT_TRUE(s.waitForAt(1, 1, "    TopFile  BottomFile")) << s.screenText();

  s.sendText("O");
  ASSERT_TRUE(s.waitFor(" Dial the phone ")) << s.screenText();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("The Main Phone")) << s.screenText();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Please pick up receiver and press any key.")) << s.screenText();
  s.sendText("x");

  const std::string dial = "ATDT13035550123\r", followUp = "ATC0\rATH1\r";
  EXPECT_EQ(modem.readBytes(dial.size(), 20000), dial);
  EXPECT_EQ(modem.readBytes(followUp.size(), 20000), followUp);
  ASSERT_TRUE(s.waitFor("PH. # DIALED: 13035550123")) << s.screenText();
  s.sendText("left a message");
  s.sendKeys({"C-End"});
  auto shows = [](const std::vector<std::string>& rows, std::string_view text) {
    for (const std::string& r : rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  };
  // Back in the Options menu, then out of it (Esc and Q sent together
  // would read as Alt-Q).
  ASSERT_TRUE(s.waitUntil([&](const auto& rows) { return !shows(rows, "PH. # DIALED"); })) << s.screenText();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitUntil([&](const auto& rows) { return !shows(rows, "View/print reports"); })) << s.screenText();
  s.sendText("Q");
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);

  const std::string log = vxtest::ReadFile(s.workDir() + "/MiniMemo.Dat");
  EXPECT_NE(log.find("\r\nACME CORP           13035550123\r\nleft a message"), std::string::npos) << log;
}

}  // namespace
}  // namespace vx::e2e
