#include "customer/customer_table.h"

#include <string>

#include "customer/index_set.h"
#include "customer/safe_write.h"
#include "platform/core/files.h"
#include "platform/table/identity.h"

namespace vx::customer {

Record CustomerRecord{CustomerRecordSize};

void OpenCustomerTable() {
  const std::string dbf = std::string(CustomerTableName) + ".DBF";
  if (!FileExists(dbf)) CreateDbf(dbf, CustomerFieldSpecs());
  Select(FirstFreeArea());
  // Each customer's identity is the UID of its card and events in the
  // address books and calendars the contacts tool exchanges with.
  KeepIdentitiesFor(CustomerTableName);
  USE(CustomerTableName, CustomerRecord);
  ShowOpenNotices();
  // The table's lock says no other program builds here: what a build
  // stopped by a crash left is removed.
  for (const CustomerIndexFile& f : CustomerIndexFiles()) RemoveBuildLeftovers(f.file);
  OpenCustomerIndexes();
}

}  // namespace vx::customer
