/*
 * Turns the text of a report command into ReportOptions, or into an error when the command is
 * empty or its output file name is refused. ParseReportCommand evens out blanks and case, splits
 * off the form name, then has helpers search the remaining text for each keyword. A helper that
 * finds its keyword erases it with its value, so the shared text shrinks and the order of the
 * searches matters. ConvertCodes stands apart and turns printer-code notation into bytes.
 */
#include "report/command.h"

#include <algorithm>

#include "platform/core/text.h"

namespace vx {

namespace {

constexpr size_t MaxFormName = 79;
constexpr size_t MaxMessage = 80;
constexpr size_t MaxCodeText = 255;
constexpr size_t MaxWordValue = 10;
constexpr size_t MaxOutputFile = 79;
constexpr int LastPrinterPort = 4;  // PRINTER= reaches LPT1 .. LPT4

// Rebuilt rather than replaced in place (commands are short): GCC warns
// of an overlapping copy in std::string::replace here. The search goes on
// from the replacement, so a replacement can join the text after it.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  // The replacement must not contain the searched text, or the loop would never end. Three blanks
  // become two, and the search from the same place then makes them one.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at))
    s = s.substr(0, at) + std::string(to) + s.substr(at + from.size());
}

// Takes out a quoted value after keyword: the character after '=' counts
// as the opening quote whatever it is; the value ends before the next '"'.
std::optional<std::string> takeQuoted(std::string& rest, std::string_view keyword) {
  size_t at = rest.find(keyword);
  if (at == std::string::npos) return std::nullopt;
  size_t open = at + keyword.size();
  size_t start = std::min(open + 1, rest.size());
  size_t close = rest.find('"', start);
  std::string value = rest.substr(start, close == std::string::npos ? std::string::npos : close - start);
  // Without a closing quote the value runs to the end, and the erase below takes the rest of the
  // command with it.
  size_t end = close == std::string::npos ? rest.size() : close + 1;
  rest.erase(at, end - at);
  return value;
}

// Takes out a word value: from skip characters after the keyword's start
// up to the next blank, cut to max characters.
std::optional<std::string> takeWord(std::string& rest, std::string_view keyword, size_t skip,
                                    size_t max) {
  size_t at = rest.find(keyword);
  if (at == std::string::npos) return std::nullopt;
  size_t start = std::min(at + skip, rest.size());
  size_t blank = rest.find(' ', start);
  size_t end = blank == std::string::npos ? rest.size() : blank;
  std::string value = rest.substr(start, end - start).substr(0, max);
  // The blank after the word stays, so in "TO FILE OUT APPEND" the flag keeps the leading blank it
  // is searched with.
  rest.erase(at, end - at);
  return value;
}

bool takeFlag(std::string& rest, std::string_view keyword) {
  size_t at = rest.find(keyword);
  if (at == std::string::npos) return false;
  rest.erase(at, keyword.size());
  return true;
}

int portOf(std::string_view word) {
  if (word.size() >= 4 && word.substr(0, 3) == "LPT" && word[3] >= '1' &&
      word[3] <= char('0' + LastPrinterPort))
    return word[3] - '1';
  return 0;
}

}  // namespace

std::string NormaliseCommand(std::string_view command) {
  std::string s(command);
  while (s.find("  ") != std::string::npos) replaceAll(s, "  ", " ");
  // Runs are single blanks by now, so one pass on each side of '=' is enough: "PAGE = 3" becomes
  // "PAGE= 3", then "PAGE=3".
  replaceAll(s, " =", "=");
  replaceAll(s, "= ", "=");
  return s;
}

std::string UpperOutsideQuotes(std::string_view text) {
  std::string s(text);
  bool inside = false;
  for (char& c : s) {
    if (c == '"') inside = !inside;
    else if (!inside) c = UpperCp437Char(c);
  }
  return s;
}

long ReadNumber(std::string_view text, long lo, long hi) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Past a billion the value is clipped whatever digits follow.
    if (value < 1000000000L) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  // With the limits 0 and 65535 used for PAGE=, "70000" gives 65535 and "-5" gives 0.
  return std::clamp(value, lo, hi);
}

std::string ConvertCodes(std::string_view codes) {
  std::string_view t = TrimRight(codes);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '<') {
      out += t[i];
      continue;
    }
    size_t close = t.find('>', i + 1);
    if (close == std::string_view::npos) break;
    long n = ReadNumber(t.substr(i + 1, close - i - 1), -32768, 32767);
    // The clip comes before the mask: <300> gives 44, but <40000> is first clipped to 32767 and
    // gives 255.
    out += char(uint8_t(n & 0xFF));
    i = close;
  }
  return out;
}

ParsedCommand ParseReportCommand(std::string_view command, NameCheck validName) {
  ParsedCommand result;
  if (TrimRight(command).empty()) {
    result.error = {220, "RPT file not specified. (ReportForm)"};
    return result;
  }
  // The added blank ends the last word, so the search for the end of the form name always
  // succeeds.
  std::string rest = UpperOutsideQuotes(NormaliseCommand(command)) + " ";
  ReportOptions o;
  size_t blank = rest.find(' ');
  o.FormName = rest.substr(0, std::min(blank, MaxFormName));
  rest.erase(0, blank + 1);

  // Quoted texts go first, so that words such as TO PRINT inside a message are gone before the
  // flags are searched.
  if (auto v = takeQuoted(rest, "MESSAGE=")) o.Message = v->substr(0, MaxMessage);
  if (auto v = takeQuoted(rest, "HEADING=")) o.HeadingText = v->substr(0, MaxCodeText);
  if (auto v = takeQuoted(rest, "PRECODE=")) o.PreCode = v->substr(0, MaxCodeText);
  if (auto v = takeQuoted(rest, "POSTCODE=")) o.PostCode = v->substr(0, MaxCodeText);
  o.Blink = takeFlag(rest, "BLINK");
  if (auto v = takeWord(rest, "PRINTER=", 8, MaxWordValue)) o.PortIndex = portOf(*v);
  o.ToPrint = takeFlag(rest, "TO PRINT");
  o.ToScreen = takeFlag(rest, "TO SCREEN");
  if (auto v = takeWord(rest, "TO FILE", 8, MaxOutputFile)) {
    o.ToFile = true;
    o.OutputFile = *v;
  }
  if (auto v = takeWord(rest, "PAGE=", 5, MaxWordValue)) {
    o.FirstPage = uint16_t(ReadNumber(*v, 0, 65535));
    if (o.FirstPage == 0) o.FirstPage = 1;
  }
  takeWord(rest, "COPIES=", 7, MaxWordValue);
  o.AppendFile = takeFlag(rest, " APPEND");

  if (o.ToFile) {
    if (o.OutputFile.find('.') == std::string::npos) o.OutputFile = std::string(TrimRight(o.OutputFile)) + ".TXT";
    // A null validName refuses every output file. On this path options stays empty beside the
    // error.
    if (!validName || !validName(o.OutputFile)) {
      result.error = {220, o.OutputFile + " not a valid DOS filename (ReportForm)"};
      return result;
    }
  }
  if (!o.ToPrint && !o.ToScreen && !o.ToFile) o.ToScreen = true;
  result.options = o;
  return result;
}

}  // namespace vx
