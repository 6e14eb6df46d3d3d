#include "customer/safe_write.h"

#include <string>

#include "customer/index_set.h"
#include "platform/core/error.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"

namespace vx::customer {

namespace {

constexpr std::string_view PressAnyKey = ";;Press any key...";

std::string tableFile() { return TableName() + ".DBF"; }

}  // namespace

bool RefuseChange() {
  if (!TableReadOnly()) return false;
  MessageBox(BoxLines(tableFile() + " is opened read-only: customers and their memos cannot be added, changed "
                                    "or deleted.") +
             std::string(PressAnyKey));
  return true;
}

// The read-only test comes first and shows its own message, so only one box appears. A count equal
// to MaxIndexedRecords is already refused.
bool RefuseAdd() {
  if (RefuseChange()) return true;
  if (RecCount() < MaxIndexedRecords) return false;
  MessageBox(BoxLines(tableFile() + " holds " + std::to_string(RecCount()) +
                      " customers, the most its indexes can number: no customer can be added.") +
             std::string(PressAnyKey));
  return true;
}

void ReindexShown(const std::function<void()>& reindex) {
  ClearError();
  {
    QuietErrors quiet;
    reindex();
  }
  if (ErrorCode() == 0) return;
  const std::string why = FailureText(ErrorMessage());
  ClearError();
  MessageBox("The index could not be brought up to date:;" + BoxLines(why, 70) +
             ";;The customers are shown in the order they were added;until the index is opened again." +
             std::string(PressAnyKey));
}

void DeleteAndPack() {
  if (!WriteShown("deletion", DeleteRec)) return;
  // While other copies have the table open it cannot be packed: the
  // customer stays marked deleted (they show it so) until a Del made
  // with the table alone packs it away.
  if (TableOpenElsewhere()) return;
  if (WriteShown("pack", Pack)) return;  // the customer stays marked until a pack succeeds
  if (TableReadOnly())
    RaiseError(Err::DiskWrite, "The pack of " + TableFileName() +
                                   " stopped part-way; it is finished when the program starts again [Pack]");
  GoTop();
}

void ShowOpenNotices() {
  for (const std::string& notice : OpenNotices()) MessageBox(BoxLines(notice) + std::string(PressAnyKey));
}

}  // namespace vx::customer
