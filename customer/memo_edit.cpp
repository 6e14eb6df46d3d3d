#include "customer/memo_edit.h"

#include "customer/customer_table.h"
#include "customer/safe_write.h"
#include "customer/shared_edit.h"
#include "editor/editor.h"
#include "platform/core/console.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/memo.h"
#include "platform/toolkit/window.h"

namespace vx::customer {

namespace {

constexpr int SavedLeft = 44, SavedTop = 4, SavedRight = 79, SavedBottom = 23;
constexpr int MemoLeft = 45, MemoRight = 79, MemoBottom = 23;
constexpr int LowerTop = 14, TallTop = 4;
constexpr int HintCol = 55, HintRow = 13;
constexpr int MemoBorderPair = 3;

}  // namespace

void EditCustomerMemo(MemoEditWindow window) {
  if (!dEOF() && RefuseChange()) return;
  CustomerChange change;
  if (!dEOF() && !change.take()) return;
  SetMemoColor(MemoBorderPair, TheConsole().colour() ? 14 : 15, 0);
  PushWindow(SavedLeft, SavedTop, SavedRight, SavedBottom);
  int top = window == MemoEditWindow::Lower ? LowerTop : TallTop;
  SetMemoWindow(MemoLeft, top, MemoRight, MemoBottom, Frame::Single, "");
  SayAt(HintCol, HintRow, "Ctrl-End to SAVE");  // under the tall window it is hidden
  uint32_t memo = CustomerRecord.memo("MEMO");
  EditMemo(memo, "");
  PopWindow();
  CustomerRecord.setMemo("MEMO", memo);
  // A record that cannot be written keeps its old memo; the new one stays
  // unused in the memo file.
  if (!dEOF() && (!change.stillAsRead() || !WriteShown("record", Replace))) SKIP(0);
}

}  // namespace vx::customer
