// The report's exact numbers: reading numeric texts, sums that change
// sign or carry through every digit, and rounding to a column's decimals.
#include <gtest/gtest.h>

#include "platform/core/decimal.h"

namespace vx::rpt {
namespace {

TEST(Decimal, ReadsSumsAndRoundsExactly) {
  struct Case {
    std::vector<const char*> values;  // summed
    int decimals;
    const char* shown;
  } cases[] = {
      {{"  36007000100"}, 0, "36007000100"},
      {{" +12.5xyz"}, 2, "12.50"},                  // reading stops at the first other character
      {{"", "   ", "-", "*****"}, 1, "0.0"},          // no digits: zero
      {{"9999999999999999999", "9999999999999999999"}, 0, "19999999999999999998"},
      {{"9007199254740993", "1"}, 0, "9007199254740994"},  // a double would give ...992
      {{"2.675"}, 2, "2.68"},                       // halfway, exact: away from zero
      {{"-2.675"}, 2, "-2.68"},
      {{"9.995"}, 2, "10.00"},                      // the rounding carries into a new digit
      {{"0.004", "-0.008"}, 2, "0.00"},             // rounds to zero: no sign
      {{"100", "-100.01"}, 2, "-0.01"},             // the sum changes sign
      {{"-5", "12.25", "-7.25"}, 0, "0"},
      {{"1000000000000", "-0.000001"}, 6, "999999999999.999999"},  // borrows through every digit
      {{".5"}, 0, "1"},
  };
  for (const Case& c : cases) {
    Decimal sum;
    for (const char* v : c.values) sum += Decimal::Parse(v);
    EXPECT_EQ(sum.fixed(c.decimals), c.shown) << c.values.front() << " ... to " << c.decimals;
  }
  EXPECT_EQ(Decimal::Parse("1234.5").fixed(2, ','), "1234,50");
}

TEST(Decimal, MultipliesAndShiftsExactly) {
  struct Case {
    const char *a, *b;
    int shift, decimals;
    const char* shown;
  } cases[] = {
      {"5", "12.50", 2, 3, "0.625"},
      {"5", "12.50", 2, 2, "0.63"},
      {"-6.0000", "12.25", 2, 2, "-0.74"},
      {"0", "12.25", 0, 2, "0.00"},
      {"-3", "-0.5", 0, 1, "1.5"},
      {"99999999999", "99999999999", 0, 0, "9999999999800000000001"},
      {"1.5", "2", -3, 0, "3000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ((Decimal::Parse(c.a) * Decimal::Parse(c.b)).shiftedRight(c.shift).fixed(c.decimals), c.shown)
        << c.a << " x " << c.b;
  EXPECT_EQ(Decimal::Parse("0.735").rounded(2).fixed(3), "0.740");
}

}  // namespace
}  // namespace vx::rpt
