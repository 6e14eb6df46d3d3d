/*
 * Pins down two key transformations: Soundex gives four digits, the first letter coded like the
 * rest and zeros filling up, while Complement inverts each byte, so ascending order of its results
 * is descending order of the inputs.
 */
#include <gtest/gtest.h>

#include "index/keys.h"

namespace vx {
namespace {

TEST(Soundex, CodesEveryLetterAndCollapsesNeighbours) {
  const struct {
    const char* in;
    const char* code;
  } cases[] = {
      {"SMITH", "2530"},    {"SMYTHE", "2530"},  {"LEE", "4000"},     {"", "0000"},
      {"     ", "0000"},    {"smith  ", "2530"}, {"PFISTER", "1236"}, // P,F both 1: collapse
      {"ABCD", "1230"},     {"BOB", "1000"},     {"JACKSON", "2500"},  // vowels do not separate
      {"HWY", "0000"},      {"12345", "0000"},   {"BCDLMR", "1234"},   // stops after four digits
      {"ROBERTSON", "6163"},
  };
  for (const auto& c : cases) EXPECT_EQ(Soundex(c.in), c.code) << c.in;
}

TEST(Complement, ReversesTheOrderOfBytes) {
  // The explicit length keeps the leading zero byte, which would otherwise end the string.
  EXPECT_EQ(Complement(std::string("\x00\xff\x41", 3)), std::string("\xff\x00\xbe", 3));
  EXPECT_GT(Complement("A"), Complement("B"));
}

}  // namespace
}  // namespace vx
