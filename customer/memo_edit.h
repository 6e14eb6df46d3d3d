// Editing the current customer's memo from Edit-Srch: M in the memo
// window of the main screen, H in a tall window over the right half.
#pragma once

namespace vx::customer {

enum class MemoEditWindow {
  Lower,  // (45,14)-(79,23), the main screen's memo box
  Tall,   // (45,4)-(79,23)
};

// Edits the MEMO field of the customer record in the editor and, unless
// the table is at its end, writes the record, so that a new or changed
// memo is recorded.
void EditCustomerMemo(MemoEditWindow window);

}  // namespace vx::customer
