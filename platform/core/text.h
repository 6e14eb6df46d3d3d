// Small text helpers every part shares. The program's texts are CP437
// bytes, upper-cased by one of two rules (no locale's rule applies): the
// ASCII letters only (file names, keys, commands of other formats), or the
// PC's letters (what a user types and what the program compares as the
// user typed it). Trimming takes blanks (' ') only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

inline char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpperAsciiChar(c);
  return u;
}

// The capital of a CP437 byte: a-z and the accented small letters that
// have a capital in the set; any other byte unchanged.
constexpr uint8_t UpperCp437Char(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
  switch (c) {
    case 129: return 154;  // u umlaut
    case 130: return 144;  // e acute
    case 132: return 142;  // a umlaut
    case 134: return 143;  // a ring
    case 135: return 128;  // c cedilla
    case 145: return 146;  // ae
    case 148: return 153;  // o umlaut
    case 164: return 165;  // n tilde
    default: return c;
  }
}

inline char UpperCp437Char(char c) { return char(UpperCp437Char(uint8_t(c))); }

inline std::string UpperCp437(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpperCp437Char(c);
  return u;
}

// Bytes as a person reads them on one line: printable ASCII as it is,
// every other byte as \xNN (two capital hex digits). The bytes in
// `hexToo` are written as \xNN as well (a backslash, where the text must
// read back as the bytes it shows).
inline std::string HexEscaped(std::string_view bytes, std::string_view hexToo = {}) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = uint8_t(ch);
    if (c >= 32 && c < 127 && hexToo.find(ch) == std::string_view::npos) {
      out += ch;
    } else {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 15];
    }
  }
  return out;
}

// Without the blanks at the end.
inline std::string_view TrimRight(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

// Without the blanks at the start.
inline std::string_view TrimLeft(std::string_view s) {
  size_t start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

// Without the blanks at either end.
inline std::string_view Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

}  // namespace vx
