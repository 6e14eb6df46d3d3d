#include "tools/contacts/index_set.h"

#include "customer/index_set.h"

namespace vx::contacts {

const std::vector<CustomerIndex>& CustomerIndexSet() {
  // The program's own key makers, so that its indexes open without a rebuild.
  static const std::vector<CustomerIndex> set = [] {
    std::vector<CustomerIndex> out;
    for (const customer::CustomerIndexFile& f : customer::CustomerIndexFiles()) {
      auto make = f.keyMaker;
      out.push_back({f.file, [make] { return KeyMaker(make); }});
    }
    return out;
  }();
  return set;
}

}  // namespace vx::contacts
