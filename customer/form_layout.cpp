#include "customer/form_layout.h"

namespace vx::customer {

namespace {

std::string rightAligned(uint32_t n, size_t width) {
  std::string digits = std::to_string(n);
  // Without this the unsigned subtraction below would wrap; 1234 at width 3 stays whole.
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace

// Numbers wider than their three columns take their room from the gap
// before "File: ", so that the line still ends within the screen.
std::string StatusLine(uint32_t recNo, uint32_t recCount, std::string_view tableName) {
  constexpr size_t NumberWidth = 3, Gap = 41, LeastGap = 1;
  std::string line = "Record # :";
  const std::string number = rightAligned(recNo, NumberWidth), count = rightAligned(recCount, NumberWidth);
  line += number;
  line += " of";
  line += count;
  const size_t wider = number.size() + count.size() - 2 * NumberWidth;
  line += std::string(wider + LeastGap < Gap ? Gap - wider : LeastGap, ' ');
  line += "File: ";
  line += tableName;
  line += ".dbf";
  return line;
}

}  // namespace vx::customer
