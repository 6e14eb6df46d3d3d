/*
 * Holds one edit window, one display window and one memo palette for the whole run, and draws a
 * memo's first lines in the display window. The setters replace a window whole, and DisplayMemo
 * reads it afresh at each draw, so a new position counts from the next call.
 */
#include "customer/interim_memo.h"

#include <array>

#include "platform/core/settings.h"
#include "platform/table/table.h"
#include "platform/toolkit/window.h"

namespace vx::customer {

namespace {

constexpr int MemoPalettePairs = 10;

struct MemoUnit {
  MemoWindow edit;
  MemoWindow display;
  // Slot 0 stays unused, so that a pair number indexes the array directly.
  std::array<uint8_t, MemoPalettePairs + 1> palette{};  // pair 1..10
};

MemoUnit& unit() {
  static MemoUnit u;
  return u;
}

MemoWindow makeWindow(int left, int top, int right, int bottom, int frame, std::string_view title) {
  return MemoWindow{left, top, right, bottom, frame, std::string(title)};
}

}  // namespace

void SetMemoWindow(int left, int top, int right, int bottom, int frame, std::string_view title) {
  unit().edit = makeWindow(left, top, right, bottom, frame, title);
}

void SetDisplayMemoWindow(int left, int top, int right, int bottom, int frame, std::string_view title) {
  unit().display = makeWindow(left, top, right, bottom, frame, title);
}

void SetMemoColor(int pair, uint8_t fg, uint8_t bg) {
  if (pair >= 1 && pair <= MemoPalettePairs) unit().palette[size_t(pair)] = Attr(fg, bg);
}

const MemoWindow& EditMemoWindow() { return unit().edit; }
const MemoWindow& DisplayMemoWindow() { return unit().display; }

// A pair from 1 to 10 that was never set gives 0; only numbers outside that range fall back to the
// say colour.
uint8_t MemoColor(int pair) {
  return pair >= 1 && pair <= MemoPalettePairs ? unit().palette[size_t(pair)] : Colors().say;
}

std::vector<std::string> MemoDisplayLines(uint32_t memoRef, size_t width, size_t maxLines) {
  if (memoRef == 0 || maxLines == 0 || !HasMemoFile()) return {};
  std::vector<std::string> lines = ReadMemoLines(memoRef, maxLines);
  for (std::string& line : lines) {
    // The cast matters where char is signed: a mark above 127 would otherwise compare as a
    // negative number and stay in the line.
    if (!line.empty() && static_cast<unsigned char>(line.back()) == SoftBreakMark) line.pop_back();
    if (line.size() > width) line.resize(width);
  }
  return lines;
}

void DisplayMemo(uint32_t memoRef) {
  const MemoWindow& w = unit().display;
  DrawBox(w.left, w.top, w.right, w.bottom, w.frame, w.title, true);
  // The frame takes one cell on each side: columns 1 to 80 leave 78 for text. A window too small
  // for text stops below, before a negative size could turn into a huge size_t.
  const int width = w.right - w.left - 1;
  const int height = w.bottom - w.top - 1;
  if (width <= 0 || height <= 0) return;
  std::vector<std::string> lines = MemoDisplayLines(memoRef, size_t(width), size_t(height));
  for (size_t i = 0; i < lines.size(); ++i) SayAt(w.left + 1, w.top + 1 + int(i), lines[i]);
}

}  // namespace vx::customer
