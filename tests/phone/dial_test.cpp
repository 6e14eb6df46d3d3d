// Dialing: the number composed from the local settings, the keypad, and
// the bytes on the modem's line with their pacing.
#include <termios.h>

#include <string>

#include "tests/phone/fixture.h"

namespace vx::phonetest {
namespace {

using phone::ComposeDialedNumber;
using phone::DialCommand;
using phone::DialerSettings;
using phone::DialNumber;
using phone::DialResult;

// Puts the exchanges in entries 0 upward and leaves the other fields at their DialerSettings
// defaults. The list must not be longer than localExchanges, as the copy has no bound of its own.
DialerSettings localSettings(std::string area, std::vector<std::string> exchanges) {
  DialerSettings s;
  s.localAreaCode = std::move(area);
  for (size_t i = 0; i < exchanges.size(); ++i) s.localExchanges[i] = exchanges[i];
  return s;
}

TEST(Compose, TheDialedNumberFollowsTheLocalAreaAndExchanges) {
  const DialerSettings denver = localSettings("303", {"444", "555"});
  const DialerSettings denverNot555 = localSettings("303", {"444"});
  const DialerSettings none;  // no EXTEN.PAR
  const DialerSettings blankArea = localSettings("   ", {"555"});
  // Index 49 is the fiftieth entry. It is set by hand so that the entries before it keep their
  // default and cannot match.
  DialerSettings only50th = localSettings("303", {});
  only50th.localExchanges[49] = "555";
  // Each case holds its settings by reference, so the settings objects above must outlive the
  // table.
  struct Case {
    const DialerSettings& s;
    const char* number;
    const char* dialed;
    const char* why;
  };
  // Two separate tests make the number. The exchange alone decides the leading 1: it is left out
  // when the exchange is listed. The area alone decides whether the first three characters are
  // dropped. With 303 and 444, 555 set, 3035550123 passes both and gives 5550123, while 2125550123
  // has a listed exchange but a foreign area, so all ten digits stay and no 1 is added.
  const Case cases[] = {
      {denver, "3035550123", "5550123", "local exchange in the local area"},
      {denverNot555, "3035550123", "15550123", "same area, exchange not local"},
      {denver, "2125550123", "2125550123", "a local exchange with another area code, unchanged"},
      {denver, "2126660123", "12126660123", "another area, exchange not local"},
      {none, "3035550123", "13035550123", "no settings: always long distance"},
      {none, "   5550123", "1   5550123", "blank area code kept (and refused by the dialer)"},
      {denver, "   5550123", "   5550123", "blank area code, local exchange, another area"},
      {blankArea, "   5550123", "5550123", "blank area code setting matches a blank area"},
      {blankArea, "   6660123", "16660123", "blank area, exchange not local"},
      {only50th, "3035550123", "15550123", "the 50th entry is never matched"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeDialedNumber(c.number, c.s), c.dialed) << c.why;
}

TEST(Compose, TheDialCommandEndsInACarriageReturnWithinTwentyCharacters) {
  EXPECT_EQ(DialCommand("5550123", phone::DialModes::Tone), "ATDT5550123\r");
  EXPECT_EQ(DialCommand("5550123", phone::DialModes::Pulse), "ATDP5550123\r");
  EXPECT_EQ(DialCommand("5550123", 0), "ATDT5550123\r") << "mode 0 (an unreadable TONE.PAR) dials tone";
  // ATDT, fifteen digits and the carriage return are exactly 20 characters. One digit more makes
  // 21, and the carriage return is the character that is lost in the next case.
  EXPECT_EQ(DialCommand("123456789012345", 1), "ATDT123456789012345\r");
  EXPECT_EQ(DialCommand("1234567890123456", 1), "ATDT1234567890123456") << "cut to 20 characters";
}

using Dialing = PhoneTest;

// The keypad as raw screen bytes, nine rows of 13 columns. The key labels are on every second row.
// The blank after each \xB3 also ends the hex escape, which would otherwise take a following digit
// into its value.
const char* const KeypadRows[] = {
    "\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF", "\xB3 1 \xB3 2 \xB3 3 \xB3",
    "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4", "\xB3 4 \xB3 5 \xB3 6 \xB3",
    "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4", "\xB3 7 \xB3 8 \xB3 9 \xB3",
    "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4", "\xB3 * \xB3 0 \xB3 # \xB3",
    "\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9",
};

TEST_F(Dialing, SendsThePacedDialCommandThenTheFollowUpCommands) {
  int digitDelays = 0;
  // The checks run inside DialNumber, at the start of each 250 ms delay, because the lit digit can
  // be seen only while the dialer waits. Delays of other lengths, such as the 10 ms before each
  // byte, are passed over so that the count follows the digits: delay 1 is the added 1, delay 2
  // the 3, delay 3 the 0.
  line_->onDelay = [&](int ms) {
    if (ms != 250) return;
    switch (++digitDelays) {
      case 1:  // "1"
        EXPECT_EQ(at(57, 13, 19), "DIALING 13035550123");
        // The mask keeps the low four bits, the foreground colour, so the background is not
        // tested.
        EXPECT_EQ(attrAt(57, 13) & 0x0F, 12) << "light red on a colour display";
        for (int i = 0; i < 9; ++i) EXPECT_EQ(at(60, 15 + i, 13), KeypadRows[i]) << "keypad row " << 15 + i;
        EXPECT_EQ(at(61, 16, 3), " 1 ");
        EXPECT_EQ(attrAt(61, 16), Attr(0, 7)) << "the first digit lit";
        EXPECT_EQ(attrAt(65, 16), attrAt(60, 16)) << "the others not";
        break;
      case 2:  // "3"
        EXPECT_EQ(attrAt(61, 16), Attr(7, 0)) << "a digit goes dark before the next lights";
        EXPECT_EQ(attrAt(69, 16), Attr(0, 7));
        break;
      case 3:  // "0"
        EXPECT_EQ(attrAt(65, 22), Attr(0, 7)) << "0 is lit in its place under 8";
        break;
      case 12:  // the wait after the digits
        EXPECT_EQ(at(57, 13, 19), "WAITING 13035550123");
        break;
    }
  };
  // Compared again after the call: the dialer has to close each window it opens.
  const int depth = WindowDepth();
  const DialResult r = DialNumber("3035550123");
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.dialed, "13035550123");
  EXPECT_EQ(digitDelays, 12);
  EXPECT_EQ(WindowDepth(), depth);

  const std::string command = "ATDT13035550123\r", followUp = "ATC0\rATH1\r";
  // bytes() also gathers what was written since the last delay, so it has to run before sent is
  // examined. The assertion stops the test on a mismatch, as the checks below index into sent.
  ASSERT_EQ(line_->bytes(), command + followUp);
  const auto& sent = line_->sent;
  // 11 digits and the wait after them at 250 ms each, 10 ms before each
  // byte, 4 seconds between the dial command and the follow-ups.
  EXPECT_EQ(sent[0].atMs, 12 * 250 + 10u);
  for (size_t i = 1; i < sent.size(); ++i) {
    // The dial command is 16 bytes long, so sent[16] is the first byte of ATC0, and only that one
    // has the 4010 ms gap.
    const uint64_t gap = i == command.size() ? 4000 + 10 : 10;
    EXPECT_EQ(sent[i].atMs - sent[i - 1].atMs, gap) << "byte " << i;
  }
  termios t{};
  // The slave descriptor belongs to the same terminal that the dialer opened by name, so it shows
  // the line settings the dialer made.
  ASSERT_EQ(tcgetattr(pty_.slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B1200)) << "the default rate";
  // CS8 alone within this mask means eight data bits, no parity and one stop bit.
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
}

TEST_F(Dialing, PulseAtTheSettingsRateForALocalNumber) {
  write("BAUD.PAR", "2400\r\n");
  write("TONE.PAR", "2\r\n");
  // The first line is the area code and the others are exchanges. 303 and 555 both match the
  // number, so neither the area nor a leading 1 is dialed.
  write("EXTEN.PAR", "303\r\n444\r\n555\r\n");
  const DialResult r = DialNumber("3035550123");
  EXPECT_EQ(r.dialed, "5550123");
  EXPECT_EQ(line_->bytes(), "ATDP5550123\rATC0\rATH1\r");
  termios t{};
  ASSERT_EQ(tcgetattr(pty_.slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
}

TEST_F(Dialing, ABlankInTheNumberSendsNothing) {
  bool shown = false;
  line_->onDelay = [&](int ms) {
    // The message is looked for at the start of its own delay; after DialNumber returns its window
    // is closed again.
    if (ms == 3000) shown = screenShows("Sorry. Phone# must include area code! ");
  };
  const int depth = WindowDepth();
  const DialResult r = DialNumber("   5550123");
  EXPECT_TRUE(r.failed);
  EXPECT_TRUE(shown) << "shown for 3 seconds without a key";
  EXPECT_EQ(line_->bytes(), "");
  EXPECT_EQ(WindowDepth(), depth);
}

TEST_F(Dialing, APortThatCannotBeOpenedIsReportedAndNothingIsSent) {
  struct Case {
    std::string baudPar, comPar;
    std::string device;  // VENDALUX_COM1
    std::vector<std::string> lines;
  };
  const std::string missing = dir_.str() + "/ttyS9";
  // One case for each way to fail: a device that does not exist, a port number without a device,
  // and a rate that is not a number and so reads as 0.
  const Case cases[] = {
      {"", "", missing, {"Cannot open " + missing + ": No such file or directory.", "Press any key..."}},
      {"", "3\r\n", pty_.slaveName(), {"Cannot open COM3: no such port.  Press any key..."}},
      {"fast\r\n", "", pty_.slaveName(), {"Cannot open " + pty_.slaveName() + ": baud rate 0 is not supported."}},
  };
  for (const Case& c : cases) {
    // Both files are written anew in each case because the cases share one directory, and a value
    // left by the case before would change the result.
    write("BAUD.PAR", c.baudPar.empty() ? "1200" : c.baudPar);
    write("COMNUM.PAR", c.comPar.empty() ? "1" : c.comPar);
    setenv("VENDALUX_COM1", c.device.c_str(), 1);
    bool looked = false;
    line_->onIdle = [&] {
      if (looked) return;
      looked = true;
      for (const std::string& l : c.lines) EXPECT_TRUE(screenShows(l)) << l;
      // The key that the message waits for. The flag makes sure it is typed once only.
      type("x");
    };
    const DialResult r = DialNumber("3035550123");
    EXPECT_TRUE(looked) << c.device;
    EXPECT_FALSE(r.failed) << "the call goes on as with a modem that does not answer";
    EXPECT_EQ(line_->bytes(), "");
  }
}

}  // namespace
}  // namespace vx::phonetest
