// Whole files read and written as bytes, for setting up and checking
// what the program keeps on disk.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vxtest {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's contents with `bytes`.
inline void WriteFile(const std::filesystem::path& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A text file's words with every run of blanks and line breaks as one
// blank, so that a test can look for a sentence however it is wrapped
// (what the README says of a behaviour).
inline std::string ReadProse(const std::filesystem::path& name) {
  std::string out;
  for (char c : ReadFile(name)) {
    bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (!blank)
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  return out;
}

}  // namespace vxtest
