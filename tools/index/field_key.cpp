#include "tools/index/field_key.h"

<<<<<<< HEAD
#include "customer/index_set.h"
=======
#include <algorithm>

#include "platform/entry/dates.h"
>>>>>>> issue-15
#include "platform/table/table.h"

namespace vx {

<<<<<<< HEAD
KeyMaker FieldKeyMaker(const std::string& fieldName, const std::string& indexFile) {
=======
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

std::string FieldKey(const std::string& text, uint32_t recNo, size_t textWidth) {
  std::string key = text;
  key.resize(textWidth, ' ');
  std::string number = std::to_string(recNo);
  if (number.size() < FieldKeyNumberWidth) number.insert(0, FieldKeyNumberWidth - number.size(), ' ');
  key += number;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return key;
}

KeyMaker FieldKeyMaker(const std::string& fieldName) {
>>>>>>> issue-15
  auto layout = CurrentLayout();
  if (!layout) return {};
  const int k = layout->find(fieldName);
  if (k == 0) return {};
<<<<<<< HEAD
  const char type = layout->field(k).type;
  return customer::FieldKeyMaker(fieldName, customer::KeyTextFor(indexFile, fieldName, type));
=======
  const FieldInfo& field = layout->field(k);
  bool isDate = field.type == 'D';
  // A number is right-aligned in its field: cut to 13 it would lose its
  // last digits, not its first.
  size_t width = field.type == 'N' ? std::max(FieldKeyTextWidth, size_t(field.length)) : FieldKeyTextWidth;
  return [k, isDate, width] {
    Record* rec = CurrentRecord();
    std::string text;
    if (rec) text = isDate ? YearFirst(rec->date(k)) : rec->raw(k);
    return FieldKey(text, RecNo(), width);
  };
>>>>>>> issue-15
}

}  // namespace vx
