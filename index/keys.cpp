/*
 * Two independent, stateless transforms: one folds text into a fixed-length digit code, the other
 * inverts bytes and keeps the length.
 */
#include "index/keys.h"
#include "platform/core/text.h"

namespace vx {

namespace {

// The digit a letter writes, or 0 when it writes nothing.
char soundexDigit(unsigned char c) {
  switch (c) {
    case 'B': case 'F': case 'P': case 'V': return '1';
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return '2';
    case 'D': case 'T': return '3';
    case 'L': return '4';
    case 'M': case 'N': return '5';
    case 'R': return '6';
    default: return 0;
  }
}

}  // namespace

std::string Soundex(std::string_view text) {
  // The code is 1-based in position: positions 1..4 of "0000".
  std::string code(SoundexLength, '0');
  const std::string_view letters = TrimRight(text);
  int p = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    ++p;
    if (p > SoundexLength) break;
    char d = soundexDigit(static_cast<unsigned char>(UpperAsciiChar(letters[i])));
    if (!d) {
      // Gives the position back, so the next digit is still compared with the last one kept: "LEL"
      // gives "4000".
      --p;
      continue;
    }
    code[p - 1] = d;
    if (p > 1 && code[p - 2] == d) {
      // Restores the padding in case no digit follows: "LL" must not end as "4400".
      code[p - 1] = '0';
      --p;
    }
  }
  return code;
}

std::string Complement(std::string_view text) {
  std::string out(text);
  // 'A' (65) becomes 190 and 'B' (66) 189, reversing unsigned byte order; a second pass restores
  // the text.
  for (char& c : out) c = static_cast<char>(255 - static_cast<unsigned char>(c));
  return out;
}

}  // namespace vx
