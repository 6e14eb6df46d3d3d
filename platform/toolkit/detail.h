// Pieces the toolkit's own files share; not for callers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/console.h"
#include "platform/toolkit/picklist.h"

namespace vx::toolkit {

// A copy of a screen rectangle (clipped to the screen), put back by
// restore(). Popups (pick lists, message boxes, the progress box) keep
// their own copy instead of using the window stack.
class Snapshot {
 public:
  Snapshot() = default;
  Snapshot(int left, int top, int right, int bottom);
  void restore() const;
  bool empty() const { return cells_.empty(); }
  size_t bytes() const { return cells_.size() * sizeof(Cell); }

 private:
  int left_ = 1, top_ = 1, right_ = 0, bottom_ = 0;
  std::vector<Cell> cells_;
};

// Shows a failure of the window or menu stack on row 1, waits for a key
// and puts row 1 back; the code is recorded without ending the program.
void StackFailure(int code, std::string_view message);

// Pushes the buffer to the terminal at most every few tens of
// milliseconds, so long table work shows its indicator and scale.
void PresentSometimes();

// Runs a pick list in the current area; *highlighted (when given) gets
// the entry highlighted at the end.
int RunPickList(int count, const PickItem& item, const PickOptions& options, int* highlighted);

// Called by the activity listener.
void ScaleRecordRead(uint32_t recNo, uint32_t recCount);

// Back to the state after start-up (InitToolkit; tests).
void ResetWindows();
void ResetMenus();
void ResetMessages();

}  // namespace vx::toolkit
