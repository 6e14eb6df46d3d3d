// The telephone: the dialer settings and their set-up screen, composing
// and dialing a customer's number through the modem, the two-line memos
// of outgoing and incoming calls, and the memo log in the editor.
//
// Every use reads the settings files anew; nothing is kept between
// calls. The modem is reached only through the serial line of the
// platform (platform/serial/serial.h); the pacing of the keypad and of
// the bytes on the line goes through the console's delay, so a scripted
// console runs a whole call at once on its virtual clock.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vx::phone {

// --- dialer settings (settings.cpp) ------------------------------------

constexpr int ExchangeEntries = 50;
// The set-up pages show and write the first 49 exchange entries; the
// 50th is read from a file but never shown, written or matched.
constexpr int ShownExchanges = 49;

namespace DialModes {
constexpr int Tone = 1, Pulse = 2;
}

struct DialerSettings {
  int baudRate = 1200;
  int comPort = 1;
  int dialMode = DialModes::Tone;
  std::string localAreaCode;  // up to 3 characters
  std::array<std::string, ExchangeEntries> localExchanges;  // each up to 3 characters

  DialerSettings() { localExchanges.fill("   "); }
};

// The four files, with the defaults for those that are missing or cannot
// be read.
DialerSettings ReadDialerSettings();

// Each rewrites its file with the setting as the set-up screen stores it;
// a value the screen does not offer leaves the file empty. A file that
// cannot be written is told as WriteOrAskAgain tells it, and keeps its
// old content; false when it was not written.
bool WriteBaudRate(int baudRate);
bool WriteComPort(int comPort);
bool WriteDialMode(int dialMode);
bool WriteLocalExtensions(const DialerSettings& s);

// Writes one of the telephone's files through `write` (true when written,
// false when not, the file layer's failure kept). A failure (a full disk) is shown with the file's
// name and the system's reason, and the user may try again once there is
// room, or give up: what was to be written is kept until then. True when
// written.
bool WriteOrAskAgain(std::string_view fileName, const std::function<bool()>& write);

// The set-up screen of the Options menu.
void DialerSetup();

// --- dialing (dial.cpp) -----------------------------------------------

// What must be dialed for a customer number (area code, exchange, line
// number: 10 characters) from the local area and exchanges.
std::string ComposeDialedNumber(std::string_view customerNumber, const DialerSettings& s);

struct DialResult {
  std::string dialed;
  bool failed = false;  // the dialed number held a blank: nothing was sent
};

// Reads the settings, composes the number, shows it on the keypad and
// dials it through ModemDial.
DialResult DialNumber(std::string_view customerNumber);

// The Hayes commands for the dialed number on the settings' port: the
// dial command, 4 seconds, then "ATC0" and "ATH1". A port that cannot be
// opened is reported in a message box and nothing is sent.
void ModemDial(std::string_view dialed, const DialerSettings& s);

// The bytes of the dial command: "ATDT" (or "ATDP" for pulse) and the
// number, ended by a carriage return, cut to 20 characters.
std::string DialCommand(std::string_view dialed, int dialMode);

// --- call memos (memos.cpp) ----------------------------------------------

inline constexpr std::string_view MemoLogFile = "MiniMemo.Dat";

// The outgoing call of the Options menu: asks for the receiver, dials,
// and takes a two-line memo for the log. `number` and `text` are passed
// by the main screen and not used.
void OutgoingCall(std::string_view customerNumber, std::string_view customer, int number = 0,
                  std::string_view text = {});
void IncomingCall();

// The log's records as appended (firstRecord: the file did not exist).
std::string OutgoingMemoRecord(std::string_view customer, std::string_view dialed, std::string_view memo1,
                               std::string_view memo2, std::string_view stamp, bool firstRecord);
std::string IncomingMemoRecord(std::string_view memo1, std::string_view memo2, std::string_view stamp,
                               bool firstRecord);

// --- the memo log (memo_log.cpp) -----------------------------------------

// MiniMemo.Dat in the editor, in the window "Mini Phone Memos", beside
// the caller's Options menu (its items and its box's top edge) drawn
// again one row taller.
void MemoLog(std::span<const char* const> optionsItems, const std::string& optionsTitle);

}  // namespace vx::phone
