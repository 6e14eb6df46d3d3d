#include "tools/index/field_key.h"

#include "platform/table/table.h"

namespace vx {

std::string YearFirst(const std::string& stored) {
  if (stored.size() < 8 || stored.find_first_not_of(' ') == std::string::npos) return "  .  .  ";
  return stored.substr(2, 2) + "." + stored.substr(4, 2) + "." + stored.substr(6, 2);
}

std::string FieldKey(const std::string& text, uint32_t recNo) {
  std::string key = text;
  key.resize(FieldKeyTextWidth, ' ');
  std::string number = std::to_string(recNo);
  if (number.size() < FieldKeyNumberWidth) number.insert(0, FieldKeyNumberWidth - number.size(), ' ');
  key += number;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return key;
}

KeyMaker FieldKeyMaker(const std::string& fieldName) {
  auto layout = CurrentLayout();
  if (!layout) return {};
  int k = layout->find(fieldName);
  if (k == 0) return {};
  bool isDate = layout->field(k).type == 'D';
  return [k, isDate] {
    Record* rec = CurrentRecord();
    std::string text = rec ? rec->raw(k) : std::string();
    if (isDate) text = YearFirst(text);
    return FieldKey(text, RecNo());
  };
}

}  // namespace vx
