// The customer table's writes as the user asks for them: refused with a
// message when the table cannot take them (opened read-only, or full),
// and a write that fails (a full disk) told in a message box naming the
// file and the system's reason instead of ending the program. The table
// layer has put the files back as they were by then, so the caller can
// let the user try again. Only damage that makes the table unsafe to use
// ends the program.
#pragma once

#include <functional>
#include <string_view>

namespace vx::customer {

// The table is read-only: says so and returns true (Edit, Del, memos).
bool RefuseChange();
// The table is read-only or holds the most records its indexes number
// (MaxIndexedRecords): says so, before anything is typed or written,
// and returns true.
bool RefuseAdd();

// Writes of the customer table go through WriteShown (platform/toolkit/
// message.h), as those of the purchases tables do.

// Brings the open index up to date after a change; a failure (a full
// disk) is told and leaves the table in record order until the index is
// next opened, which rebuilds it.
void ReindexShown(const std::function<void()>& reindex);

// Del: the current record marked deleted and the table packed at once.
// A pack stopped part-way by a failure leaves the table unsafe to use
// until the next start finishes it: that ends the program.
void DeleteAndPack();

// Shows what opening the table found and mended, or why it is read-only
// (the table layer's OpenNotices), one message box each.
void ShowOpenNotices();


}  // namespace vx::customer
