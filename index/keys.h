// The key transforms of the index engine: the stored key is the key
// maker's string, its Soundex code (SOUNDEX), or its bytes complemented
// (DESCENDING) so that an ascending walk visits the strings descending.
#pragma once

#include <string>
#include <string_view>

namespace vx {

constexpr int SoundexLength = 4;

// This system's Soundex: every letter is coded, the first included;
// vowels, H, W, Y and non-letters are skipped without separating equal
// codes; adjacent equal codes collapse; the result is padded with "0".
// SMITH and SMYTHE give "2530", LEE gives "4000", "" gives "0000".
std::string Soundex(std::string_view text);

// Every byte replaced by 255 - b.
std::string Complement(std::string_view text);

}  // namespace vx
