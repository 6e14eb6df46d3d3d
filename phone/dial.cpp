// Dialing: the number composed from the local area code and exchanges,
// shown on a drawn telephone keypad, and sent to the modem as Hayes
// commands on the serial line.
#include <algorithm>
#include <iterator>
#include <string>

#include "phone/phone.h"
#include "platform/core/console.h"
#include "platform/core/settings.h"
#include "platform/serial/serial.h"
#include "platform/toolkit/toolkit.h"

namespace vx::phone {

namespace {

// --- the screen ----------------------------------------------------------

constexpr int NumberCol = 57, NumberRow = 13;
constexpr int KeypadCol = 60, KeypadTop = 15;
constexpr int DigitMs = 250;
constexpr int BlankNumberMs = 3000;

// The keypad, nine rows of 13 characters in the PC's single-line box
// characters.
constexpr const char* KeypadRows[] = {
    "\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF",
    "\xB3 1 \xB3 2 \xB3 3 \xB3",
    "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4",
    "\xB3 4 \xB3 5 \xB3 6 \xB3",
    "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4",
    "\xB3 7 \xB3 8 \xB3 9 \xB3",
    "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4",
    "\xB3 * \xB3 0 \xB3 # \xB3",
    "\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9",
};

struct Place {
  int col, row;
};
// The centre of each digit's key, digits 0 to 9.
constexpr Place DigitPlaces[] = {{66, 22}, {62, 16}, {66, 16}, {70, 16}, {62, 18},
                                 {66, 18}, {70, 18}, {62, 20}, {66, 20}, {70, 20}};

uint8_t withForeground(int fg) { return uint8_t((Colors().say & 0xF0) | fg); }

void drawKeypad() {
  const uint8_t white = withForeground(15);
  for (int i = 0; i < int(std::size(KeypadRows)); ++i) SayAt(KeypadCol, KeypadTop + i, KeypadRows[i], white);
}

void drawDialBoxes() {
  DrawBox(54, 9, 79, 24, Frame::Double + Frame::Explode);
  DrawBox(60, 15, 73, 23, Frame::Single);
}

void showNumber(std::string_view label, std::string_view dialed, uint8_t attr) {
  SayAt(NumberCol, NumberRow, std::string(label) + std::string(dialed), attr);
}

void lightDigit(char digit, uint8_t attr) {
  const Place p = DigitPlaces[digit - '0'];
  SayAt(p.col - 1, p.row, std::string{' ', digit, ' '}, attr);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// --- the modem -------------------------------------------------------------

constexpr size_t CommandLimit = 20;
constexpr char CommandEnd = '*';  // sent as a carriage return
constexpr uint8_t CarriageReturn = 13;
constexpr int ByteGapMs = 10;
constexpr int DialWaitMs = 4000;
// The transmitter of the slowest line (300 baud) empties a byte in about
// 33 ms; a line still busy after this is given up on, as a UART without
// a modem was.
constexpr int DrainLimitMs = 1000;
constexpr std::string_view FollowUpCommands = "ATC0\rATH1\r";

// Each byte waits for the transmitter to empty and 10 ms more, as the
// UART's transmit register was polled. A line that refuses a byte is
// given up on (a UART without a modem took every byte and lost it; a
// device that fails would only make the user wait): false then.
bool sendPaced(SerialLine& line, std::string_view bytes) {
  for (char c : bytes) {
    line.drain(DrainLimitMs);
    TheConsole().delay(ByteGapMs);
    if (!line.writeByte(uint8_t(c))) return false;
  }
  return true;
}

// A message box line holds 76 characters: a long device name puts the
// request for a key on a line of its own.
void reportUnopenedPort(std::string_view device, std::string_view reason) {
  constexpr size_t MessageWidth = 76;
  constexpr std::string_view AnyKey = "Press any key...";
  const std::string what = "Cannot open " + std::string(device) + ": " + std::string(reason) + ".";
  const bool oneLine = what.size() + 2 + AnyKey.size() <= MessageWidth;
  MessageBox(what + (oneLine ? "  " : ";") + std::string(AnyKey));
}

}  // namespace

std::string ComposeDialedNumber(std::string_view customerNumber, const DialerSettings& s) {
  const std::string_view area = customerNumber.substr(0, 3);
  const std::string_view exchange = customerNumber.substr(std::min<size_t>(3, customerNumber.size()), 3);
  const bool sameArea = area == s.localAreaCode;
  bool local = false;
  for (int i = 0; i < ShownExchanges; ++i) local = local || exchange == s.localExchanges[size_t(i)];
  const std::string localNumber(customerNumber.substr(std::min<size_t>(3, customerNumber.size()), 8));
  if (local && sameArea) return localNumber;
  if (!local && sameArea) return "1" + localNumber;
  if (local) return std::string(customerNumber);
  return "1" + std::string(customerNumber);
}

std::string DialCommand(std::string_view dialed, int dialMode) {
  std::string command = std::string(dialMode == DialModes::Pulse ? "ATDP" : "ATDT") + std::string(dialed) + CommandEnd;
  command.resize(std::min(command.size(), CommandLimit));
  for (char& c : command)
    if (c == CommandEnd) c = char(CarriageReturn);
  return command;
}

DialResult DialNumber(std::string_view customerNumber) {
  const DialerSettings s = ReadDialerSettings();
  DialResult r;
  r.dialed = ComposeDialedNumber(customerNumber, s);
  PushWindow(49, 8, 79, 24);
  drawDialBoxes();
  showNumber("DIALING ", r.dialed, TheConsole().colour() ? withForeground(12) : Colors().say);
  drawKeypad();
  if (r.dialed.find(' ') != std::string::npos) {
    TimedMessage("Sorry. Phone# must include area code! ", BlankNumberMs);
    PopWindow();
    r.failed = true;
    return r;
  }
  for (char c : r.dialed) {
    if (!isDigit(c)) continue;
    lightDigit(c, Attr(0, 7));
    TheConsole().delay(DigitMs);
    lightDigit(c, Attr(7, 0));
  }
  showNumber("WAITING ", r.dialed, withForeground(15));
  TheConsole().delay(DigitMs);
  PopWindow();
  ModemDial(r.dialed, s);
  return r;
}

void ModemDial(std::string_view dialed, const DialerSettings& s) {
  PushWindow(1, 1, 80, 25);
  drawDialBoxes();
  showNumber("WAITING ", dialed, withForeground(15));
  drawKeypad();
  const std::string device = ComDeviceName(s.comPort);
  SerialLine line;
  if (device.empty()) {
    reportUnopenedPort("COM" + std::to_string(s.comPort), "no such port");
  } else if (!line.open(device, s.baudRate)) {
    reportUnopenedPort(line.failedDevice(), line.failureReason());
  } else {
    if (sendPaced(line, DialCommand(dialed, s.dialMode))) {
      TheConsole().delay(DialWaitMs);
      if (sendPaced(line, FollowUpCommands)) line.drain(DrainLimitMs);
    }
  }
  PopWindow();
}

}  // namespace vx::phone
