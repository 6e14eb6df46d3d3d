// The dialer settings files, plain text in the working directory (names
// matched without regard to case), lines ending in CR LF (LF alone is
// read too):
//
//   file        content as written                     default when missing
//   BAUD.PAR    one line "300", "1200" or "2400"       1200
//   COMNUM.PAR  one line "1" or "2" (COM1, COM2)       1
//   TONE.PAR    one line "1" touch tone, "2" pulse     1
//   EXTEN.PAR   50 lines of 3 characters: the local    no area code, every
//               area code, then exchange entries 1     exchange three blanks
//               to 49 (three blanks for an empty one)
//
// Reading a number: the first line, at most 6 characters, leading blanks
// skipped, read as a whole 16-bit number; anything else (trailing
// blanks, letters, an empty file) is 0, and such a value is kept as it
// is. EXTEN.PAR: the first 3 characters of line 1 are the area code and
// of each further line the next exchange entry; lines past the 50th
// entry are ignored. A rewrite writes only values the set-up screen
// offers: a setting holding any other value leaves its file empty.
#include <cstdint>
#include <string>
#include <vector>

#include "phone/phone.h"
#include "platform/core/files.h"
#include "platform/toolkit/message.h"

namespace vx::phone {

namespace {

constexpr std::string_view BaudFile = "BAUD.PAR";
constexpr std::string_view ComPortFile = "COMNUM.PAR";
constexpr std::string_view DialModeFile = "TONE.PAR";
constexpr std::string_view ExtensionsFile = "EXTEN.PAR";

constexpr size_t NumberChars = 6;
constexpr size_t EntryChars = 3;
constexpr std::string_view LineEnd = "\r\n";

constexpr int BaudRates[] = {300, 1200, 2400};
constexpr int ComPorts[] = {1, 2};
constexpr int DialModeValues[] = {DialModes::Tone, DialModes::Pulse};

// The file's lines without their ends; nothing for a missing file.
bool readLines(std::string_view name, std::vector<std::string>& lines) {
  std::string bytes;
  if (!ReadWholeFile(name, bytes)) return false;
  lines.clear();
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return true;
}

// A whole number with an optional sign after leading blanks, in the
// 16-bit range; 0 for anything else.
int wholeNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return value < INT16_MIN || value > INT16_MAX ? 0 : int(value);
}

int readNumber(std::string_view name, int fallback) {
  std::vector<std::string> lines;
  if (!readLines(name, lines)) return fallback;
  return wholeNumber(lines.empty() ? std::string_view() : std::string_view(lines[0]).substr(0, NumberChars));
}

bool replace(std::string_view name, const std::string& content) {
  return WriteOrAskAgain(name, [&] { return ReplaceFileContent(name, content); });
}

template <size_t N>
bool writeChoice(std::string_view name, int value, const int (&offered)[N]) {
  std::string content;
  for (int v : offered)
    if (v == value) content = std::to_string(v) + std::string(LineEnd);
  return replace(name, content);
}

std::string entryText(std::string text) {
  text.resize(EntryChars, ' ');
  return text;
}

}  // namespace

DialerSettings ReadDialerSettings() {
  DialerSettings s;
  s.baudRate = readNumber(BaudFile, s.baudRate);
  s.comPort = readNumber(ComPortFile, s.comPort);
  s.dialMode = readNumber(DialModeFile, s.dialMode);
  std::vector<std::string> lines;
  if (readLines(ExtensionsFile, lines) && !lines.empty()) {
    s.localAreaCode = lines[0].substr(0, EntryChars);
    for (size_t i = 1; i < lines.size() && i <= s.localExchanges.size(); ++i)
      s.localExchanges[i - 1] = lines[i].substr(0, EntryChars);
  }
  return s;
}

bool WriteOrAskAgain(std::string_view fileName, const std::function<bool()>& write) {
  while (!write()) {
    if (MessageBox(FileFailureText(fileName, "written") + " Try again?  <Y or N> ", "yn") != 'Y')
      return false;
  }
  return true;
}

bool WriteBaudRate(int baudRate) { return writeChoice(BaudFile, baudRate, BaudRates); }
bool WriteComPort(int comPort) { return writeChoice(ComPortFile, comPort, ComPorts); }
bool WriteDialMode(int dialMode) { return writeChoice(DialModeFile, dialMode, DialModeValues); }

bool WriteLocalExtensions(const DialerSettings& s) {
  std::string content = entryText(s.localAreaCode) + std::string(LineEnd);
  for (int i = 0; i < ShownExchanges; ++i) content += entryText(s.localExchanges[size_t(i)]) + std::string(LineEnd);
  return replace(ExtensionsFile, content);
}

}  // namespace vx::phone
