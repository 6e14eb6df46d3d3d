#include "platform/core/settings.h"

namespace vx {

namespace {
std::vector<ColorSet>& colorStack() {
  static std::vector<ColorSet> s;
  return s;
}
}  // namespace

ToolkitSettings& Settings() {
  static ToolkitSettings s;
  return s;
}

const ColorSet& Colors() { return Settings().colors; }

void SetColors(uint8_t say, uint8_t get, uint8_t edit) { Settings().colors = ColorSet{say, get, edit}; }

void PushColors() { colorStack().push_back(Settings().colors); }

// A pop without a push keeps the colours: an unbalanced caller must not
// leave the screen in some other program's colours.
void PopColors() {
  auto& s = colorStack();
  if (s.empty()) return;
  Settings().colors = s.back();
  s.pop_back();
}

}  // namespace vx
