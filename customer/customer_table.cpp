#include "customer/customer_table.h"

#include <string>

#include "customer/index_set.h"
#include "customer/safe_write.h"
#include "platform/core/files.h"

namespace vx::customer {

Record CustomerRecord{CustomerRecordSize};

void OpenCustomerTable() {
  const std::string dbf = std::string(CustomerTableName) + ".DBF";
  if (!FileExists(dbf)) CreateDbf(dbf, CustomerFieldSpecs());
  Select(FirstFreeArea());
  USE(CustomerTableName, CustomerRecord);
  ShowOpenNotices();
  // The table's lock says no other program builds here: what a build
  // stopped by a crash left is removed.
  for (const CustomerIndexFile& f : CustomerIndexFiles()) RemoveBuildLeftovers(f.file);
  OpenCustomerIndexes();
}

}  // namespace vx::customer
