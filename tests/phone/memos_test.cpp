// Call memos and the memo log: MiniMemo.Dat byte for byte after the
// calls, and the log opened in the editor.
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/files.h"
#include "tests/phone/fixture.h"
#include "tests/support/file_size_limit.h"

namespace vx::phonetest {
namespace {

using phone::IncomingCall;
using phone::MemoLog;
using phone::OutgoingCall;

const std::string Customer = "ACME CORP           ";  // CUSTOMER, 20 characters
// The blank line that opens each record in the log, whatever the kind of call.
const std::string Spacer(38, ' ');
const std::string Stamp(FixedStamp);

// The last line gets its CR LF too, so records can be joined with + just as they follow each other
// in the log.
std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// 40 is the width at which a typed memo line is stored. Lines left untouched keep their shorter
// starting blanks instead: 26 for an outgoing call, 29 for an incoming one.
std::string padded(std::string text, size_t width = 40) {
  text.resize(width, ' ');
  return text;
}

using CallMemos = PhoneTest;

TEST_F(CallMemos, OutgoingCallsAppendTheirRecordsTheFirstWithTheReminder) {
  bool looked = false;
  // Called when the program waits for a key and none is left. It may come before the memo screen
  // or more than once, so it returns until the screen is there and types the memo a single time.
  line_->onIdle = [&] {
    if (looked || !screenShows("PH. # DIALED:")) return;
    looked = true;
    EXPECT_EQ(at(27, 13, 25), "PH. # DIALED: 13035550123");
    EXPECT_EQ(at(18, 19, 21), "Customer:   ACME CORP");
    EXPECT_EQ(at(19, 9, 43), " you wish to record it  or \"ESC\" to cancel ");
    EXPECT_EQ(attrAt(19, 8), Attr(11, 0));
    EXPECT_TRUE(screenShows("OUTGOING CALL"));
    type("called about<Enter>the order<Ctrl-End>");
  };
  type("x");  // the receiver is up
  OutgoingCall("3035550123", Customer);
  EXPECT_TRUE(looked);
  // Without EXTEN.PAR there is no local area code, so the number is dialed in full with a 1 in
  // front.
  EXPECT_EQ(line_->bytes(), "ATDT13035550123\rATC0\rATH1\r");
  const std::string first = crlf({Spacer, " <<<< ALT X will save the file >>>>   ",
                                  "----------Out Going Call--------------", Customer + "13035550123",
                                  padded("called about"), padded("the order"), Stamp});
  // Stops the test here on a difference, since the second comparison builds on this text.
  ASSERT_EQ(read("MiniMemo.Dat"), first);

  // A second call, local this time, memo untouched: six lines, the
  // 7-digit number dialed, the memo's starting blanks; Ctrl-Q records.
  write("EXTEN.PAR", "303\r\n555\r\n");
  line_->onIdle = nullptr;
  type("x<Ctrl-Q>");
  // Area code 303 and exchange 555 are both in the EXTEN.PAR just written, so 3035550123 is
  // shortened to 5550123. The log already exists, so the reminder line is not written again.
  OutgoingCall("3035550123", Customer);
  EXPECT_EQ(read("MiniMemo.Dat"), first + crlf({Spacer, "----------Out Going Call--------------",
                                                Customer + "5550123", std::string(26, ' '),
                                                std::string(26, ' '), Stamp}));
}

TEST_F(CallMemos, EscAfterDialingAndAFailedDialWriteNothing) {
  type("x<Esc>");
  OutgoingCall("3035550123", Customer);
  EXPECT_EQ(line_->bytes(), "ATDT13035550123\rATC0\rATH1\r") << "the number was dialed";
  type("x");
  // The area code is blank, so the call ends without a memo. The x must still be used up: a key
  // left over would go to whatever reads next.
  OutgoingCall("   5550123", Customer);  // no memo screen follows
  EXPECT_EQ(line_->keysLeft(), 0u);
  EXPECT_FALSE(FileExists("MiniMemo.Dat"));
}

TEST_F(CallMemos, APortThatCannotBeOpenedStillLeadsToTheMemo) {
  // A name in the empty scratch directory, so opening it fails because there is no such file, and
  // the message can be compared word for word.
  const std::string port = dir_.str() + "/ttyS9";
  setenv("VENDALUX_COM1", port.c_str(), 1);
  // Counts the waits for a key to tell the two screens apart: first the message, then the memo. A
  // third wait would fail the test.
  int waits = 0;
  bool told = false;
  line_->onIdle = [&] {
    if (++waits == 1) {  // the message about the port
      told = screenShows("Cannot open " + port + ": No such file or directory.");
      type("x");
    } else if (waits == 2) {  // the memo screen
      type("<Ctrl-End>");
    }
  };
  type("x");  // the receiver is up
  OutgoingCall("3035550123", Customer);
  EXPECT_TRUE(told) << "the message names the port and why it did not open";
  EXPECT_EQ(waits, 2);
  // The record has the number in its dialed form although no modem was reached.
  EXPECT_NE(read("MiniMemo.Dat").find(Customer + "13035550123\r\n"), std::string::npos);
}

TEST_F(CallMemos, IncomingCallsHaveTheirOwnFirstRecordForm) {
  bool looked = false;
  line_->onIdle = [&] {
    if (looked) return;
    looked = true;
    EXPECT_TRUE(screenShows("INCOMING CALL"));
    EXPECT_EQ(at(18, 17, 46), "save mini memo by pressing Ctrl-End.          ");
    EXPECT_EQ(at(19, 11, 2), "1 ");
    type("asked for prices<Ctrl-End>");
  };
  IncomingCall();
  EXPECT_EQ(line_->bytes(), "") << "the modem is not touched";
  // The first record has the reminder and a title set between dashes in one line. Later ones have
  // a line of 44 dashes and "Incoming call:" on a line of its own.
  const std::string first = crlf({Spacer, "    <<<< ALT X will save the file >>>>      ",
                                  "---------------Incoming Call:---------------", padded("asked for prices"),
                                  std::string(29, ' '), Stamp});
  ASSERT_EQ(read("MiniMemo.Dat"), first);

  line_->onIdle = nullptr;
  type("<Ctrl-End>");
  IncomingCall();
  // A third call, left with Esc, must add nothing to the two records.
  type("<Esc>");
  IncomingCall();
  EXPECT_EQ(read("MiniMemo.Dat"), first + crlf({Spacer, std::string(44, '-'), "Incoming call:",
                                                std::string(29, ' '), std::string(29, ' '), Stamp}));
}

// A full disk: the memo's record is not written, the log keeps its bytes
// (an append cut back), the user is told and may try again once there is
// room; the memo typed is written then.
TEST_F(CallMemos, AMemoThatCannotBeWrittenIsToldAndCanBeWrittenAgain) {
  // A log that already exists, so the record expected below has the later form, without the
  // reminder.
  const std::string log = crlf({Spacer, "old log"});
  for (bool again : {false, true}) {
    write("MiniMemo.Dat", log);
    std::optional<vxtest::FileSizeLimit> full;
    // Room for 10 more bytes, while the record's first line alone takes 40. The append can thus
    // begin but not finish, and what was added has to be cut off again.
    full.emplace(log.size() + 10);
    bool told = false;
    line_->onIdle = [&] {
      if (told || !screenShows("could not be written")) return;
      told = true;
      EXPECT_TRUE(screenShows("Sorry. MiniMemo.Dat could not be written."));
      EXPECT_TRUE(screenShows("File too large. Try again?"));
      EXPECT_EQ(read("MiniMemo.Dat"), log);
      // Lifted for both answers: y then succeeds, and after n the log is unchanged because nothing
      // is tried, not because the disk is full.
      full.reset();
      type(again ? "y" : "n");
    };
    type("asked for prices<Ctrl-End>");
    IncomingCall();
    full.reset();
    EXPECT_TRUE(told);
    if (again)
      EXPECT_EQ(read("MiniMemo.Dat"), log + crlf({Spacer, std::string(44, '-'), "Incoming call:",
                                                  padded("asked for prices"), std::string(29, ' '), Stamp}));
    else
      EXPECT_EQ(read("MiniMemo.Dat"), log);
  }
}

// The first memo of a directory that cannot be written leaves no empty
// MiniMemo.Dat behind: the file put back as it was is no file.
TEST_F(CallMemos, AFirstMemoThatCannotBeWrittenLeavesNoLog) {
  // In force from the start, as there is no file to prepare; 10 bytes are fewer than the first
  // line of a record.
  std::optional<vxtest::FileSizeLimit> full(std::in_place, 10);
  bool told = false;
  line_->onIdle = [&] {
    if (told || !screenShows("could not be written")) return;
    told = true;
    // Looked at while the question still stands, so the file must be gone before the user answers.
    EXPECT_FALSE(std::filesystem::exists("MiniMemo.Dat"));
    type("n");
  };
  type("asked for prices<Ctrl-End>");
  IncomingCall();
  full.reset();
  EXPECT_TRUE(told);
  EXPECT_FALSE(std::filesystem::exists("MiniMemo.Dat"));
}

TEST_F(CallMemos, TheMemoLogOpensTheLogInTheEditor) {
  const std::string log = crlf({Spacer, " <<<< ALT X will save the file >>>>   ", "----------Out Going Call--------------"});
  write("MiniMemo.Dat", log);
  bool looked = false;
  line_->onIdle = [&] {
    if (looked) return;
    looked = true;
    EXPECT_TRUE(screenShows("Mini Phone Memos"));
    EXPECT_TRUE(screenShows("<<<< ALT X will save the file >>>>"));
    // The editor's frame covers column 60.
    EXPECT_EQ(at(61, 7, 19), "Edit phone memo log");
    EXPECT_EQ(at(61, 12, 20), std::string(19, '\xC4') + "\xD9") << "one row taller than the Options box";
    type("typed<Esc>");
  };
  // The handler set above is copied into inner before this one replaces it; calling line_->onIdle
  // from here would call this handler itself. The wrapper answers the question that Esc raises
  // after text was typed, and passes other waits on.
  line_->onIdle = [&, inner = line_->onIdle] {
    if (screenShows("Abandon changes")) {
      type("y");
      return;
    }
    inner();
  };
  // Compared at the end to show that the windows MemoLog opens are closed again.
  const int depth = WindowDepth();
  const std::array<const char*, 5> items{{" View/print reports  ", " Dial the phone      ", " Set up phone dialer ",
                                          " Incoming phone call ", " Edit phone memo log "}};
  MemoLog(items, std::string("\xC4\xC1") + std::string(6, '\xC4'));
  EXPECT_TRUE(looked);
  EXPECT_EQ(read("MiniMemo.Dat"), log) << "leaving with Esc keeps the log";
  EXPECT_EQ(WindowDepth(), depth);
}

}  // namespace
}  // namespace vx::phonetest
