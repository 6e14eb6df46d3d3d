// The order of stored keys: unsigned bytes, the first difference decides,
// a key that is a prefix of another comes first.
#include <gtest/gtest.h>

#include <string>

#include "index/format.h"

namespace {

TEST(KeyOrder, FirstDifferingByteDecidesAsUnsigned) {
  struct Case {
    std::string a, b;
    int want;
  };
  const std::string high(1, char(0xE9)), low(1, 'z');
  const Case cases[] = {
      {"", "", 0},
      {"SMITH", "SMITH", 0},
      {"SMITH", "SMYTH", -1},
      {"SMITHSON     12", "SMITHSON     12", 0},
      {"SMITHSON     12", "SMITHSON     13", -1},  // past the first eight bytes
      {"ABCDEFGH", "ABCDEFGI", -1},
      {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRT", -1},
      {"B" + std::string(18, 'A'), "A" + std::string(18, 'Z'), 1},  // the first byte outweighs the rest
      {"ABCDEFG" + high, "ABCDEFG" + low, 1},                       // 0xE9 is above 'z'
      {high + "AAAAAAAAA", low + "ZZZZZZZZZ", 1},
      {"ABCDEFGHIJ", "ABCDEFGHIJK", -1},  // a prefix first
      {"ABC", "ABCDEFGHIJK", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vx::ind::compareKeys(c.a, c.b), c.want) << c.a << " / " << c.b;
    EXPECT_EQ(vx::ind::compareKeys(c.b, c.a), -c.want) << c.b << " / " << c.a;
  }
}

}  // namespace
