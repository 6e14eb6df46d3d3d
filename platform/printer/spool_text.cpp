/*
 * Converts a job's bytes to spooler text one at a time; only the column passes from one byte to
 * the next, so a new job starts with a fresh SpoolText.
 */
#include "platform/printer/spool_text.h"

#include <cstdlib>
#include <string_view>

#include "platform/terminal/cp437.h"

namespace vx {

namespace {

constexpr uint8_t Tab = 9, LineFeed = 10, FormFeed = 12, CarriageReturn = 13, Delete = 127;
constexpr int TabStop = 8;
constexpr char CharsetVariable[] = "VENDALUX_PRINT_CHARSET";

// Only `a` is folded to lower case, so `b` must already be lower case.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

PrintCharset PrintCharsetSetting(PrintCharset fallback) {
  const char* v = std::getenv(CharsetVariable);
  if (!v) return fallback;
  if (sameWord(v, "cp437")) return PrintCharset::Cp437;
  if (sameWord(v, "utf-8") || sameWord(v, "utf8")) return PrintCharset::Utf8;
  return fallback;
}

void SpoolText::add(uint8_t byte, PrintByte kind, std::string& out) {
  // Returns before the column is touched, so a 9 or 13 inside a code string moves nothing.
  if (kind == PrintByte::Code) return;
  switch (byte) {
    case CarriageReturn:
    case LineFeed:
    case FormFeed:
      out += char(byte);
      column_ = 0;
      return;
    case Tab: {
      // Gives 1 to 8 blanks: 8 - 2 = 6 at column 10, a full 8 at column 16.
      int blanks = TabStop - column_ % TabStop;
      out.append(size_t(blanks), ' ');
      column_ += blanks;
      return;
    }
    default:
      break;
  }
  if (byte < 32 || byte == Delete) return;
  AppendUtf8(out, Cp437ToUnicode(byte));
  // One column per glyph, however many UTF-8 bytes were appended.
  ++column_;
}

std::string SpoolTextOf(std::string_view cp437) {
  SpoolText spool;
  std::string out;
  for (char c : cp437) spool.add(uint8_t(c), PrintByte::Text, out);
  return out;
}

}  // namespace vx
