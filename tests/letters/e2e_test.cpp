// A letter with the address heading written from the main screen in a
// real terminal: a customer is added, Options / Letters/notes /
// AUTO/HEADING writes the heading into smith.AHD (the name as typed), a
// line is typed in the editor and saved with Alt-X. The heading the menu
// wrote survives as the editor's backup; both files are compared byte
// for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/entry/dates.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/files.h"
#include "text_lines.h"

namespace vx::e2e {
namespace {

TEST(LettersEndToEnd, AnAddressHeadingLetterTypedAndSaved) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  // The program runs in UTC; the date it writes is today's there.
  ::setenv("TZ", "UTC", 1);
  ::tzset();

  TmuxSession s(TmuxSession::Program());
  ASSERT_TRUE(s.waitForAt(2, 24, "Record # :  1 of  0")) << s.screenText();
  ASSERT_TRUE(s.addFirstCustomer("acme corp", "1 main st", "denver", "co")) << s.screenText();

  s.sendText("O");
  ASSERT_TRUE(s.waitFor(" Letters/notes ")) << s.screenText();
  s.sendText("L");
  ASSERT_TRUE(s.waitForAt(59, 15, "ESC=>EXIT LETTERS")) << s.screenText();
  s.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(s.waitForAt(23, 14, "Type in an 8 character filename or")) << s.screenText();
  s.sendText("smith");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("VENDALUX AUTO - HEADING LETTER  MODE")) << s.screenText();
  ASSERT_TRUE(s.waitForAt(1, 25, "F1 => HELP   F6 => PRINT ")) << s.screenText();
  ASSERT_TRUE(s.waitFor("ACME CORP")) << s.screenText();
  s.sendText("Thank you.");
  ASSERT_TRUE(s.waitFor("Thank you.")) << s.screenText();
  s.sendKeys({"M-x"});
  ASSERT_TRUE(s.waitForAt(1, 25, std::string(25, ' '))) << s.screenText();
  ASSERT_TRUE(s.waitForAt(59, 15, "ESC=>EXIT LETTERS")) << s.screenText();
  // Each Esc waits for the screen to answer: two sent at once would be
  // read as Alt-Esc.
  auto gone = [&](int col, int row, const std::string& text) {
    return s.waitUntil([&](const std::vector<std::string>& rows) {
      return rows[size_t(row - 1)].substr(size_t(col - 1), text.size()) != text;
    });
  };
  s.sendKeys({"Escape"});
  ASSERT_TRUE(gone(59, 15, "ESC=>EXIT LETTERS")) << s.screenText();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(gone(60, 9, " Letters/notes ")) << s.screenText();
  s.sendText("Q");
  int status = -1;
  ASSERT_TRUE(s.waitForExit(&status)) << s.screenText();
  EXPECT_EQ(status, 0);

  using letters::CrLfLines, letters::RepeatedLine;
  const std::string date = LongDateToday();
  const std::string blanks20(20, ' ');
  // What the letters menu wrote: a new file's heading, field texts at
  // their widths (no zip, no first contact).
  EXPECT_EQ(vxtest::ReadFile(s.workDir() + "/smith.BAK"),
            RepeatedLine("  ", 8) + CrLfLines({date}) + RepeatedLine("  ", 3) +
                CrLfLines({"ACME CORP" + std::string(11, ' '), "1 MAIN ST" + std::string(11, ' '),
                           "DENVER" + std::string(14, ' ') + "CO" + std::string(10, ' ')}) +
                RepeatedLine(" ", 2) + CrLfLines({"Dear Mr(s)   " + blanks20, "  "}));
  // What the editor saved: the typed line first, trailing blanks dropped.
  EXPECT_EQ(vxtest::ReadFile(s.workDir() + "/smith.AHD"),
            CrLfLines({"Thank you."}) + RepeatedLine("", 7) + CrLfLines({date}) + RepeatedLine("", 3) +
                CrLfLines({"ACME CORP", "1 MAIN ST", "DENVER              CO"}) + RepeatedLine("", 2) +
                CrLfLines({"Dear Mr(s)", ""}));
}

}  // namespace
}  // namespace vx::e2e
