// Small text helpers shared by the editing commands.
#pragma once

#include <string>
#include <string_view>

#include "editor/state.h"
#include "platform/core/text.h"

namespace vx::editor {

inline bool EndsWithSoftBreak(std::string_view s) {
  return !s.empty() && uint8_t(s.back()) == SoftBreakMark;
}
// In word-wrap mode, whether the cursor stands on the soft line end of
// its line (the mark is the last character; elsewhere 174 is text).
inline bool CursorOnSoftBreak() {
  const EditorState& e = Ed();
  std::string_view s = e.store.text(e.cur.line);
  return e.modes.wrap && EndsWithSoftBreak(s) && e.cur.col == int(s.size());
}
inline void PadTo(std::string& s, int length) {
  if (int(s.size()) < length) s.append(size_t(length - int(s.size())), ' ');
}
inline void TrimTrailingBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}
// Without leading and trailing blanks, as a string of its own.
inline std::string Trimmed(std::string_view s) { return std::string(Trim(s)); }

// Block bounds on `line` at or after column `from` move right by n
// (an end column of 255 stays).
void ShiftBlockRight(int line, int from, int n);

}  // namespace vx::editor
