/*
 * A change runs from take(), which locks, rereads and snapshots the record, through stillAsRead(),
 * which compares the snapshot with the file, to the destructor's unlock.
 */
#include "customer/shared_edit.h"

#include "platform/toolkit/message.h"

namespace vx::customer {

CustomerChange::~CustomerChange() {
  if (held_) UnlockRecord();
}

bool CustomerChange::take() {
  recNo_ = RecNo();
  if (!LockRecord(recNo_)) {
    MessageBox(CustomerBusyMessage);
    return false;
  }
  // Stays false when the table is not shared, so stillAsRead() then skips its comparison and the
  // destructor its unlock.
  held_ = TableShared();
  RefreshFromFile();
  if (Record* rec = CurrentRecord()) asRead_ = rec->bytes();
  return true;
}

bool CustomerChange::stillAsRead() {
  if (!held_) return true;
  std::string now;
  if (!StoredRecord(recNo_, now) || now == asRead_) return true;  // a read failure shows at the write
  MessageBox(CustomerChangedMessage);
  return false;
}

void RefreshFromOtherCopies() {
  if (TableShared()) RefreshFromFile();
}

}  // namespace vx::customer
