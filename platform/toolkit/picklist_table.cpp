// Table mode of the pick list; kept apart so that programs using only
// the item mode do not need the table layer.
#include <algorithm>
#include <vector>

#include "platform/table/table.h"
#include "platform/toolkit/detail.h"
#include "platform/toolkit/picklist.h"

namespace vx {

uint32_t PickList(const PickRow& row, PickOptions options) {
  uint32_t start = RecNo();
  std::vector<uint32_t> records;
  for (GoTop(); !dEOF(); SKIP(1)) records.push_back(RecNo());
  if (records.empty()) return 0;
  auto at = std::find(records.begin(), records.end(), start);
  options.first = at == records.end() ? 1 : int(at - records.begin()) + 1;
  PickItem item = [&](int i) {
    GO(records[size_t(i - 1)]);
    return row();
  };
  int highlighted = 1;
  int chosen = toolkit::RunPickList(int(records.size()), item, options, &highlighted);
  GO(records[size_t(highlighted - 1)]);
  return chosen ? records[size_t(chosen - 1)] : 0;
}

}  // namespace vx
