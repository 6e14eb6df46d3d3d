// Exact decimal numbers: a numeric field holds up to 19 digits (more in
// tables of other programs), which neither a 32-bit integer nor a double
// keeps, and a report's totals hold more still. Money is worked out in
// them too: 5% of 12.50 is 0.625 exactly, which rounds to 0.63, where the
// double nearest to it lies below and rounds to 0.62.
#pragma once

#include <string>
#include <string_view>

namespace vx {

class Decimal {
 public:
  Decimal() = default;
  // Reads a numeric text as the system reads numbers: leading blanks and
  // a '+' or '-' sign, digits, a '.' and more digits; reading stops at the
  // first other character, and a text without digits is zero.
  static Decimal Parse(std::string_view text);

  Decimal& operator+=(const Decimal& other);
  friend Decimal operator+(Decimal a, const Decimal& b) { return a += b; }
  // The exact product.
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // The number divided by 10 to the power `places` (a percentage of a
  // number is (rate * number).shiftedRight(2)).
  Decimal shiftedRight(int places) const;
  // The number rounded half away from zero to `decimals` digits after
  // the point.
  Decimal rounded(int decimals) const { return Parse(fixed(decimals)); }
  bool isZero() const { return digits_.empty(); }
  bool negative() const { return negative_; }

  // The number with exactly `decimals` digits after `point` (none and no
  // point when 0), rounded half away from zero; a number that rounds to
  // zero has no sign.
  std::string fixed(int decimals, char point = '.') const;

 private:
  bool negative_ = false;
  std::string digits_;  // the magnitude's digits, no leading zeros ("" is 0)
  int scale_ = 0;       // how many of them follow the decimal point
};

}  // namespace vx
