// Telling a lost print job in a message box: the reason is wrapped at
// word boundaries to the box's width, and a long one is cut.
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/printer.h"
#include "platform/toolkit/message.h"

namespace vx {

namespace {

constexpr size_t ReasonWidth = 66;
constexpr int ReasonLinesMax = 6;
constexpr std::string_view Heading = "The printer did not take the print job:";
constexpr std::string_view Footer = ";;Press any key...";

// ';' starts a new line in a message box: a reason's own become ','.
void appendWrapped(std::string_view line, std::vector<std::string>& out) {
  std::string text(line);
  for (char& c : text)
    if (c == ';') c = ',';
  while (text.size() > ReasonWidth) {
    size_t cut = text.rfind(' ', ReasonWidth);
    if (cut == std::string::npos || cut == 0) cut = ReasonWidth;
    out.push_back(text.substr(0, cut));
    size_t next = text.find_first_not_of(' ', cut);
    text.erase(0, next == std::string::npos ? text.size() : next);
  }
  if (!text.empty()) out.push_back(text);
}

}  // namespace

std::string PrinterFailureMessage(std::string_view reason) {
  std::vector<std::string> lines;
  while (!reason.empty()) {
    size_t end = reason.find('\n');
    appendWrapped(reason.substr(0, end), lines);
    reason.remove_prefix(end == std::string_view::npos ? reason.size() : end + 1);
  }
  std::string text(Heading);
  for (int i = 0; i < int(lines.size()) && i < ReasonLinesMax; ++i) text += ";" + lines[size_t(i)];
  return text + std::string(Footer);
}

bool TellPrinterFailure(int port) {
  std::string reason = TakePrinterFailure(port);
  if (reason.empty()) return false;
  MessageBox(PrinterFailureMessage(reason));
  return true;
}

}  // namespace vx
