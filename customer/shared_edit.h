// Changing a customer while other copies of the program may have the
// table open: the record is locked for as long as it is being changed,
// read again from the file before it is shown, and written only if it is
// still as it was read. Without byte-range locks (one copy alone) the
// lock is always had.
#pragma once

#include <string_view>

#include "platform/table/table.h"

namespace vx::customer {

constexpr std::string_view CustomerBusyMessage = "This customer is being changed by another user.  Press any key...";
constexpr std::string_view CustomerChangedMessage =
    "This customer was changed by another user meanwhile;your change was not saved.;;Press any key...";

// Holds the current customer for a change, released when it goes.
class CustomerChange {
 public:
  CustomerChange() = default;
  ~CustomerChange();
  CustomerChange(const CustomerChange&) = delete;
  CustomerChange& operator=(const CustomerChange&) = delete;
  // Locks the current record and reads it again into the record
  // variable; false, after CustomerBusyMessage, when another copy holds it.
  bool take();
  // The record in the file is still as take() read it; otherwise says so
  // (CustomerChangedMessage) and returns false.
  bool stillAsRead();

 private:
  bool held_ = false;
  uint32_t recNo_ = 0;
  std::string asRead_;
};

// At each pass of the command loop: the count and the current customer
// as the file holds them now (what other copies changed, a customer they
// deleted shown as deleted).
void RefreshFromOtherCopies();

}  // namespace vx::customer
