// Pick lists: a framed, scrolling list in which the user highlights one
// entry and chooses it with Enter.
//
// The area (rectangle, frame code, title) is set by SetPickListArea and
// kept for every following PickList until set again. The frame is drawn
// on the rectangle's edges (Frame::None: the list fills the rectangle),
// the title centred on the top edge; the entries take the rows inside,
// each cut or padded to the inner width. Colours: Settings().pickText,
// pickBar (the highlighted entry) and pickFrame. The screen under the
// list is restored when it ends.
//
// Keys: Up / Down move one entry, PgUp / PgDn one page, Home / End to the
// first / last entry; Enter chooses; Esc ends with 0. With letterJump a
// typed letter or digit highlights the next entry (after the highlighted
// one, wrapping) whose first non-blank character is that letter in either
// case; without it letters are ignored. With letterChooses (menus) a
// letter or digit that starts one entry only chooses it at once, as Enter
// would; one that starts several highlights the next of them, as with
// letterJump, and Enter chooses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

void SetPickListArea(int left, int top, int right, int bottom, int frame,
                     std::string_view title = {});
// The area as last set, so that a caller that sets its own can put the
// previous one back.
struct PickListAreaSpec {
  int left, top, right, bottom, frame;
  std::string title;
};
PickListAreaSpec CurrentPickListArea();
// Pick-list colours (also settable in Settings()).
void SetPickListColors(uint8_t text, uint8_t bar);

struct PickOptions {
  int first = 1;           // entry highlighted first (item mode)
  bool letterJump = false;
  bool letterChooses = false;
};

// Item mode: count entries, entry i (1-based) given by item(i). Returns
// the chosen entry's number, 0 after Esc or when count is 0.
using PickItem = std::function<std::string(int)>;
int PickList(int count, const PickItem& item, PickOptions options = {});
// The same after SetPickListArea(left, top, right, bottom, frame, title).
int PickList(int left, int top, int right, int bottom, int frame, std::string_view title,
             int count, const PickItem& item, PickOptions options = {});

// Table mode: one entry per visible record of the current table, in its
// order (the controlling index) and through its filter; row() gives the
// entry of the current record. The current record is highlighted first
// (the first record when the table is at its end). Enter leaves the table
// on the chosen record and returns its record number; Esc returns 0 and
// leaves the table on the highlighted record. An empty table (or one
// whose records are all filtered out) returns 0 at once, at end of file.
using PickRow = std::function<std::string()>;
uint32_t PickList(const PickRow& row, PickOptions options = {});

}  // namespace vx
