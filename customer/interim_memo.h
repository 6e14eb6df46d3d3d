// The memo operations the main screen needs until the editor takes them
// over: where memos are edited and shown, the memo palette entry, and
// DisplayMemo, which shows the first lines of a memo inside its frame,
// each cut to the window's width (the editor brings re-wrapping).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::customer {

struct MemoWindow {
  int left = 1, top = 1, right = 80, bottom = 25;
  int frame = 1;
  std::string title;
};

void SetMemoWindow(int left, int top, int right, int bottom, int frame, std::string_view title);
void SetDisplayMemoWindow(int left, int top, int right, int bottom, int frame, std::string_view title);
void SetMemoColor(int pair, uint8_t fg, uint8_t bg);
const MemoWindow& EditMemoWindow();
const MemoWindow& DisplayMemoWindow();
uint8_t MemoColor(int pair);

// The first maxLines lines of the memo with block number memoRef of the
// current table, each cut to width; the editor's soft-break mark at the
// end of a line is not shown.
std::vector<std::string> MemoDisplayLines(uint32_t memoRef, size_t width, size_t maxLines);

// Draws the display window's frame and the first lines of the memo with
// block number memoRef (0: none) of the current table inside it.
void DisplayMemo(uint32_t memoRef);

}  // namespace vx::customer
