#include "tools/index/field_key.h"

#include "customer/index_set.h"
#include "platform/table/table.h"

namespace vx {

KeyMaker FieldKeyMaker(const std::string& fieldName, const std::string& indexFile) {
  auto layout = CurrentLayout();
  if (!layout) return {};
  const int k = layout->find(fieldName);
  if (k == 0) return {};
  const char type = layout->field(k).type;
  return customer::FieldKeyMaker(fieldName, customer::KeyTextFor(indexFile, fieldName, type));
}

}  // namespace vx
