// Expected text files written out line by line: each line ends in CR LF.
#pragma once

#include <initializer_list>
#include <string>

namespace vx::letters {

inline std::string CrLfLines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

inline std::string RepeatedLine(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\r\n";
  return out;
}

}  // namespace vx::letters
