// The pieces of EditFile that the memo link and the tests reach: the
// command string and the window arguments.
//
// A command string is a file name followed by option words, in any case:
// "LETTER.REG WRAP RULER", "SHOW", "*.MEM WRAP=60 NOBACKUP". Each word is
// found as a blank followed by the word anywhere in the string (the
// string trimmed, upper-cased and given a leading blank), in a fixed
// order, and cut out; what remains, trimmed, is the file name. A word
// counts only on its own (a blank or the end after it), so a name such
// as SHOWROOM.TXT is a name; WRAP=n takes the digits after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/state.h"

namespace vx::editor {

struct EditCommandLine {
  EditOptionFlags opt;
  bool wrap = false;                // WRAP or WRAP=n
  std::optional<uint8_t> wrapWidth;  // WRAP=n with digits: n as a byte
  std::string fileName;             // as written (its case kept)
};

EditCommandLine ParseEditCommand(std::string_view command);

// The window arguments of SetFileWindow / SetMemoWindow checked one
// corner value at a time: a value that fails keeps the full-screen
// default for that coordinate. The title is cut to 80 characters.
EditWindow CheckedWindow(int x1, int y1, int x2, int y2, uint8_t boxStyle, std::string_view title);

// Rows of text the memo window shows under the command string's
// options (for reading no more of a memo than SHOW displays).
int MemoTextRows(std::string_view command);

// The current directory as the default directory: with a trailing "/"
// unless it is the root.
std::string DefaultDirectoryNow();

}  // namespace vx::editor
