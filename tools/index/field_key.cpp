#include "tools/index/field_key.h"

#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "platform/core/text.h"

namespace vx {

namespace {
constexpr int DayFirstYearAt = 6;  // "25/12/91": the year starts at the seventh character
}  // namespace

std::string YearFirst(const std::string& d) {
  if (d.size() < 8) return d;
  if (d.find_first_not_of(' ') == std::string::npos) return "  .  .  ";
  std::string year = d.substr(DayFirstYearAt);
  switch (CurrentDateOrder()) {
    case DateOrder::YearMonthDay: return d;
    case DateOrder::DayMonthYear: return year + "." + d.substr(3, 2) + "." + d.substr(0, 2);
    case DateOrder::MonthDayYear: break;
  }
  return year + "." + d.substr(0, 2) + "." + d.substr(3, 2);
}

std::string FieldKey(const std::string& text, uint32_t recNo) {
  std::string key = text;
  key.resize(FieldKeyTextWidth, ' ');
  std::string number = std::to_string(recNo);
  if (number.size() < FieldKeyNumberWidth) number.insert(0, FieldKeyNumberWidth - number.size(), ' ');
  key += number;
  return UpperAscii(key);
}

KeyMaker FieldKeyMaker(const std::string& fieldName) {
  auto layout = CurrentLayout();
  if (!layout) return {};
  int k = layout->find(fieldName);
  if (k == 0) return {};
  bool isDate = layout->field(k).type == 'D';
  return [k, isDate] {
    Record* rec = CurrentRecord();
    std::string text;
    if (rec) text = isDate ? YearFirst(rec->date(k)) : rec->raw(k);
    return FieldKey(text, RecNo());
  };
}

}  // namespace vx
