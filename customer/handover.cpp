/*
 * Picks the digits out of a phone text by fixed position and arranges a customer's fields as the
 * eight heading lines of a letter.
 */
#include "customer/handover.h"

namespace vx::customer {

namespace {

// 1-based positions of the digits in "(999) 999-9999".
struct DigitRun {
  size_t first, last;
};
constexpr DigitRun DigitRuns[] = {{2, 4}, {7, 9}, {11, 14}};

}  // namespace

// "(415) 555-0123" gives "4155550123"; "(415) 555" gives "415555" and four blanks, so the result
// is ten characters long.
std::string DialNumberFrom(std::string_view phone) {
  std::string number;
  for (const DigitRun& run : DigitRuns)
    for (size_t pos = run.first; pos <= run.last; ++pos) number += pos <= phone.size() ? phone[pos - 1] : ' ';
  return number;
}

std::array<std::string, 8> LetterHeadingTexts(const HeadingSource& c) {
  return {std::string(c.customer), std::string(c.street), std::string(), std::string(c.city),
          std::string(c.state),    std::string(c.zip),    std::string(Salutation), std::string(c.contact1)};
}

}  // namespace vx::customer
