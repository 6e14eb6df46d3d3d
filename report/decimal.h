// Exact decimal numbers for the numbers of a report: a numeric field
// holds up to 19 digits (more in tables of other programs), which neither
// a 32-bit integer nor a double keeps, and its totals hold more still.
// Private to report/.
#pragma once

#include <string>
#include <string_view>

namespace vx::rpt {

class Decimal {
 public:
  Decimal() = default;
  // Reads a numeric text as the system reads numbers: leading blanks and
  // a '+' or '-' sign, digits, a '.' and more digits; reading stops at the
  // first other character, and a text without digits is zero.
  static Decimal Parse(std::string_view text);

  Decimal& operator+=(const Decimal& other);
  bool isZero() const { return digits_.empty(); }

  // The number with exactly `decimals` digits after `point` (none and no
  // point when 0), rounded half away from zero; a number that rounds to
  // zero has no sign.
  std::string fixed(int decimals, char point = '.') const;

 private:
  bool negative_ = false;
  std::string digits_;  // the magnitude's digits, no leading zeros ("" is 0)
  int scale_ = 0;       // how many of them follow the decimal point
};

}  // namespace vx::rpt
