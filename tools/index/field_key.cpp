#include "tools/index/field_key.h"

#include "schema/customer_keys.h"
#include "platform/table/table.h"

namespace vx {

namespace {

// A number is right-aligned in its field: cut to 13 it would lose its
// last digits, not its first.
KeyMaker wideNumberKey(int k) {
  return [k] {
    const Record* rec = CurrentRecord();
    std::string key = rec ? rec->raw(k) : std::string();
    std::string tail = customer::IndexKey("", RecNo());
    return key + tail.substr(customer::KeyTextWidth);
  };
}

}  // namespace

KeyMaker FieldKeyMaker(const std::string& fieldName, const std::string& indexFile) {
  auto layout = CurrentLayout();
  if (!layout) return {};
  const int k = layout->find(fieldName);
  if (k == 0) return {};
  const FieldInfo& field = layout->field(k);
  if (field.type == 'N' && size_t(field.length) > customer::KeyTextWidth) return wideNumberKey(k);
  return customer::FieldKeyMaker(fieldName, customer::KeyTextFor(indexFile, fieldName, field.type));
}

}  // namespace vx
