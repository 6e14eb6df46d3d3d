/*
 * Composes the customer form's status line as plain text.
 */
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

std::string StatusLine(uint32_t recNo, uint32_t recCount, std::string_view tableName) {
  std::string line = "Record # :";
  line += rightAligned(recNo, 3);
  line += " of";
  line += rightAligned(recCount, 3);
  // The gap is fixed, so numbers over three digits push the file name right.
  line += std::string(41, ' ');
  line += "File: ";
  line += tableName;
  line += ".dbf";
  return line;
}

}  // namespace vx::customer
