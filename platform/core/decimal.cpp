/*
 * Does exact decimal arithmetic by hand on digit strings. The helpers work on magnitudes alone,
 * with the last digits lined up; the Decimal members settle sign and scale around them, bringing
 * two numbers to one scale before adding. The helpers' results go through dropLeadingZeros, so
 * zero ends as the empty string, and a zero result is replaced by Decimal(), without sign or
 * scale.
 */
#include "platform/core/decimal.h"

#include <algorithm>
#include <vector>

namespace vx {

namespace {

// Magnitudes are digit strings without leading zeros, of one scale.

void dropLeadingZeros(std::string& d) { d.erase(0, std::min(d.find_first_not_of('0'), d.size())); }

int compareMagnitudes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string addMagnitudes(const std::string& a, const std::string& b) {
  std::string sum;
  int carry = 0;
  // The loop runs on while a carry is left, past the longer operand: 95 + 7 gives 2, then 0, then
  // 1, reversed to 102.
  for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    int d = carry;
    if (i < a.size()) d += a[a.size() - 1 - i] - '0';
    if (i < b.size()) d += b[b.size() - 1 - i] - '0';
    sum += char('0' + d % 10);
    carry = d / 10;
  }
  std::reverse(sum.begin(), sum.end());
  dropLeadingZeros(sum);
  return sum;
}

// a - b for a >= b.
std::string subtractMagnitudes(const std::string& a, const std::string& b) {
  std::string diff;
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int d = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    // A digit below zero takes ten from the next place: in 12 - 5 the last digit is -3, stored as
    // 7, and the borrow leaves 0 in front, which is dropped.
    borrow = d < 0;
    diff += char('0' + (d + 10) % 10);
  }
  std::reverse(diff.begin(), diff.end());
  dropLeadingZeros(diff);
  return diff;
}

std::string multiplyMagnitudes(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return {};
  // Raw column sums first, carries after: 12 * 34 gives the columns 0, 3, 10, 8, which settle to
  // 0, 4, 0, 8, and so to 408.
  std::vector<int> acc(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j)
      acc[i + j + 1] += (a[i] - '0') * (b[j] - '0');
  for (size_t k = acc.size() - 1; k > 0; --k) {
    acc[k - 1] += acc[k] / 10;
    acc[k] %= 10;
  }
  std::string product;
  for (int d : acc) product += char('0' + d);
  dropLeadingZeros(product);
  return product;
}

}  // namespace

Decimal operator*(const Decimal& a, const Decimal& b) {
  Decimal p;
  p.digits_ = multiplyMagnitudes(a.digits_, b.digits_);
  if (p.digits_.empty()) return Decimal();
  p.negative_ = a.negative_ != b.negative_;
  p.scale_ = a.scale_ + b.scale_;
  return p;
}

Decimal Decimal::shiftedRight(int places) const {
  Decimal d = *this;
  if (d.digits_.empty()) return d;
  if (places >= 0) {
    d.scale_ += places;
  } else {
    d.digits_.append(size_t(-places), '0');
  }
  return d;
}

Decimal Decimal::Parse(std::string_view t) {
  Decimal n;
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) n.negative_ = t[i++] == '-';
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) n.digits_ += t[i];
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++n.scale_) n.digits_ += t[i];
  dropLeadingZeros(n.digits_);
  if (n.digits_.empty()) n = Decimal();
  return n;
}

Decimal& Decimal::operator+=(const Decimal& o) {
  std::string a = digits_, b = o.digits_;
  int scale = std::max(scale_, o.scale_);
  // Zero stays the empty string: padded, it would be a magnitude with leading zeros, and
  // compareMagnitudes could take it for the longer number.
  if (!a.empty()) a.append(size_t(scale - scale_), '0');
  if (!b.empty()) b.append(size_t(scale - o.scale_), '0');
  if (negative_ == o.negative_) {
    digits_ = addMagnitudes(a, b);
  } else if (compareMagnitudes(a, b) >= 0) {
    digits_ = subtractMagnitudes(a, b);
  } else {
    digits_ = subtractMagnitudes(b, a);
    negative_ = o.negative_;
  }
  scale_ = scale;
  if (digits_.empty()) *this = Decimal();
  return *this;
}

std::string Decimal::fixed(int decimals, char point) const {
  decimals = std::max(decimals, 0);
  std::string d = digits_;
  if (scale_ > decimals) {
    size_t drop = size_t(scale_ - decimals);
    // Keeps at least one digit in front of the dropped ones, so that the first dropped digit
    // exists: 0.05 (digits 5, scale 2) to 0 decimals becomes 005, whose first dropped digit is 0.
    if (d.size() < drop + 1) d.insert(0, drop + 1 - d.size(), '0');
    bool up = d[d.size() - drop] >= '5';
    d.resize(d.size() - drop);
    dropLeadingZeros(d);
    if (up) d = addMagnitudes(d, "1");
  } else if (!d.empty()) {
    d.append(size_t(decimals - scale_), '0');
  }
  bool sign = negative_ && !d.empty();
  if (d.size() < size_t(decimals) + 1) d.insert(0, size_t(decimals) + 1 - d.size(), '0');
  if (decimals > 0) d.insert(d.size() - size_t(decimals), 1, point);
  return sign ? "-" + d : d;
}

}  // namespace vx
