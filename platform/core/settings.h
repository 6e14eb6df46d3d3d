// The toolkit's settings: colours of the screen pieces, the step delay of
// exploding boxes, flushing, and how Esc acts. The program sets them while
// loading; each piece of the toolkit reads them when it draws or acts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/console.h"

namespace vx {

struct ColorSet {
  uint8_t say = Attr(7, 0);   // labels and texts written with SayAt
  uint8_t get = Attr(7, 0);   // field values
  uint8_t edit = Attr(0, 7);  // the field being edited
  bool operator==(const ColorSet&) const = default;
};

struct ToolkitSettings {
  ColorSet colors;
  uint8_t messageFrame = Attr(15, 0);
  uint8_t messageText = Attr(15, 0);
  int messageRow = 0;  // 0: message boxes centred vertically
  uint8_t scaleText = Attr(7, 0);
  uint8_t scaleBar = Attr(7, 0);
  uint8_t pickText = Attr(7, 0);
  uint8_t pickBar = Attr(0, 7);
  uint8_t pickFrame = Attr(7, 0);
  int explodeDelayMs = 0;
  bool tableFlush = false;  // write-through of tables, memos and index files (SetWriteThrough)
  bool escEndsEntry = false;  // Esc ends entry fields, searches and packs
};

ToolkitSettings& Settings();

// The current colours, with a stack for PushColors / PopColors.
const ColorSet& Colors();
void SetColors(uint8_t say, uint8_t get, uint8_t edit);
void PushColors();
void PopColors();

}  // namespace vx
