// The customer table's index files and the key maker of each, as the
// program makes their keys, so that an index rebuilt here opens in the
// program without a rebuild.
#pragma once

#include <functional>
#include <vector>

#include "index/index.h"

namespace vx::contacts {

inline constexpr const char* CustomerTableName = "VENDALUX";

struct CustomerIndex {
  const char* file;
  // Made for the customer table open in the current area.
  std::function<KeyMaker()> keyMaker;
};

const std::vector<CustomerIndex>& CustomerIndexSet();

}  // namespace vx::contacts
