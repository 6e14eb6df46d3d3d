/*
 * Builds a fresh list in table order from the constexpr definitions, cutting long names, so
 * SALESPOTENT becomes SALESPOTEN.
 */
#include "schema/customer_fields.h"

#include <string>

namespace vx::customer {

std::vector<FieldSpec> CustomerFieldSpecs() {
  std::vector<FieldSpec> specs;
  specs.reserve(CustomerFieldDefs.size());
  for (const CustomerFieldDef& f : CustomerFieldDefs)
    specs.push_back(FieldSpec{std::string(f.name).substr(0, MaxFieldNameLen), f.type, f.length, 0});
  return specs;
}

}  // namespace vx::customer
