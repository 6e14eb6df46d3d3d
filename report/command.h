// The report command language and the printer-code notation.
//
// A command names a form, then option keywords in any order:
//   MESSAGE="..." HEADING="..." PRECODE="..." POSTCODE="..." BLINK
//   PRINTER=LPTn TO PRINT TO SCREEN TO FILE name PAGE=n COPIES=n APPEND
// Text outside double quotes is upper-cased; runs of blanks become one
// blank everywhere, quoted text included, and blanks around '=' go.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/text.h"

namespace vx {

struct ReportOptions {
  std::string FormName;     // up to 79 characters
  std::string Message;      // up to 80 characters
  std::string HeadingText;  // extra heading lines, ';'-separated
  std::string PreCode, PostCode;
  bool Blink = false;
  int PortIndex = 0;  // 0 = LPT1 .. 3 = LPT4
  bool ToPrint = false, ToScreen = false, ToFile = false;
  std::string OutputFile;  // up to 79 characters
  bool AppendFile = false;
  uint16_t FirstPage = 1;
};

struct CommandError {
  int code;
  std::string message;
};

// Steps of the parse a caller or a test may want on their own.
std::string NormaliseCommand(std::string_view command);
std::string UpperOutsideQuotes(std::string_view text);

// Reads a number as the system reads numeric text: leading blanks and a
// '+' ignored, a '-' negates, reading stops at the first character that
// is not a digit; the result is clipped to [lo, hi].
long ReadNumber(std::string_view text, long lo, long hi);

// Parses a whole command. The output file name gets ".TXT" when it has no
// extension and is checked with validName. Destinations default to the
// screen. On failure: the error code and message of the report engine.
using NameCheck = bool (*)(const std::string&);
struct ParsedCommand {
  std::optional<ReportOptions> options;
  CommandError error{0, {}};
};
ParsedCommand ParseReportCommand(std::string_view command, NameCheck validName);

// The printer-code notation: trailing blanks removed, "<n>" becomes the
// byte n (low 8 bits of the 16-bit value), a '<' without a closing '>' is
// dropped with the rest of the text; everything else is sent unchanged.
std::string ConvertCodes(std::string_view codes);

}  // namespace vx
