/*
 * Turns a record's field and number into one key that compares byte by byte: a date is put year
 * first before the text is cut or padded, and the number ranks records whose texts are equal.
 */
#include "tools/report/order_key.h"

#include "platform/entry/dates.h"
#include "report/command.h"

namespace vx {

std::string YearFirstDate(const std::string& d) {
  if (d.size() < 8) return d;
  // Takes all that follows the second separator, so month-first "12/25/1991" gives "1991.12.25".
  std::string year = d.substr(6);
  switch (CurrentDateOrder()) {
    case DateOrder::YearMonthDay: return d;
    case DateOrder::DayMonthYear: return year + "." + d.substr(3, 2) + "." + d.substr(0, 2);
    default: return year + "." + d.substr(0, 2) + "." + d.substr(3, 2);
  }
}

std::string OrderKey(const Record& record, int k, uint32_t recNo) {
  const FieldInfo& f = record.layout()->field(k);
  std::string text = f.type == 'D' ? YearFirstDate(record.date(k)) : record.raw(k);
  text.resize(OrderKeyText, ' ');
  std::string number = std::to_string(recNo);
  // 42 becomes four spaces and "42"; a space sorts below the digits, so it comes before 100.
  if (number.size() < OrderKeyRecNo) number.insert(0, OrderKeyRecNo - number.size(), ' ');
  std::string key = text + number;
  for (char& c : key) c = char(UpperCaseCp437(uint8_t(c)));
  return key;
}

}  // namespace vx
