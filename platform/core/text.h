// Small text helpers every part shares. The program's texts are CP437
// bytes: upper-casing touches the ASCII letters only (no locale's rule
// applies to the other bytes), and trimming takes blanks (' ') only.
#pragma once

#include <string>
#include <string_view>

namespace vx {

inline char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpperAsciiChar(c);
  return u;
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
